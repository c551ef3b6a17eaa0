#pragma once

#include <QString>

// Small text operations on names and paths shared by installation, combining
// and conversion.

// The text before the last "." anywhere in it; the whole text without a ".".
// "pack.old.zip" gives "pack.old", "readme" gives "readme".
QString RemoveExtension(const QString &text);

// At most count characters from the 0-based position start.
QString TextRange(const QString &text, int start, int count);

// The last folder name of a path that ends with a separator: the trailing
// separator is dropped and the text after the last "/" (or "\") is returned.
// ".../unzip/pack/Wrapper/" gives "Wrapper".
QString LastFolderName(const QString &path);

// The extension as installation compares it: the file name's text from its
// last "." on, dot included; empty when the name has no ".".
QString fileExtension(const QString &path);

// True when something (file, folder or link, even a dangling one) is at path.
bool pathExists(const QString &path);

// A plain move (rename): fails, changing nothing, when anything already
// exists at the target.
bool plainMove(const QString &source, const QString &target);

// A move that replaces a file at the target in one step.
bool replacingMove(const QString &source, const QString &target);

// Moves one candidate or companion file into place: false when nothing
// exists at the source; otherwise a file at the target is deleted (a folder
// there is not) and the source moved with a plain move. Returns whether the
// source was there; moved (when given) tells whether the move succeeded.
bool MoveReplacing(const QString &source, const QString &target, bool *moved = nullptr);

// Lifts every folder an archive nests inside wrapper folders to the top of the
// staging folder (renamed "Wrapper-ModA", "A-B-C"...) and every ".vpk" file to
// the top under its own name. The game-content folders (resource, models,
// materials, particles, cfg, scripts, sound) stay where they are. Links are
// never followed. root ends with "/".
void FlattenStagingFolder(const QString &root);
