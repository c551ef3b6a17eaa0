#include "catalogue/ModFolderOps.h"

#include "catalogue/SplitPackage.h"
#include "core/FileOps.h"

#include <QFile>
#include <QFileInfo>

namespace catalogue {

void setGameFolders(AppState &state, const QString &gameFolder)
{
    if (gameFolder.isEmpty())
        return;
    state.FCustomPath = gameFolder + QStringLiteral("/tf/custom/");
    state.FDisabledPath = gameFolder + QStringLiteral("/tf/custom_disabled/");
    state.FInfoPath = gameFolder + QStringLiteral("/tf/custom_info/");
}

QList<KestrelModPtr> modsActedOn(const KestrelModPtr &clicked, const QList<KestrelModPtr> &selected)
{
    if (!clicked)
        return {};
    return selected.contains(clicked) ? selected : QList<KestrelModPtr>{clicked};
}

QString moveModFiles(const AppState &state, const KestrelMod &mod, bool enable)
{
    const QString &from = enable ? state.FDisabledPath : state.FCustomPath;
    const QString &to = enable ? state.FCustomPath : state.FDisabledPath;
    // Nothing to move from or to before a game folder is in use.
    if (from.isEmpty() || to.isEmpty())
        return QString();
    return moveFileGroup(modFileMoves(mod, from, to));
}

QString moveMod(const AppState &state, const KestrelMod &mod, bool enable)
{
    const QString error = moveModFiles(state, mod, enable);
    // A single file or folder that stays (its name taken in the target) is
    // shown by the rescan; a split package that stays is told.
    if (error.isEmpty() || mod.Parts.isEmpty())
        return QString();
    return QStringLiteral("The split package \"%1\" was left where it was:\n%2").arg(mod.Title, error);
}

QStringList moveMods(const AppState &state, const QList<KestrelModPtr> &mods, bool enable)
{
    QStringList errors;
    for (const KestrelModPtr &m : mods) {
        const QString error = moveMod(state, *m, enable);
        if (!error.isEmpty())
            errors << error;
    }
    return errors;
}

void deleteMod(const AppState &state, const KestrelMod &mod)
{
    if (mod.Name.isEmpty())
        return;
    const QString folder = mod.Enabled ? state.FCustomPath : state.FDisabledPath;
    if (folder.isEmpty())
        return;
    for (const QString &name : modFileNames(mod)) {
        const QFileInfo info(folder + name);
        if (info.isDir() && !info.isSymLink())
            core::RemoveFolderTree(folder + name);
        else
            QFile::remove(folder + name);
    }
}

} // namespace catalogue
