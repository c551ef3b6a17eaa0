#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"
#include "core/Status.h"
#include "platform/Platform.h"

#include <QList>
#include <QString>
#include <QStringList>

// Names the game cannot find on Linux. The game looks files up by their names
// lower-cased (A-Z only), so on a case-sensitive file system a mod folder
// "TF2HUD" or a file "resource/UI/HudPlayerHealth.res" is never found and the
// game silently uses its own files. Paths inside a package are lower case by
// the format, so for a package only its file name counts.

namespace catalogue {

// True when name holds a capital letter A-Z.
bool hasCapitals(const QString &name);
// name with A-Z lower-cased; every other character kept.
QString lowerAscii(const QString &name);

// Why the game on Linux will not load the mod in folder (ending in "/") as it
// is, or an empty text: its folder or package name (a split package's base
// name) has capital letters, or names inside a folder mod do (the first few
// are named). One walk of a folder mod; links inside are looked at by their
// own names and never followed.
QString linuxNameProblem(const QString &folder, const KestrelMod &mod);
// The same from a walk of a folder mod already made (the scan's sizing walk,
// keeping kNamedProblems names); for a package the walk is empty.
QString linuxNameProblemOf(const KestrelMod &mod, const platform::FolderWalk &inside);
// How many names inside a mod the reason names before counting the rest.
constexpr int kNamedProblems = 3;

// What a lower-casing did to one mod.
struct NameFix {
    QString title;                                 // the mod as the user knows it
    QString newName;                               // the mod's name afterwards (the old one when nothing changed)
    QStringList newParts;                          // a split package's numbered files afterwards
    int renamed = 0;                               // entries renamed or merged, the mod's own files included
    core::Status status = core::Status::success(); // why nothing (or, after a failed rename, not all) changed
};

// Lower-cases a mod lying in folder: its folder or package files (every file
// of a split package), everything inside a folder mod (folders that then share
// a name are merged), and its info file and thumbnail in infoFolder. The whole
// mod is checked first: when two names would become one (and not two folders),
// when the new name is taken in folder or in one of otherFolders, or when a
// folder whose entries need renaming is read-only, nothing is changed and the
// error names them. Names already lower case are not touched. Links are
// renamed as links, never followed.
NameFix lowerCaseModNames(const QString &folder, const QString &infoFolder, const KestrelMod &mod,
                          const QStringList &otherFolders);

// lowerCaseModNames for an installed mod, in the custom or disabled folder by
// its Enabled flag; the other of the two must not hold the new name either.
NameFix fixNamesForLinux(const GameFolders &folders, const KestrelMod &mod);

// One message about several fixes: what was fixed, what was not and why.
QString nameFixSummary(const QList<NameFix> &fixes);

} // namespace catalogue
