#pragma once

#include "catalogue/AppState.h"
#include "catalogue/KestrelMod.h"
#include "core/Status.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Enabling, disabling and deleting mods in the game's mod folders: the moves
// between tf/custom and tf/custom_disabled and the removal, over the folders
// AppState holds for the game folder in use.

namespace core {
class Prompter;
}

namespace catalogue {

// Sets the custom, disabled and info folders of a game folder (no trailing
// "/"). Done once when the game folder changes; an empty folder changes
// nothing, so mods never move at the file-system root.
void setGameFolders(AppState &state, const QString &gameFolder);

// The mods a click on one row acts on: the clicked row alone when it is not
// in the selection, else the whole selection.
QList<KestrelModPtr> modsActedOn(const KestrelModPtr &clicked, const QList<KestrelModPtr> &selected);

// Tells whether the game runs; empty: platform::gameIsRunning.
using GameRunningCheck = std::function<bool()>;

// Moves a mod's files from the disabled folder to the custom folder (enable)
// or back. Plain renames that never replace: a mod of the same name in the
// target stays, and so does the one being moved, which is told with the name
// and folder taken and what to do. A split package moves whole or not at
// all. The text says why a mod stayed, else it is empty (a mod already gone
// is shown by the rescan); a move that failed while the game runs is put
// down to the game, which holds its files open.
QString moveMod(const AppState &state, const KestrelMod &mod, bool enable, const GameRunningCheck &gameRunning = {});
// The same move for any mod; a failure tells why it stayed whatever its kind
// (the name taken in the target, the mod gone).
core::Status moveModFiles(const AppState &state, const KestrelMod &mod, bool enable);
// moveMod for each mod; the texts of the moves that failed.
QStringList moveMods(const AppState &state, const QList<KestrelModPtr> &mods, bool enable,
                     const GameRunningCheck &gameRunning = {});

// Moves each mod's files (a split package's numbered files too) from the
// folder its Enabled flag names to the trash; its info file and thumbnail
// stay. When the trash refuses one, the user is asked once whether to delete
// for good what the trash refuses: Yes removes it (a link, never what it
// points to); No keeps that mod whole (what of it went to the trash comes
// back) and every later mod the trash refuses. What could not be deleted for
// good is told at the end in one message: the files that stay and why.
void deleteMods(const AppState &state, const QList<KestrelModPtr> &mods, core::Prompter &prompter);

} // namespace catalogue
