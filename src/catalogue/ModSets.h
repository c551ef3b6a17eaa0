#pragma once

#include "catalogue/AppState.h"

#include <QString>
#include <QStringList>

namespace core {
class Prompter;
}

// Mod sets: named lists of the mods to have enabled ("Competitive", "HUD A"),
// kept as text files in Kestrel's data folder, "<data>/sets/<name>.txt", one
// mod name per line (a package's file name with ".vpk", a folder's name, a
// split package's directory file). Exported sets are the same files.

namespace catalogue {

// A set as read from a file: the mod names, and what was left out of it.
struct ModSetFile {
    QStringList mods;
    QStringList problems; // one text per line left out, and a cut for a file too large
    bool cut = false;     // the file is larger than kModSetFileLimit: only its start was read
};

// Set files are bounded: a longer file is read up to this size only, and a
// saved set that long is not used (loadModSet).
constexpr qint64 kModSetFileLimit = 1 << 20;

// The folder holding the sets, ending in "/".
QString modSetsFolder(const GameFolders &folders);
// The file of a set name, which is made a safe file name first: no path
// separators, so it never leaves the sets folder.
QString modSetPath(const GameFolders &folders, const QString &name);
// The name a set is saved under (the safe form of what was typed).
QString modSetName(const QString &typed);

// The saved sets' names (their files' names without ".txt"), sorted ignoring
// letter case. Every name listed can be loaded, renamed, deleted and
// exported: a name is looked up as it stands first (a "nul.txt" made on Linux
// is the set "nul"), then in its safe form.
QStringList listModSets(const GameFolders &folders);

// Reads a set file: trims the lines, drops empty ones and duplicates, refuses
// names that are no single file name ("a/b", "..\\x", ".."), keeps the first
// kModSetFileLimit bytes of a larger file. Throws KestrelError when the file
// cannot be opened.
ModSetFile readModSetFile(const QString &path);
// The names of a saved set (readModSetFile of its file). Throws KestrelError,
// naming the file, when it is larger than kModSetFileLimit: a set read in
// part must not be switched to.
ModSetFile loadModSet(const GameFolders &folders, const QString &name);

// The mods now enabled (in the custom folder), as the catalogue names them,
// sorted ignoring letter case.
QStringList enabledModNames(const GameFolders &folders);

// The names among mods found in neither mod folder (kept in a set all the
// same: the mod may come back). Throws KestrelError before any game folder
// is in use.
QStringList missingMods(const GameFolders &folders, const QStringList &mods);

// Saves mods as the set name, creating the sets folder. When a set of that
// name exists the user is asked before it is replaced; false when the answer
// was no. Throws KestrelError when the file cannot be written, and for an
// empty name or one Windows keeps for a device ("nul", "COM1.txt").
bool saveModSet(const GameFolders &folders, const QString &name, const QStringList &mods, core::Prompter &prompter);

// Renames a set; never replaces another set (throws KestrelError, as when the
// set is gone, the new name is refused as saveModSet refuses it, or the file
// cannot be renamed).
void renameModSet(const GameFolders &folders, const QString &from, const QString &to);
// Deletes a set's file; the mods are not touched.
void deleteModSet(const GameFolders &folders, const QString &name);
// Writes a set to path in the set file format.
void exportModSet(const GameFolders &folders, const QString &name, const QString &path);
// Reads path and saves it as the set name (asking before replacing, as
// saveModSet); returns the file's problems, or nothing saved when the user
// kept the old set (saved false).
ModSetFile importModSet(const GameFolders &folders, const QString &path, const QString &name, core::Prompter &prompter,
                        bool *saved = nullptr);

// What a switch did.
struct ModSetSwitch {
    int enabled = 0;
    int disabled = 0;
    QStringList missing;  // names in the set found in neither folder
    QStringList failures; // moves that did not happen, with the reason
    // One text for the user: the counts, then the missing mods and failures.
    QString summary() const;
};

// Makes the custom folder hold exactly the set's mods: each one in the
// disabled folder is enabled, each enabled mod not in the set is disabled,
// moved as a check box moves them (split packages whole, nothing replaced).
// A move that cannot happen is skipped and reported, the rest go on. Throws
// KestrelError before any game folder is in use.
ModSetSwitch switchToModSet(const AppState &state, const QStringList &mods);

} // namespace catalogue
