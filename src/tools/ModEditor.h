#pragma once

#include "catalogue/KestrelMod.h"
#include "core/TextFile.h"

#include <QList>
#include <QString>

#include <array>

namespace tools {

// What the mod editor page shows and writes for one mod.
struct ModEditorData {
    static constexpr int kPatchRows = 255;

    struct AuthorBlock {
        bool used = false; // block 1 is always written, whatever this says
        QString author, role, profile;
    };

    QString Title, Description, Version, Link, Category;
    std::array<AuthorBlock, 4> authors;
    // Grid rows 1..255 in order; a row without a key is not written.
    QList<core::KeyValue> rows;
};

// Fills the editor from a record and its patch file (infoFolder + Name +
// ".patch"): line i of the patch file becomes row i (key before the first
// "=", value after it; a line without "=" an empty row), at most 255 rows.
ModEditorData loadModEditorData(const catalogue::KestrelMod &mod, const QString &infoFolder);

// The mod-info lines Apply writes: the fields in their fixed order, the date
// of the record, block 1 always, blocks 2-4 when used.
QStringList modInfoLinesFor(const ModEditorData &data, const catalogue::KestrelMod &mod);

// Apply: writes the mod-info file, then the patch file when at least one row
// has a key (an existing patch file is otherwise left as it is). Both are
// Kestrel's own text files. Throws KestrelError when a file cannot be written.
void applyModEditorData(const ModEditorData &data, const catalogue::KestrelMod &mod, const QString &infoFolder);

// Copies an image to infoFolder + Name + the image's own extension (as its
// name has it, e.g. ".PNG") and stores the extension in ThumbExt. The mod's
// older thumbnails (that name, another type or letter case) go to the trash;
// one the trash refuses is kept, renamed to "x.png.old" where it holds the
// new one's name or the thumbnail lookup would show it instead. Returns a
// text for the user naming what was kept and why, or why the copy failed
// (which changes nothing); empty when all went well.
[[nodiscard]] QString ImportThumbnail(catalogue::KestrelMod &mod, const QString &imageFile, const QString &infoFolder);

} // namespace tools
