#pragma once

#include <QString>
#include <QStringList>

// The few things that differ between Windows and Linux. Each function has one
// implementation in Platform_win.cpp and one in Platform_unix.cpp.
namespace platform {

// Per-user data folder base (Windows: %APPDATA%; Linux: $XDG_CONFIG_HOME or
// ~/.config), created when missing. No trailing separator.
QString dataFolderBase();

// Steam's installation folder as Steam records it, or empty.
QString steamPath();

// Every place Steam may be installed, most likely first; steamPath() is the
// first of them that exists. Several may be links to one folder.
QStringList steamRootCandidates();

// File names whose presence in a folder marks it as the game folder.
QStringList gameExecutableNames();

// Full path of the 7-Zip command-line program, or empty when none is installed.
QString findSevenZip();

// Total size in bytes of every file below a folder (directories descended,
// unreadable entries add nothing).
qint64 folderSize(const QString &path);

// What one walk of a folder found: the size folderSize gives and, when asked,
// the entries below whose own names hold a capital letter A-Z (the game on
// Linux looks files up by lower-cased names). Links inside are counted by
// their own names and never followed.
struct FolderWalk {
    qint64 size = 0;
    int capitalNames = 0;      // entries with capitals
    QStringList firstCapitals; // the first of them, relative to the folder ("Resource/UI")
};
// namesKept: how many names with capitals to keep; 0 looks at no names.
FolderWalk walkFolder(const QString &path, int namesKept);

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

} // namespace platform
