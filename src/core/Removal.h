#pragma once

#include <QString>
#include <QStringList>

namespace core {

// What a removal could not remove.
struct RemovalLeft {
    int count = 0;     // entries that stayed; a folder kept only by what stayed inside it is not counted
    QStringList first; // the first of them, each "path: the system's reason"
    bool gone() const { return count == 0; }
};

// Removes a file, link or folder tree as RemoveFolderTree does (links removed
// as links and never followed, read-only folders made writable first) and
// tells what stayed, so a failed removal can be reported: at most maxShown
// entries with the reason the system gave for each. A missing path is gone.
RemovalLeft removeReporting(const QString &path, int maxShown = 5);

} // namespace core
