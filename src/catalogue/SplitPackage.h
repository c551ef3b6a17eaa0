#pragma once

#include "catalogue/KestrelMod.h"
#include "core/Status.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// Split VPK packages: a directory file "name_dir.vpk" (the "_dir" in any
// letter case, as the game and Kestrel's VPK reader accept it) and numbered
// archive files "name_000.vpk", "name_001.vpk"... beside it, exactly three
// digits. The whole set is one mod, named after its directory file.

namespace core {
class JobControl;
}

namespace catalogue {

// "name" for "name_dir.vpk", else empty.
QString splitDirBase(const QString &fileName);
// "name" for "name_000.vpk", else empty.
QString splitPartBase(const QString &fileName);
// The directory file of a package base: "name_dir.vpk".
QString splitDirName(const QString &base);
// The title a mod gets when no info file gives one: "name" for a directory
// file, the name itself for everything else.
QString defaultModTitle(const QString &name);

// The numbered files of dirFileName's package among names, in number order.
QStringList splitPartsAmong(const QString &dirFileName, const QStringList &names);
// The same, looked up in a folder (ending in "/").
QStringList splitPartsIn(const QString &folder, const QString &dirFileName);

// One mod of a folder listing: a folder, a package, or a split package with
// its numbered files. missingDir: numbered files whose directory file is not
// there; name is then the missing directory file's name.
struct ModEntry {
    QString name;
    QFileInfo entry; // the folder or file itself; for missingDir the newest numbered file
    QStringList parts;
    qint64 partsSize = 0;
    bool missingDir = false;
};
// Groups listed entries (folders and ".vpk" files only) into mods, keeping
// the listing's order; a package's numbered files are no entries of their own.
QList<ModEntry> groupSplitPackages(const QFileInfoList &entries);

// Marks a record as numbered files without their directory file: title,
// category and description say so; nothing of it is a mod the game loads.
void markMissingDir(KestrelMod &mod);

// Every file name on disk of a record: its Name (unless the directory file is
// missing) and its numbered files.
QStringList modFileNames(const KestrelMod &mod);

// Throws KestrelError when the record is numbered files without their
// directory file. action: "converted", "combined", "exported"...
void requireCompletePackage(const KestrelMod &mod, const QString &action);

// Moves files and folders as one group: either every move is done, or none
// is (moves done before a failure are undone). Nothing is replaced, except the
// paths in replaced: they are moved aside first and deleted only once every
// move succeeded. A failure says why.
struct FileMove {
    QString from;
    QString to;
};
core::Status moveFileGroup(const QList<FileMove> &moves, const QStringList &replaced = {});

// The group moves of a record's files from one folder to another (both ending in "/").
QList<FileMove> modFileMoves(const KestrelMod &mod, const QString &fromFolder, const QString &toFolder);

// A package as installed in folder: its file and, for a directory file, the
// numbered files beside it (full paths of what exists).
QStringList installedPackageFiles(const QString &folder, const QString &name);

// Copies names from fromFolder into toFolder as one group: every file is
// copied beside its target first, then all are moved into place with
// moveFileGroup (replacing the paths in replaced). toNames, when given, are
// the names the copies take (in the order of names). On failure nothing of
// the copies stays and the replaced files are where they were; a failure
// says why. Run in a job, the copies report
// their bytes and stop on Cancel, changing nothing.
core::Status copyFileGroup(const QString &fromFolder, const QStringList &names, const QString &toFolder,
                           const QStringList &replaced = {}, const QStringList &toNames = {},
                           core::JobControl *job = nullptr);

} // namespace catalogue
