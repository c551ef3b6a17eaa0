/*
 * Merges an override folder into a main folder by walking every non-link file below source,
 * recursing through its subfolders, and asking PlaceOverrideFile to find files of the same name
 * anywhere below target. The found flag is the state the two methods share: MergeOverrideFolder
 * clears it before each file, and PlaceOverrideFile sets it on every name match. A file that
 * matched nothing is moved to target's top level without replacing. Failed moves from either
 * method are collected in failures.
 */
#include "install/Overrides.h"

#include "core/FileOps.h"
#include "install/PathOps.h"

#include <QDir>
#include <QFileInfo>

namespace install {

namespace {

} // namespace

void OverrideMerge::MergeOverrideFolder(const QString &source, const QString &target)
{
    if (source.isEmpty())
        return;
    const QFileInfoList entries = QDir(source).entryInfoList(core::kAllEntries, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString path = source + u'/' + entry.fileName();
        if (entry.isSymLink())
            continue; // links are not content; they go with the override folder
        if (entry.isDir()) {
            MergeOverrideFolder(path, target);
            continue;
        }
        // Cleared for each file, or a match left over from an earlier file would keep an unmatched
        // file from being moved.
        found = false;
        PlaceOverrideFile(path, target);
        if (!found)
            if (const core::Status moved = core::moveNoReplace(path, target + u'/' + entry.fileName()); !moved)
                failures << moved.why();
    }
}

void OverrideMerge::PlaceOverrideFile(const QString &file, const QString &folder)
{
    if (folder.isEmpty())
        return;
    // The added "/" makes LastFolderName return the file's own name: "src/sub/x.txt/" gives
    // "x.txt".
    const QString ownName = LastFolderName(file + u'/');
    const QFileInfoList entries = QDir(folder).entryInfoList(core::kAllEntries, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString path = folder + u'/' + entry.fileName();
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            // Recurses with the same file, so a match at any depth of the main folder is found.
            PlaceOverrideFile(file, path);
        } else if (entry.fileName() == ownName) {
            found = true;
            // Later matches find the override file gone and change nothing.
            if (core::pathExists(file))
                if (const core::Status moved = core::moveReplacingFile(file, path); !moved)
                    failures << moved.why();
        }
    }
}

} // namespace install
