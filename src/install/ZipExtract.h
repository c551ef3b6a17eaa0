#pragma once

#include <QSet>
#include <QString>

#include <functional>

// Kestrel's own ZIP extraction (used when no 7-Zip is installed).

// Unpacks every entry of a ZIP archive below folder (created when missing):
// the archive's folders are recreated and files already there are replaced.
// Entry names are read as UTF-8 (falling back to the DOS code page for old
// archives without the UTF-8 flag).
// Nothing is ever written outside folder: an entry with an absolute path, a
// ".." part, or that is a link or anything but a file or folder makes the
// whole archive refused. Throws KestrelError naming the archive when it is
// refused, cannot be read or is damaged; what was written by then stays and
// is the caller's to remove (see StagingSnapshot).
// progress, when given, runs after each entry with the archive bytes read so
// far, the archive's size and the entry's name.
using ExtractProgress = std::function<void(qint64 done, qint64 total, const QString &entry)>;
void extractZipArchive(const QString &archive, const QString &folder, const ExtractProgress &progress = {});

// Looks through the entry list of any archive libarchive can read (ZIP, 7z,
// and others) for an entry that would leave the staging folder or is a link,
// and describes the first one met ("its entry ... points outside the staging
// folder."). Empty when there is none or when the archive cannot be listed.
QString unsafeEntryReason(const QString &archive);

// The relative path of the first link met below folder (links are not
// followed), or an empty text when there is none.
QString findLinkBelow(const QString &folder);

// Remembers what a staging folder holds before an archive is unpacked into
// it, so that a failed unpack can be taken back: rollback() removes the
// staging folder (and the staging root) when they were created by this
// unpack, else only the entries added since.
class StagingSnapshot {
public:
    StagingSnapshot(const QString &stagingRoot, const QString &folder);
    void rollback() const;

private:
    QString m_root;
    QString m_folder;
    bool m_rootExisted;
    bool m_folderExisted;
    QSet<QString> m_before;
};
