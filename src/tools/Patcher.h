#pragma once

#include "core/TextFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tools {

// One localisation pair of a patch file: key and value without quotes.
struct PatchPair {
    QString key;
    QString value;
    bool operator==(const PatchPair &) const = default;
};

// Whether the quoted key occurs anywhere in the line, compared as Windows-1252
// bytes (characters it lacks become "?"), case-sensitive.
bool LineContainsKey(const QString &line, const QString &quotedKey);

// The pairs of a patch file in file order; lines with an empty key (no "=",
// or "=" first) are dropped. Throws KestrelError when it cannot be read.
QList<PatchPair> readPatchFile(const QString &path);
// Writes pairs as key=value lines (Kestrel's own text file format).
void writePatchFile(const QString &path, const QList<PatchPair> &pairs);

// The patch run on a line buffer: tabs become four spaces; each pending pair
// replaces the first line (before the first lone "}") that contains its
// quoted key; pairs still pending at that "}" line, with a value, are
// inserted before it in reverse order; lines after it are left alone;
// trailing white space is removed from every line. A line takes at most one
// pair: the first pending one, in patch order, whose key it contains.
// Returns how many lines took another text and how many were inserted.
struct PatchCounts {
    int changed = 0;
    int added = 0;
    bool operator==(const PatchCounts &) const = default;
};
PatchCounts patchLocalisationLines(QStringList &lines, const QList<PatchPair> &pairs);

// Reads the localisation file and the patch file, patches and writes the
// localisation file back in the encoding it was read in (BOM included),
// CR LF after every line. Throws KestrelError before writing anything when
// either file cannot be read, and when the file cannot be written (the old
// file then stays).
void patchLocalisationFile(const QString &localisationPath, const QString &patchPath);

// patchLocalisationFile in two steps, so that what a patch changes can be
// told before anything is written.
struct PreparedPatch {
    core::TextDocument patched;
    PatchCounts counts;
};
// Reads both files and patches in memory; throws KestrelError when either
// cannot be read.
PreparedPatch prepareLocalisationPatch(const QString &localisationPath, const QString &patchPath);
// Writes a prepared patch. Before the first one the file is copied beside
// itself (originalLocalisationCopy), once: a copy already there is never
// replaced, and a copy that fails stops the patch with a KestrelError.
void writeLocalisationPatch(const QString &localisationPath, const PreparedPatch &patch);

// Where the unpatched localisation file is kept: "tf_english.txt.kestrel-original".
QString originalLocalisationCopy(const QString &localisationPath);
// Puts the kept copy back in place of the patched file; the copy stays.
// Throws KestrelError when there is no copy or it cannot be put back (the
// patched file then stays).
void restoreOriginalLocalisation(const QString &localisationPath);

} // namespace tools
