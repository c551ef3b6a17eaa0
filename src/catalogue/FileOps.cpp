/*
 * Deletes a folder tree depth first: each entry first gets owner write rights (folders also read
 * and execute) so read-only entries can go, then the emptied folder itself is removed.
 */
#include "catalogue/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool RemoveFolderTree(const QString &path)
{
    if (path.isEmpty())
        return true;
    QDir dir(path);
    // Hidden and System entries are listed too, since any entry left behind keeps the final rmdir
    // from succeeding.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString child = entry.filePath();
        // A link is removed as a link: never follow it into the folder it names.
        if (entry.isDir() && !entry.isSymLink()) {
            QFile::setPermissions(child, QFile::permissions(child) | QFile::WriteOwner | QFile::ReadOwner | QFile::ExeOwner);
            RemoveFolderTree(child);
        } else {
            QFile::setPermissions(child, QFile::permissions(child) | QFile::WriteOwner);
            QFile::remove(child);
        }
    }
    QDir().rmdir(path);
    return true;
}
