#pragma once

#include "core/FileOps.h"

#include <QString>

// Small text operations on names and paths shared by installation, combining
// and conversion.

namespace install {

// The text before the last "." anywhere in it; the whole text without a ".".
// "pack.old.zip" gives "pack.old", "readme" gives "readme".
QString RemoveExtension(const QString &text);

// The last folder name of a path that ends with a separator: the trailing
// separator is dropped and the text after the last "/" (or "\") is returned.
// ".../unzip/pack/Wrapper/" gives "Wrapper".
QString LastFolderName(const QString &path);

// The extension as installation compares it: the file name's text from its
// last "." on, dot included; empty when the name has no ".".
QString fileExtension(const QString &path);

// Moves one candidate or companion file into place in one step, replacing a
// file or link at the target (never a folder, never through the link).
// A failure says why (nothing at the source, a folder at the target, the
// system's reason); the target is then as it was.
core::Status MoveReplacing(const QString &source, const QString &target);

// True when folder directly holds game content: a folder named resource,
// scripts, materials, models, sound, particles, cfg, maps, media, expressions
// or scenes (any letter case), or an info.vdf file. Such a folder is one mod.
bool folderHoldsGameContent(const QString &folder);

// The staging folder name for an archive's file name: the name without its
// extension (and a ".tar" before it: "hud.tar.gz" gives "hud"), made a safe
// single folder name (never empty, ".", "..", hidden, or starting with "-").
QString stagingNameFor(const QString &archiveFileName);

// Arranges an unpacked archive so that every mod is one candidate at the top
// of the staging folder root (ending with "/"):
// - a folder that holds game content is a mod: it stays whole and is not
//   looked into;
// - wrapper folders (no game content of their own) are opened, their folders
//   lifted to the top as "Wrapper-ModA" (deeper: "A-B-C"), and removed when
//   nothing is left in them; their hidden folders stay;
// - ".vpk" files in wrappers are lifted with their info file and thumbnail;
// - game content straight at the top is gathered into one folder modName.
// Links are never followed or moved; a name already taken gets " (2)".
void FlattenStagingFolder(const QString &root, const QString &modName);

} // namespace install
