#pragma once

#include "catalogue/AppState.h"
#include "catalogue/KestrelMod.h"

#include <QList>
#include <QString>
#include <QStringList>

// Enabling, disabling and deleting mods in the game's mod folders: the moves
// between tf/custom and tf/custom_disabled and the removal, over the folders
// AppState holds for the game folder in use.

namespace catalogue {

// Sets the custom, disabled and info folders of a game folder (no trailing
// "/"). Done once when the game folder changes; an empty folder changes
// nothing, so mods never move at the file-system root.
void setGameFolders(AppState &state, const QString &gameFolder);

// The mods a click on one row acts on: the clicked row alone when it is not
// in the selection, else the whole selection.
QList<KestrelModPtr> modsActedOn(const KestrelModPtr &clicked, const QList<KestrelModPtr> &selected);

// Moves a mod's files from the disabled folder to the custom folder (enable)
// or back. Plain renames that never replace: a mod of the same name in the
// target stays, and so does the one being moved. A split package moves whole
// or not at all; the text says why it stayed, else it is empty.
QString moveMod(const AppState &state, const KestrelMod &mod, bool enable);
// The same move for any mod, telling why it stayed whatever its kind (the
// name taken in the target, the mod gone); empty when it moved.
QString moveModFiles(const AppState &state, const KestrelMod &mod, bool enable);
// moveMod for each mod; the texts of the moves that failed.
QStringList moveMods(const AppState &state, const QList<KestrelModPtr> &mods, bool enable);

// Removes a mod's files (a split package's numbered files too) from the
// folder its Enabled flag names. A link is removed, never what it points to.
void deleteMod(const AppState &state, const KestrelMod &mod);

} // namespace catalogue
