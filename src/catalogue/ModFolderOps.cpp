#include "catalogue/ModFolderOps.h"

#include "catalogue/SplitPackage.h"
#include "core/FileOps.h"
#include "core/Prompter.h"
#include "core/Removal.h"
#include "platform/Platform.h"

#include <QDir>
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

namespace {

// The moves that take a mod's files from one mod folder to the other; none
// before a game folder is in use.
QList<FileMove> movesFor(const AppState &state, const KestrelMod &mod, bool enable)
{
    const QString &from = enable ? state.FDisabledPath : state.FCustomPath;
    const QString &to = enable ? state.FCustomPath : state.FDisabledPath;
    if (from.isEmpty() || to.isEmpty())
        return {};
    return modFileMoves(mod, from, to);
}

} // namespace

core::Status moveModFiles(const AppState &state, const KestrelMod &mod, bool enable)
{
    return moveFileGroup(movesFor(state, mod, enable));
}

QString moveMod(const AppState &state, const KestrelMod &mod, bool enable, const GameRunningCheck &gameRunning)
{
    const QList<FileMove> moves = movesFor(state, mod, enable);
    const core::Status moved = moveFileGroup(moves);
    if (moved)
        return QString();
    const QString &error = moved.why();
    // A name taken in the target, or a file gone, is no fault of the game.
    bool blocked = false;
    for (const FileMove &move : moves) {
        if (core::pathExists(move.from) && core::pathExists(move.to))
            return QStringLiteral("\"%1\" was not %2: the name \"%4\" is already taken in \"%3\". Rename or delete "
                                  "one of the two, then %5 it again.")
                .arg(mod.Title.isEmpty() ? mod.Name : mod.Title,
                     enable ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                     QDir::toNativeSeparators(QFileInfo(move.to).path()), QFileInfo(move.to).fileName(),
                     enable ? QStringLiteral("enable") : QStringLiteral("disable"));
        blocked = blocked || !core::pathExists(move.from);
    }
    if (!blocked && (gameRunning ? gameRunning() : platform::gameIsRunning()))
        return QStringLiteral("\"%1\" is in use by %2; close the game and try again.\n%3")
            .arg(mod.Title, platform::gameName(), error);
    // A single file or folder that is gone is shown by the rescan; a split
    // package that stays is told, and so is any move the file system refused.
    if (!mod.Parts.isEmpty())
        return QStringLiteral("The split package \"%1\" was left where it was:\n%2").arg(mod.Title, error);
    return blocked ? QString() : QStringLiteral("\"%1\" could not be moved:\n%2").arg(mod.Title, error);
}

QStringList moveMods(const AppState &state, const QList<KestrelModPtr> &mods, bool enable,
                     const GameRunningCheck &gameRunning)
{
    QStringList errors;
    for (const KestrelModPtr &m : mods) {
        const QString error = moveMod(state, *m, enable, gameRunning);
        if (!error.isEmpty())
            errors << error;
    }
    return errors;
}

namespace {

// One Delete: the answer to "delete for good?" holds for every mod after it.
class Deletion {
public:
    explicit Deletion(core::Prompter &prompter) : m_prompter(prompter) {}

    void deleteFiles(const KestrelMod &mod, const QStringList &paths)
    {
        QList<std::pair<QString, QString>> trashed; // where it was, where it is now
        for (const QString &path : paths) {
            QString inTrash;
            const core::Status sent = core::moveToTrash(path, &inTrash);
            if (sent) {
                trashed.append({path, inTrash});
            } else if (!core::pathExists(path)) {
                continue; // already gone
            } else if (deleteForGood(mod, sent.why())) {
                removeForGood(mod, path);
            } else {
                // A mod is kept whole: its files that went to the trash come back.
                for (const auto &[original, now] : trashed)
                    if (const core::Status back = core::moveNoReplace(now, original); !back)
                        m_inTrash << back.why();
                return;
            }
        }
    }

    // One message for the whole Delete: what could not be deleted for good
    // is still there, and the user should know which files and why.
    void reportLeftovers()
    {
        if (!m_inTrash.isEmpty())
            m_prompter.ask(QStringLiteral("Left in the trash"),
                           QStringLiteral("These files of a mod that was kept could not come back from the trash; "
                                          "restore them from there:\n\n") +
                               m_inTrash.join(u"\n\n"),
                           core::Prompter::Ok, core::Prompter::Icon::Warning);
        if (m_left.isEmpty())
            return;
        m_prompter.ask(QStringLiteral("Not deleted"),
                       QStringLiteral("These could not be deleted and are still there:\n\n") + m_left.join(u"\n\n"),
                       core::Prompter::Ok, core::Prompter::Icon::Warning);
    }

private:
    void removeForGood(const KestrelMod &mod, const QString &path)
    {
        const core::RemovalLeft left = core::removeReporting(path, kShownPerFile);
        if (left.gone())
            return;
        QString text = QStringLiteral("\"%1\": %2")
                           .arg(mod.Title.isEmpty() ? mod.Name : mod.Title, QDir::toNativeSeparators(path));
        for (const QString &entry : left.first)
            text += QStringLiteral("\n  ") + entry;
        if (left.count > left.first.size())
            text += QStringLiteral("\n  and %1 more").arg(left.count - left.first.size());
        m_left << text;
    }

    bool deleteForGood(const KestrelMod &mod, const QString &why)
    {
        if (m_answer == core::Prompter::NoButton)
            m_answer = m_prompter.ask(
                QStringLiteral("Delete permanently?"),
                QStringLiteral("The trash does not take \"%1\":\n%2\n\nDelete it and whatever else the trash refuses "
                               "permanently? It cannot be restored.")
                    .arg(mod.Title.isEmpty() ? mod.Name : mod.Title, why),
                core::Prompter::Yes | core::Prompter::No, core::Prompter::Icon::Warning);
        return m_answer == core::Prompter::Yes;
    }

    static constexpr int kShownPerFile = 5;

    core::Prompter &m_prompter;
    core::Prompter::Button m_answer = core::Prompter::NoButton;
    QStringList m_left;    // per file deleted for good that stayed in part
    QStringList m_inTrash; // why a kept mod's file could not come back from the trash
};

} // namespace

void deleteMods(const AppState &state, const QList<KestrelModPtr> &mods, core::Prompter &prompter)
{
    Deletion deletion(prompter);
    for (const KestrelModPtr &mod : mods) {
        if (!mod || mod->Name.isEmpty())
            continue;
        const QString folder = mod->Enabled ? state.FCustomPath : state.FDisabledPath;
        if (folder.isEmpty())
            continue;
        QStringList paths;
        for (const QString &name : modFileNames(*mod))
            paths << folder + name;
        deletion.deleteFiles(*mod, paths);
    }
    deletion.reportLeftovers();
}

} // namespace catalogue
