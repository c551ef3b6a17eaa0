#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"
#include "catalogue/SplitPackage.h"

#include <QList>
#include <QString>
#include <QStringList>

// Renaming installed mods. The game mounts the enabled mods of tf/custom in
// the byte order of their lower-cased names (loadOrderName) and takes each
// file from the first mod holding it, so a rename is how a player makes one
// mod win over another.

namespace catalogue {

// The name a player gives a mod: a folder's name, a package's file name
// without ".vpk", a split package's without "_dir.vpk" ("x" for "x_dir.vpk").
QString modBaseName(const KestrelMod &mod);
// The file or folder name mod gets for a base name: the base itself for a
// folder, base + ".vpk" for a package, base + "_dir.vpk" for a split package.
QString renamedFileName(const KestrelMod &mod, const QString &baseName);
// A split package's numbered files for a base name: "base_000.vpk"... with
// the numbers of mod.Parts.
QStringList renamedParts(const KestrelMod &mod, const QString &baseName);

// What a rename did: the mod's names afterwards, or why nothing changed.
struct ModRename {
    QString newName;                               // the record's Name afterwards
    QStringList newParts;                          // a split package's numbered files afterwards
    core::Status status = core::Status::success(); // why nothing changed
};

// Renames an installed mod (in the custom folder when Enabled, else in the
// disabled folder) to newBaseName, its info file and thumbnail in the info
// folder along. Nothing changes when the name is no valid file name on every
// platform, is the mod's own, or when any new name is taken in the custom or
// the disabled folder (or, for the info file and thumbnails, in the info
// folder) by another entry, in any letter case: the game and Windows take
// names differing in case for one. Renaming a mod to its own name in another
// letter case is allowed. A failed move puts back what had moved.
ModRename renameMod(const GameFolders &folders, const KestrelMod &mod, const QString &newBaseName);

// A new base name for the enabled mod (one of the records in mods) that moves it exactly one place in
// loadOrder(mods): before the mod now just before it (loadEarlierName) or
// after the mod now just after it (loadLaterName); nothing else changes
// place. The name is a short prefix to the mod's base name, and is no listed
// mod's base name in any letter case. Empty when the mod is disabled, has no
// neighbour that way, or no file name sorts between the two neighbours.
QString loadEarlierName(const KestrelMod &mod, const QList<KestrelModPtr> &mods);
QString loadLaterName(const KestrelMod &mod, const QList<KestrelModPtr> &mods);

// The moves that rename a mod lying in folder to newName and newParts (both
// as renamedFileName and renamedParts give them), with its info file and
// thumbnail in infoFolder (the thumbnail's extension in lower case); moves
// that change no name are left out.
QList<FileMove> modRenameMoves(const QString &folder, const QString &infoFolder, const KestrelMod &mod,
                               const QString &newName, const QStringList &newParts);
// Does moves as one group, each first to a name aside, so that on a
// case-insensitive file system a name differing from the old one only in
// letter case is taken too. On failure every file is back where it was.
// A failure says why.
core::Status renameFileGroup(const QList<FileMove> &moves);

} // namespace catalogue
