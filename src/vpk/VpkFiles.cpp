/*
 * Small file helpers for the VPK code: a display form of paths, a write loop that carries on after
 * short writes, and a recursive remove that deletes links instead of following them and grants the
 * owner's permissions where a plain remove fails.
 */
#include "vpk/VpkFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vpk {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool writeAll(QFileDevice &file, const char *data, qint64 length)
{
    while (length > 0) {
        const qint64 written = file.write(data, length);
        // A zero or negative count ends the loop; without this test, a device that accepts nothing
        // would spin forever.
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

namespace {

bool removeEntry(const QString &path)
{
    if (QFile::remove(path))
        return true;
    // Windows refuses to delete a read-only file.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    return QFile::remove(path);
}

} // namespace

bool removeTree(const QString &path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo info(path);
    // A link to a folder is removed as a link here, before any folder test can send the recursion
    // into its target.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return removeEntry(path);
    if (!info.exists())
        return true;
    // A folder without write permission cannot lose its entries.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bool ok = true;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        ok = (entry.isDir() && !entry.isSymLink() ? removeTree(entry.filePath()) : removeEntry(entry.filePath())) && ok;
    // rmdir is attempted even after a failed entry; it then fails as well, and the result is
    // false.
    return QDir().rmdir(path) && ok;
}

} // namespace vpk
