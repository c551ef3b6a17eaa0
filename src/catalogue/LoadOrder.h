#pragma once

#include "catalogue/ContentIndex.h"
#include "catalogue/KestrelMod.h"

#include <QList>
#include <QString>

// The order in which the game mounts the enabled mods, and which mod's file
// the game takes where two mods hold the same game path.

namespace catalogue {

// The name the game sorts a mod by: a folder's name, a package's file name,
// and for a split package the package the game mounts, its base name with
// ".vpk" ("x_dir.vpk" -> "x.vpk"); all in lower case.
QString loadOrderName(const KestrelMod &mod);

// Whether the game mounts mod: enabled, with its directory file, and where
// names are case sensitive (the record carries a LinuxNameProblem, which it
// does only there) no capital letter in its own name.
bool gameMounts(const KestrelMod &mod);

// The mods the game mounts (gameMounts) in the order it mounts them from
// tf/custom: by loadOrderName compared byte by byte in UTF-8, as the game
// sorts its search paths. The first mod in this order that holds a path is
// the one whose file the game uses. Two names equal in lower case keep their
// order by the exact name.
QList<KestrelModPtr> loadOrder(const QList<KestrelModPtr> &mods);

// How many mods the game loads from mods: the last LoadOrder the scan gave.
int loadedModCount(const QList<KestrelModPtr> &mods);
// Whether mod has a mod next to it that way in the load order (earlier: one
// loaded before it), among loaded mods in all.
bool hasLoadOrderNeighbour(const KestrelMod &mod, bool earlier, int loaded);

enum class ConflictState {
    None,      // shares no path with another mounted mod
    WinsAll,   // shares paths, and the game takes every one of them from this mod
    LosesSome, // some of its paths come from mods earlier in the order
    LosesAll,  // every one of its paths comes from an earlier mod
};

// Another mod and how many paths the game takes from the winner of the two.
struct ModOverlap {
    KestrelModPtr mod;
    int files = 0;
};

// One mounted mod's conflicts. Overlaps are counted by the file the game
// takes: A overrides B by the paths the game takes from A that B holds too.
// When three mods hold a path, the first overrides both others and the second
// and third do not meet on it.
struct ModConflicts {
    KestrelModPtr mod;
    QList<ModOverlap> overrides;    // later mods holding paths the game takes from this one, in load order
    QList<ModOverlap> overriddenBy; // earlier mods the game takes its paths from, in load order
    int filesLost = 0;              // its paths the game takes from another mod
    int filesWon = 0;               // its paths other mods hold too that the game takes from it
    ConflictState state = ConflictState::None;
};

// A path held by more than one enabled mod.
struct ConflictingFile {
    QString path;
    KestrelModPtr winner;        // the mod the game takes it from
    QList<KestrelModPtr> losers; // the others, in load order
};

struct ConflictReport {
    QList<ModConflicts> mods;     // every mounted mod, in load order
    QList<ConflictingFile> files; // sorted by path
    // The entry of a mod, or nullptr when it is not among the mounted mods.
    const ModConflicts *find(const KestrelMod &mod) const;
    // The files mod takes part in, won or lost, sorted by path. The mod is
    // matched by name, so a record of a later scan finds its files too.
    QList<ConflictingFile> filesOf(const KestrelMod &mod) const;
};

// Conflicts between the mods of mods the game mounts, from their contents in
// index (a mod the index has not read, or could not read, counts as holding
// nothing). Only paths the game looks up count (gameReadsPath), and where
// names are case sensitive only those it finds (not a mod's capitalPaths).
// The per-mod counts are counted from the same files as the list.
ConflictReport findConflicts(const ContentIndex &index, const QList<KestrelModPtr> &mods);

} // namespace catalogue
