#include "install/PathOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

constexpr QDir::Filters kAllEntries =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool isGameContentFolder(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("resource"), QStringLiteral("models"), QStringLiteral("materials"),
        QStringLiteral("particles"), QStringLiteral("cfg"), QStringLiteral("scripts"),
        QStringLiteral("sound")};
    return names.contains(name);
}

void flattenWorker(const QString &root, const QString &current)
{
    // The listing is taken before anything moves, so folders lifted to the
    // root during this pass are not met again at the root.
    const QFileInfoList entries = QDir(current).entryInfoList(kAllEntries, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink())
            continue; // never followed, never moved
        if (entry.isDir()) {
            if (isGameContentFolder(name))
                continue;
            const QString newName = current == root ? name : LastFolderName(current) + u'-' + name;
            if (current != root)
                plainMove(current + name, root + newName);
            flattenWorker(root, root + newName + u'/');
        } else if (fileExtension(name) == u".vpk" && current != root) {
            plainMove(current + name, root + name);
        }
    }
}

} // namespace

QString RemoveExtension(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.left(dot);
}

QString TextRange(const QString &text, int start, int count)
{
    return text.mid(start, count);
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

bool pathExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool plainMove(const QString &source, const QString &target)
{
    if (source == target || pathExists(target) || !pathExists(source))
        return false;
    std::error_code ec;
    std::filesystem::rename(fsPath(source), fsPath(target), ec);
    return !ec;
}

bool replacingMove(const QString &source, const QString &target)
{
    if (source == target)
        return false;
    if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
        return false;
    std::error_code ec;
    std::filesystem::rename(fsPath(source), fsPath(target), ec);
    return !ec;
}

bool MoveReplacing(const QString &source, const QString &target, bool *moved)
{
    if (moved)
        *moved = false;
    if (!pathExists(source))
        return false;
    const QFileInfo t(target);
    if (t.isSymLink() || (t.exists() && !t.isDir())) {
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        QFile::remove(target);
    }
    const bool ok = plainMove(source, target);
    if (moved)
        *moved = ok;
    return true;
}

void FlattenStagingFolder(const QString &root)
{
    flattenWorker(root, root);
}
