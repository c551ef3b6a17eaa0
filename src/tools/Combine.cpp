#include "tools/Combine.h"

#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "tools/VpkConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tools {

void MoveTree(const QString &root, const QString &current, const QString &destination)
{
    if (current.isEmpty())
        return;
    const QFileInfoList entries =
        QDir(current).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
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
        // Never replaces: the second mod's file wins.
        core::moveNoReplace(path, targetFolder + u'/' + entry.fileName());
    }
}

QString combinedModName(const QString &firstName, const QString &secondName)
{
    const auto stem = [](const QString &name) {
        return name.endsWith(QStringLiteral(".vpk")) ? removeExtensionOf(name) : name;
    };
    return stem(firstName) + QStringLiteral(" + ") + stem(secondName);
}

void checkCombinedNameFree(const catalogue::AppState &state, const QString &combinedName)
{
    for (const QString &path :
         {state.FCustomPath + combinedName, state.FCustomPath + combinedName + QStringLiteral(".vpk")}) {
        if (core::pathExists(path))
            throw core::KestrelError(QStringLiteral("Cannot combine the mods: \"%1\" already exists.\n"
                                                    "Rename or remove it, then combine again.")
                                         .arg(QDir::toNativeSeparators(path)));
    }
}

void CombineMods(const catalogue::AppState &state, ModPacker &packer, catalogue::KestrelMod first,
                 catalogue::KestrelMod second)
{
    const QString firstFolder = (first.Enabled ? state.FCustomPath : state.FDisabledPath) + first.Name;
    const QString secondFolder = (second.Enabled ? state.FCustomPath : state.FDisabledPath) + second.Name;
    const QString name = combinedModName(first.Name, second.Name);
    const QString combinedFolder = state.FCustomPath + name;
    const QString combinedPackage = combinedFolder + QStringLiteral(".vpk");

    // A folder or package of that name belongs to the user: never merge into,
    // pack or remove it.
    checkCombinedNameFree(state, name);

    MoveTree(firstFolder, firstFolder, secondFolder);

    if (const QString why = core::moveNoReplace(secondFolder, combinedFolder); !why.isEmpty())
        throw core::KestrelError(QStringLiteral("%1\nThe merged files are kept in \"%2\".")
                                     .arg(why, QDir::toNativeSeparators(secondFolder)));

    const bool secondWasPackage = !second.IsFolder;
    second.IsFolder = true;
    second.Name = name;
    second.Enabled = true;

    QString reason;
    try {
        ConvertMod(state, packer, second, true);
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

    core::RemoveFolderTree(combinedFolder);
    // The package holds everything now: the first mod's folder goes whole
    // (what stayed in it was superseded by the second mod's files), as does
    // an unpacked copy of the first package.
    core::RemoveFolderTree(firstFolder);
    if (secondWasPackage)
        core::RemoveFolderTree(secondFolder);
}

} // namespace tools
