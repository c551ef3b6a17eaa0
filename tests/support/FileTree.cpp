/*
 * Lists and reads folder contents for tests with one filter, which takes hidden and system entries
 * but not . and .. entries. treeOf and filesBelow share a recursive walk that reports paths
 * relative to the folder. Each list is sorted, so results compare whatever order the disk gives.
 */
#include "FileTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Calls visit(relativePath, absolutePath, info) for every entry below folder.
template <typename Visit> void walk(const QString &folder, Visit visit)
{
    QDirIterator it(folder, kEverything, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        visit(base.relativeFilePath(path), path, it.fileInfo());
    }
}

} // namespace

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(kEverything);
    names.sort();
    return names;
}

QStringList treeOf(const QString &folder)
{
    QStringList out;
    walk(folder, [&](const QString &rel, const QString &, const QFileInfo &) { out << rel; });
    out.sort();
    return out;
}

QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Only entries that report as files go into the map. A file that cannot be opened still
    // appears, with empty contents.
    walk(folder, [&](const QString &rel, const QString &path, const QFileInfo &info) {
        if (!info.isFile())
            return;
        QFile f(path);
        files.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    });
    return files;
}
