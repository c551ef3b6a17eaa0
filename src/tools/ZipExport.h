#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tools {

// Writes a ZIP archive: deflate at the fastest level, no ZIP64 records, entry
// names in UTF-8 with the UTF-8 flag. The archive is built beside the target
// and replaces it only when closed successfully, so a failed export leaves no
// half-written file and an older archive of that name intact. Throws
// KestrelError for every failure.
class ZipWriter {
public:
    explicit ZipWriter(const QString &target);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds one file under the entry name ("/" separated).
    void addFile(const QString &path, const QString &entryName);
    // Adds every file below folder (recursively, hidden ones included) as
    // prefix + "/" + its path below folder, in name order.
    void addFolder(const QString &folder, const QString &prefix);
    void close();

    // Called after every chunk: bytes of file data written so far.
    std::function<void(qint64 bytes, const QString &entry)> progress;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A save-dialog name with ".zip" appended when its file name has no extension.
QString zipTargetName(const QString &chosen);

// The export layout for the given mods (in order) plus an optional readme.
// Sources that do not exist add nothing. A split package adds its numbered
// files beside its directory file; numbered files without their directory
// file are refused (KestrelError) before the archive is created.
void exportModsToZip(const catalogue::GameFolders &folders, const QList<catalogue::KestrelModPtr> &mods,
                     const QString &target, const QString &readme,
                     const std::function<void(qint64 bytes, const QString &entry)> &progress = {});

} // namespace tools
