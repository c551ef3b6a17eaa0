#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"
#include "tools/Packer.h"

#include <QString>

namespace tools {

// Moves every file below current into destination, keeping its path relative
// to root; missing folders are created. A file whose target already exists
// stays where it is (plain, non-replacing move). Emptied folders are left in
// place. Links are moved as links, never followed. No path ends with "/".
void MoveTree(const QString &root, const QString &current, const QString &destination);

// "first + second" from the two names, each without ".vpk".
QString combinedModName(const QString &firstName, const QString &secondName);

// Merges the first mod's files into the second mod's folder, moves that folder
// to the custom folder under the combined name and packs it there. Both
// records are folders at this point (packages unpacked by the caller; IsFolder
// false still marks a record whose folder is an unpacked copy). The records
// are taken by value: the caller's records stay as they were.
//
// Nothing is lost: when a folder or package of the combined name exists in the
// custom folder before the merge, nothing is moved; when packing fails, the
// merged folder stays and the error says where. Throws KestrelError in both
// cases. The merged folder is removed only after its package exists; what
// came from a folder mod (the merged folder, what stayed in the first mod's
// folder) goes to the trash, and what the trash refuses is kept in the
// disabled folder under a free name (or where it is). Returns a text for the
// user naming what was kept and why; empty when nothing was.
[[nodiscard]] QString CombineMods(const catalogue::GameFolders &folders, ModPacker &packer, catalogue::KestrelMod first,
                                  catalogue::KestrelMod second);

// Throws KestrelError when the custom folder already holds a folder or package
// of the combined name.
void checkCombinedNameFree(const catalogue::GameFolders &folders, const QString &combinedName);

} // namespace tools
