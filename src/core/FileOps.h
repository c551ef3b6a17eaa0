#pragma once

#include "core/Status.h"

#include <QDir>
#include <QString>

#include <filesystem>

namespace core {

// Every entry of a folder, hidden and system ones included, but "." and "..".
constexpr QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

class JobControl;

// The file system's own form of a path: the name bytes on Linux, UTF-16 on
// Windows. Walks that must reach every entry, whatever bytes its name holds,
// work on these rather than on decoded text.
std::filesystem::path nativePath(const QString &path);
QString fromNativePath(const std::filesystem::path &path);

// Lets a tree removal delete an entry of the given type: adds the owner's
// rights to a real folder (on Windows, where a read-only file cannot be
// deleted, write rights to a real file too). Never follows a link.
void makeRemovable(const std::filesystem::path &path, std::filesystem::file_type type);

// Renames in one step, refusing when anything is at the target. Returns
// false with ec clear where the system or the file system cannot refuse
// within the rename; the caller then checks and renames itself.
bool renameWithoutReplacing(const std::filesystem::path &source, const std::filesystem::path &target,
                            std::error_code &ec);

// Deletes a folder with everything below it. Links are removed as links and
// never followed, so nothing outside the folder changes; read-only folders
// inside it are made writable (on Windows read-only files too) so that their
// entries can go. Names are handled as the file system's bytes, so entries
// whose names are not valid text are removed as well. A trailing "/" is
// accepted; an empty path deletes nothing. Returns whether the path is gone.
bool RemoveFolderTree(const QString &path);
bool removeTreeNative(const std::filesystem::path &path);

// Kestrel's own temporary names beside the files it works on end in one of
// these exact suffixes: "x.kestrel-unpack" (a package being unpacked),
// "x.kestrel-old" (the old version while a new one takes its place; also
// "-old2"...), "x.vpk.kestrel-1.part" (a package being written),
// "x.kestrel-part" (a file being copied in), "x.txt.kestrel-tmp". They are
// never mods. A name that merely holds ".kestrel-" elsewhere
// ("sniper.kestrel-v2") is a user's name like any other.
bool isKestrelLeftover(const QString &name);

// Why a mod, file or folder must not be given this name ("ends like..."), or
// an empty text: Kestrel would take it for one of its leftovers.
QString reservedNameProblem(const QString &name);

// True when something (file, folder or link, even a dangling one) is at path.
bool pathExists(const QString &path);

// Moves (renames) source to target and never replaces: fails, changing
// nothing, when anything (even a dangling link) is at the target. A
// failure says why, naming the paths.
Status moveNoReplace(const QString &source, const QString &target);

// Moves source to target in one step, replacing a file or link at the target
// (never a folder). A failure says why.
Status moveReplacingFile(const QString &source, const QString &target);

// Moves a file, folder or link to the desktop's trash (the Recycle Bin on
// Windows, the freedesktop trash on Linux), where the user can take it back.
// A failure says why the trash refused it (there is none, it is on another
// file system...). pathInTrash, when given, is set
// to where it went.
Status moveToTrash(const QString &path, QString *pathInTrash = nullptr);
// Why the user's own trash cannot take path, or an empty text; it is made
// when missing. Qt 6.4 puts files in the working folder when it cannot
// establish the freedesktop trash, and never returns when it cannot make the
// entry's record, so moveToTrash asks this first.
QString userTrashProblem(const QString &path);
// Qt writes the freedesktop trash's record of where an entry came from
// without checking it. Checks that the record of pathInTrash is whole and
// writes it again when not; when that fails too, the entry goes back to
// originalPath. A failure says why the trash cannot keep it.
Status checkTrashRecord(const QString &originalPath, const QString &pathInTrash);

// Copies a file to target and never replaces: fails, changing nothing, when
// anything is at the target. A partly written copy is removed; a failure
// says why. Run in a job, it reports the bytes
// copied and stops on Cancel (the partial copy removed, "Cancelled." returned).
Status copyNoReplace(const QString &source, const QString &target, JobControl *job = nullptr);

// A free name beside path to move it aside while a new version takes its
// place: "x.kestrel-old", else "x.kestrel-old2", "x.kestrel-old3"...
QString asidePath(const QString &path);

// Cleans what an interrupted run left in a folder (ending in "/"): an
// "x.kestrel-old" whose x is missing is the only copy of x and is renamed
// back; a leftover file with the very bytes of the file it belongs to is
// removed; everything else goes to the trash, and stays where it is when the
// trash refuses it. Nothing is deleted for good that is not a copy of
// something that exists. Returns the names it acted on.
QStringList cleanLeftovers(const QString &folder);

// The name of the entry of folder that is name in any letter case (name
// itself when it is there), or an empty text. Linux names are case-sensitive;
// files made on Windows arrive as README.txt or shot.PNG.
QString existingNameIgnoringCase(const QString &folder, const QString &name);

} // namespace core
