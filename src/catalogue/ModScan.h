#pragma once

#include "catalogue/AppState.h"
#include "catalogue/KestrelMod.h"
#include "catalogue/SplitPackage.h"

#include <QString>
#include <QStringList>

namespace catalogue {

// The seven folder-mod categories; the index is also the category icon's index.
const QStringList &CategoryNames();
// Index of a category name in CategoryNames(), 0 when it is none of them.
int categoryIndex(const QString &category);

// Rebuilds state.FModList from the custom folder (enabled) and then the
// disabled folder. Before any game folder is applied it lists nothing and
// writes nothing. A mod whose info file cannot be read or written is still
// listed with what is known of it. A split package ("x_dir.vpk" with
// "x_000.vpk"...) is one record; numbered files without their directory file
// are one record marked MissingDir. With state.FCheckLinuxNames each record
// says why the game on Linux will not load it (LinuxNameProblem). Returns what went wrong with info files
// (unreadable, too large, not writable), one text per file.
QStringList ScanModFolders(AppState &state);

// The mods of a folder (ending in "/") as the scan lists them: folders and
// ".vpk" files, split packages grouped, Kestrel's leftovers left out.
QList<ModEntry> listModEntries(const QString &folder);

// The record of one listed mod: name, date, size (a split package's numbered
// files included), type and its numbered files; a package without its
// directory file is marked so. Info files are not looked at. checkNames also
// sets LinuxNameProblem, from the same walk that sizes a folder mod.
KestrelModPtr makeModRecord(const ModEntry &entry, bool enabled, bool checkNames = false);

// Category of a mod from the top folders of its files: the highest ranked of
// resource, models, materials, particles, cfg, sound ("Override" otherwise).
// A folder mod is judged by its subfolders, a package by its directory tree
// ("Unknown" when it has no ranked folder or cannot be read: a package is
// never an "Override" to merge into another mod). The mod lies in the record's
// SourceFolder when fromStaging, else in the custom or disabled folder by
// Enabled.
void ClassifyFolderMod(const GameFolders &folders, KestrelMod &mod, bool fromStaging);
QString classifyFolder(const QString &folderPath);
// The same rule over relative paths ("resource/ui/hud.res"); a path ending in
// "/" names an empty folder ("sound/"). Names are compared exactly.
QString classifyPaths(const QStringList &paths);

// "512 B", "1.5 KB", "4.7 MB", "1.9 GB": cut (not rounded) to one decimal,
// with the user's decimal separator.
QString FormatSize(qint64 bytes);
// What the list shows for a mod whose folder was too large to walk.
inline QString tooLargeText()
{
    return QStringLiteral("too large to read");
}

} // namespace catalogue
