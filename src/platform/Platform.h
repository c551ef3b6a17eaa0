#pragma once

#include <QString>
#include <QStringList>

// The few things that differ between Windows and Linux. Each function has one
// implementation in Platform_win.cpp and one in Platform_unix.cpp.
namespace platform {

// Per-user data folder base (Windows: %APPDATA%; Linux: $XDG_CONFIG_HOME or
// ~/.config), created when missing. No trailing separator.
QString dataFolderBase();

// Where the single-instance socket called name lives: a folder only this user
// can create entries in ($XDG_RUNTIME_DIR, else a 0700 folder of Kestrel's own
// in the temporary folder) on Linux, the user's pipe namespace on Windows.
// Empty when no such place can be made safe (the folder belongs to someone else).
QString privateSocketName(const QString &name);

// True when the process at the other end of a connected local socket runs as
// the same user as this one.
bool peerIsSameUser(qintptr socketDescriptor);

// Steam's installation folder as Steam records it, or empty.
QString steamPath();

// Every place Steam may be installed, most likely first; steamPath() is the
// first of them that exists. Several may be links to one folder.
QStringList steamRootCandidates();

// File names whose presence in a folder marks it as the game folder.
QStringList gameExecutableNames();

// Full path of the 7-Zip command-line program, or empty when none is installed.
QString findSevenZip();

// What one walk of a folder found: the total size in bytes of every file below
// it (directories descended, unreadable entries add nothing) and, when asked,
// the entries below whose own names hold a capital letter A-Z (the game on
// Linux looks files up by lower-cased names). Links inside are counted by
// their own names and never followed.
struct FolderWalk {
    qint64 size = 0;
    // The walk stopped at its bound of entries: a mod folder that is a link to
    // "/" or a whole drive would otherwise be walked for minutes.
    bool tooLarge = false;
    int capitalNames = 0;      // entries with capitals
    QStringList firstCapitals; // the first of them, relative to the folder ("Resource/UI")
};
// How many entries a walk of one mod visits at most. The largest real mods
// (texture packs, sound packs) hold tens of thousands.
constexpr qint64 kMaxWalkEntries = 250000;
// namesKept: how many names with capitals to keep; 0 looks at no names.
FolderWalk walkFolder(const QString &path, int namesKept, qint64 maxEntries = kMaxWalkEntries);

// Shows a file or folder selected in the platform's file manager.
void showInFileManager(const QString &path);

// Lets a downloaded program be started: sets the execute bits on Linux;
// nothing to do on Windows.
void makeExecutable(const QString &path);

// True when the file system tells names apart by letter case (Linux), so the
// game finds only the lower-case names it asks for.
bool namesAreCaseSensitive();

// True when the process runs with administrator/root rights.
bool runningAsRoot();

// True when Team Fortress 2 runs: on Linux a process of procRoot (empty:
// /proc; tests give a folder of fake processes) named hl2_linux, tf_linux64
// or tf_linux, or a shell running hl2.sh or tf.sh; on Windows tf_win64.exe,
// tf.exe or hl2.exe (procRoot is not used there). Processes that cannot be
// read are passed over.
bool gameIsRunning(const QString &procRoot = QString());

// The game's name as messages give it.
inline QString gameName()
{
    return QStringLiteral("Team Fortress 2");
}

} // namespace platform
