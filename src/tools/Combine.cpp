#include "tools/Combine.h"

#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "tools/VpkConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

// True when anything but folders lies below folder (a link counts and is not
// followed), or when the folder cannot be read through: then nothing in it
// may be removed unseen.
bool holdsFiles(const QString &folder)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(core::nativePath(folder), ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->symlink_status(ec).type() != fs::file_type::directory)
            return true;
    }
    return static_cast<bool>(ec);
}

// A name not taken in folder (ends in "/"): name, else "name (2)", "name (3)"...
QString freeNameIn(const QString &folder, const QString &name)
{
    QString free = name;
    for (int n = 2; core::pathExists(folder + free); ++n)
        free = name + QStringLiteral(" (%1)").arg(n);
    return free;
}

// What is left of a source folder once the combined package exists goes to
// the trash, where the user can take it back; a tree of empty folders goes
// for good. When the trash refuses, the folder is kept disabled (or where it
// is) and the returned text says where and why; otherwise it is empty.
QString discardLeftover(const catalogue::GameFolders &folders, const QString &folder)
{
    if (!core::pathExists(folder))
        return {};
    if (!holdsFiles(folder)) {
        core::RemoveFolderTree(folder);
        return {};
    }
    const core::Status trashed = core::moveToTrash(folder);
    if (trashed)
        return {};
    QString kept = folder;
    const QFileInfo info(folder);
    if (info.path() + u'/' != folders.FDisabledPath) {
        const QString disabled = folders.FDisabledPath + freeNameIn(folders.FDisabledPath, info.fileName());
        if (core::moveNoReplace(folder, disabled))
            kept = disabled;
    }
    return QStringLiteral("%1\nIt is kept in \"%2\"%3.")
        .arg(trashed.why(), QDir::toNativeSeparators(kept),
             QFileInfo(kept).path() + u'/' == folders.FDisabledPath ? QStringLiteral(", disabled") : QString());
}

} // namespace

void MoveTree(const QString &root, const QString &current, const QString &destination)
{
    if (current.isEmpty())
        return;
    const QFileInfoList entries = QDir(current).entryInfoList(core::kAllEntries, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = current + u'/' + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            MoveTree(root, path, destination);
            continue;
        }
        // Empty at the top level, "/materials/vgui" deeper down.
        const QString relative = current.mid(root.size());
        const QString targetFolder = destination + relative;
        QDir().mkpath(targetFolder);
        // Never replaces: the second mod's file wins, and the first one's
        // stays where it was (its folder is kept when not empty).
        (void)core::moveNoReplace(path, targetFolder + u'/' + entry.fileName());
    }
}

QString combinedModName(const QString &firstName, const QString &secondName)
{
    const auto stem = [](const QString &name) {
        return name.endsWith(QStringLiteral(".vpk")) ? removeExtensionOf(name) : name;
    };
    return stem(firstName) + QStringLiteral(" + ") + stem(secondName);
}

void checkCombinedNameFree(const catalogue::GameFolders &folders, const QString &combinedName)
{
    for (const QString &path :
         {folders.FCustomPath + combinedName, folders.FCustomPath + combinedName + QStringLiteral(".vpk")}) {
        if (core::pathExists(path))
            throw core::KestrelError(QStringLiteral("Cannot combine the mods: \"%1\" already exists.\n"
                                                    "Rename or remove it, then combine again.")
                                         .arg(QDir::toNativeSeparators(path)));
    }
}

QString CombineMods(const catalogue::GameFolders &folders, ModPacker &packer, catalogue::KestrelMod first,
                    catalogue::KestrelMod second)
{
    const QString firstFolder = (first.Enabled ? folders.FCustomPath : folders.FDisabledPath) + first.Name;
    const QString secondFolder = (second.Enabled ? folders.FCustomPath : folders.FDisabledPath) + second.Name;
    const QString name = combinedModName(first.Name, second.Name);
    const QString combinedFolder = folders.FCustomPath + name;
    const QString combinedPackage = combinedFolder + QStringLiteral(".vpk");

    // A folder or package of that name belongs to the user: never merge into,
    // pack or remove it.
    checkCombinedNameFree(folders, name);
    // Combining moves files out of one mod into the other: never through a
    // link, whose files live elsewhere (a checkout, another drive).
    for (const QString &folder : {firstFolder, secondFolder}) {
        const QFileInfo entry(folder);
        if (entry.isSymLink())
            throw core::KestrelError(
                QStringLiteral("Cannot combine the mods: \"%1\" is a link to \"%2\", and Kestrel changes nothing "
                               "there.\nCopy that mod into the game's folder to combine it.")
                    .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(entry.symLinkTarget())));
    }

    MoveTree(firstFolder, firstFolder, secondFolder);

    if (const core::Status moved = core::moveNoReplace(secondFolder, combinedFolder); !moved)
        throw core::KestrelError(QStringLiteral("%1\nThe merged files are kept in \"%2\".")
                                     .arg(moved.why(), QDir::toNativeSeparators(secondFolder)));

    const bool secondWasPackage = !second.IsFolder;
    second.IsFolder = true;
    second.Name = name;
    second.Enabled = true;

    QString reason;
    try {
        ConvertMod(folders, packer, second, true);
    } catch (const std::exception &e) {
        reason = core::exceptionText(e);
        // Whatever a failed run left under that name is ours (the name was free).
        QFile::remove(combinedPackage);
    }
    if (!reason.isEmpty() || !QFileInfo(combinedPackage).isFile()) {
        QString text = QStringLiteral("The combined package \"%1\" could not be made.")
                           .arg(QDir::toNativeSeparators(combinedPackage));
        if (!reason.isEmpty())
            text += u'\n' + reason;
        text += QStringLiteral("\nThe merged files are kept in \"%1\".").arg(QDir::toNativeSeparators(combinedFolder));
        throw core::KestrelError(text);
    }

    // The package holds everything now. Unpacked copies of packages are
    // Kestrel's own (the packages stay) and go for good; what came from a
    // folder mod (the first mod's files the second mod also had, files that
    // could not move, the merged folder itself) goes to the trash.
    QStringList kept;
    if (first.IsFolder || !secondWasPackage)
        kept << discardLeftover(folders, combinedFolder);
    else
        core::RemoveFolderTree(combinedFolder);
    if (first.IsFolder)
        kept << discardLeftover(folders, firstFolder);
    else
        core::RemoveFolderTree(firstFolder);
    kept.removeAll(QString());
    if (kept.isEmpty())
        return {};
    return QStringLiteral("The mods were combined into \"%1\", but the trash refused what was left of them:\n\n%2")
        .arg(QFileInfo(combinedPackage).fileName(), kept.join(QStringLiteral("\n\n")));
}

} // namespace tools
