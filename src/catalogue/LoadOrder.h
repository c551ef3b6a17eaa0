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

// The enabled mods (records without their directory file left out) in the
// order the game mounts them from tf/custom: by loadOrderName compared byte by
// byte in UTF-8, as the game sorts its search paths. The first mod in this
// order that holds a path is the one whose file the game uses. Two names equal
// in lower case keep their order by the exact name.
QList<KestrelModPtr> loadOrder(const QList<KestrelModPtr> &mods);

// How many mods the game loads from mods: the last LoadOrder the scan gave.
int loadedModCount(const QList<KestrelModPtr> &mods);
// Whether mod has a mod next to it that way in the load order (earlier: one
// loaded before it), among loaded mods in all.
bool hasLoadOrderNeighbour(const KestrelMod &mod, bool earlier, int loaded);

enum class ConflictState {
    None,      // shares no path with another enabled mod
    WinsAll,   // shares paths, and the game takes every one of them from this mod
    LosesSome, // some of its paths come from mods earlier in the order
    LosesAll,  // every one of its paths comes from an earlier mod
};

// Another mod and how many paths the two share.
struct ModOverlap {
    KestrelModPtr mod;
    int files = 0;
};

// One enabled mod's conflicts. Overlaps are counted pair by pair: when three
// mods hold a path, the first overrides both others and the second overrides
// the third, though the game takes the first one's file.
struct ModConflicts {
    KestrelModPtr mod;
    QList<ModOverlap> overrides;    // later mods sharing its paths, in load order
    QList<ModOverlap> overriddenBy; // earlier mods sharing its paths, in load order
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
    QList<ModConflicts> mods;     // every enabled mod, in load order
    QList<ConflictingFile> files; // sorted by path
    // The entry of a mod, or nullptr when it is not among the enabled mods.
    const ModConflicts *find(const KestrelMod &mod) const;
};

// Conflicts between the enabled mods of mods, from their contents in index
// (a mod the index has not read, or could not read, counts as holding nothing).
ConflictReport findConflicts(const ContentIndex &index, const QList<KestrelModPtr> &mods);

} // namespace catalogue
