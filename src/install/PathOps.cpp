#include "install/PathOps.h"

#include <QDir>
#include <QFileInfo>

#include "core/FileNames.h"
#include "core/FileOps.h"

#include <filesystem>
#include <system_error>

namespace install {

namespace {

// The folders the game reads content from, compared in any letter case.
bool isGameContentFolderName(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("resource"),    QStringLiteral("scripts"), QStringLiteral("materials"),
        QStringLiteral("models"),      QStringLiteral("sound"),   QStringLiteral("particles"),
        QStringLiteral("cfg"),         QStringLiteral("maps"),    QStringLiteral("media"),
        QStringLiteral("expressions"), QStringLiteral("scenes")};
    return names.contains(name, Qt::CaseInsensitive);
}

QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(core::kAllEntries, QDir::Name | QDir::IgnoreCase);
}

// A free name at the root: base, else "base (2)", "base (3)"...
QString freeNameAt(const QString &root, const QString &base)
{
    QString name = base;
    for (int n = 2; core::pathExists(root + name); ++n)
        name = base + QStringLiteral(" (%1)").arg(n);
    return name;
}

bool isVpk(const QString &name)
{
    return fileExtension(name) == u".vpk";
}

// A package and the info file and thumbnail that travel with it.
void liftPackage(const QString &from, const QString &root, const QString &name)
{
    if (!core::moveNoReplace(from + name, root + name))
        return;
    // A companion whose name is taken at the top stays in its wrapper, in the
    // staging folder the user sees; the package installs without it.
    for (const char *companion : {".txt", ".png", ".jpg", ".bmp"})
        (void)core::moveNoReplace(from + name + QLatin1String(companion), root + name + QLatin1String(companion));
}

void flattenWorker(const QString &root, const QString &current)
{
    // The listing is taken before anything moves, so folders lifted to the
    // root during this pass are not met again at the root.
    for (const QFileInfo &entry : entriesOf(current)) {
        const QString name = entry.fileName();
        if (entry.isSymLink())
            continue; // never followed, never moved
        if (!entry.isDir()) {
            if (current != root && isVpk(name))
                liftPackage(current, root, name);
            continue;
        }
        // Hidden folders of a wrapper (.github, .vscode) are no mods.
        if (current != root && name.startsWith(u'.'))
            continue;
        QString folder = current + name + u'/';
        if (current != root) {
            const QString lifted = freeNameAt(root, LastFolderName(current) + u'-' + name);
            if (core::moveNoReplace(current + name, root + lifted))
                folder = root + lifted + u'/';
        }
        // A mod stays whole; only wrappers are opened.
        if (folderHoldsGameContent(folder))
            continue;
        flattenWorker(root, folder);
        if (folder != root && QDir(folder).isEmpty(core::kAllEntries))
            QDir().rmdir(folder);
    }
}

} // namespace

QString RemoveExtension(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.left(dot);
}

QString LastFolderName(const QString &path)
{
    const QString trimmed = path.left(path.size() - 1);
    const qsizetype cut = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
    return trimmed.mid(cut + 1);
}

QString fileExtension(const QString &path)
{
    const QString name = LastFolderName(path + u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

core::Status MoveReplacing(const QString &source, const QString &target)
{
    return core::moveReplacingFile(source, target);
}

bool folderHoldsGameContent(const QString &folder)
{
    for (const QFileInfo &entry : QDir(folder).entryInfoList(core::kAllEntries, QDir::Unsorted)) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir() ? isGameContentFolderName(entry.fileName())
                          : entry.fileName().compare(u"info.vdf", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString stagingNameFor(const QString &archiveFileName)
{
    QString name = RemoveExtension(archiveFileName);
    // "hud.tar.gz" is staged as "hud", as "hud.tgz" is.
    if (name.endsWith(u".tar", Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        name = archiveFileName;
    // No hidden folder, and nothing an external program could read as a switch.
    while (!name.isEmpty() && (name.front() == u'.' || name.front() == u'-' || name.front().isSpace()))
        name.remove(0, 1);
    return core::safeFileName(name, 100, QStringLiteral("archive"));
}

void FlattenStagingFolder(const QString &root, const QString &modName)
{
    // Game content straight at the top of the archive: all of it is one mod,
    // gathered into a folder of its own. Packages stay candidates of their
    // own, and the readme stays where the install manager shows it.
    if (folderHoldsGameContent(root)) {
        const QString mod = freeNameAt(root, core::safeFileName(modName, 100, QStringLiteral("archive")));
        const QFileInfoList entries = entriesOf(root);
        QDir().mkdir(root + mod);
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            const bool package = !entry.isDir() && (isVpk(name) || isVpk(RemoveExtension(name)));
            if (package || name.compare(u"readme.txt", Qt::CaseInsensitive) == 0)
                continue;
            // What cannot move stays at the top of the staging folder, listed there.
            (void)core::moveNoReplace(root + name, root + mod + u'/' + name);
        }
        return;
    }
    flattenWorker(root, root);
}

} // namespace install
