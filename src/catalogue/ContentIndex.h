#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What each mod gives the game: the game paths of its files, read from a
// folder mod's tree or a package's directory tree, and kept between scans.

namespace catalogue {

// The game paths one mod provides. Paths are relative to the mod, lower case
// with "/" separators, sorted and without repeats: the game looks files up
// that way (two names that differ only in letter case are one path).
struct ModContents {
    QStringList paths;
    // Paths of a folder mod held only under names with capital letters
    // ("resource/UI/x.res"), in the form of paths: the game on Linux, which
    // takes the exact lower-case name, never finds them.
    QStringList capitalPaths;
    QString error; // why the mod could not be read; paths is then empty
};

// Whether the game ever asks for path (a path of ModContents): files at a
// mod's top level (readme.txt, info.vdf), anything named ".git*" and
// sound/sound.cache are never looked up, so they override nothing.
bool gameReadsPath(const QString &path);

// Reads one mod: a folder (every file below it; links to folders are listed
// neither as files nor walked into, so link loops end) or a package (its
// directory tree; a split package through its "_dir.vpk"). Never throws: a
// damaged, missing or changing mod gives an error text and no paths.
ModContents readModContents(const QString &path, bool isFolder, qint64 maxEntries = platform::kMaxWalkEntries);

// Where a record's folder or package lies: its staging folder when
// fromStaging, else the custom or disabled folder by Enabled.
QString modLocation(const GameFolders &folders, const KestrelMod &mod, bool fromStaging = false);

// The contents of many mods, re-read only when a mod changed. A mod's stamp
// is its own modification time and the size the scan found (a folder mod's
// total, a package's files together); a mod whose stamp is the same as at its
// last read is not read again. Entries are keyed by the mod's file name and
// whether it is enabled, so moving a mod between the custom and the disabled
// folder reads it again.
//
// Uses no widgets and nothing shared: update() may run on a worker thread,
// as long as nobody else touches the same object meanwhile (the caller keeps
// the object to one thread at a time).
class ContentIndex {
public:
    // Brings the index up to date with mods (records without their directory
    // file are left out) and drops entries of mods no longer there. Returns
    // how many mods were read.
    int update(const GameFolders &folders, const QList<KestrelModPtr> &mods);

    // The contents of a mod, or nullptr when update() has not seen it.
    const ModContents *contents(const KestrelMod &mod) const;
    int count() const { return static_cast<int>(m_entries.size()); }

private:
    struct Stamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp &) const = default;
    };
    struct Entry {
        Stamp stamp;
        ModContents contents;
    };
    static QString keyOf(const KestrelMod &mod);

    QHash<QString, Entry> m_entries;
};

} // namespace catalogue
