#pragma once

#include "core/Job.h"
#include "core/KestrelError.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

// Kestrel's own archive extraction (ZIP, 7z, RAR 4/5, tar with any of its
// compressions) and the checks that both extraction paths share.

namespace install {

// What a file is, judged by its first bytes, never by its name.
enum class ArchiveKind { Unknown, Zip, SevenZip, Rar, Tar, Vpk };
ArchiveKind detectArchiveKind(const QString &path);
// True for a tar archive inside a compression (gzip, bzip2, xz, zstd), which
// 7-Zip takes apart one layer at a time (x.tar.gz gives x.tar).
bool isCompressedTar(const QString &path);
// "ZIP", "7z", "RAR", "tar", "VPK"; empty for Unknown.
QString archiveKindName(ArchiveKind kind);
// The extension Kestrel stores a file of that kind under (".zip", ".7z"...).
QString archiveKindExtension(ArchiveKind kind);

// How an extraction that was not refused ended: every entry unpacked, or
// stopped at an encrypted one for want of a password (none was given) or of
// the right one. Then another password may unpack it; what was written by
// then stays and is the caller's to remove.
enum class ExtractOutcome { Done, PasswordNeeded, WrongPassword };

// Thrown when the user cancelled an extraction; nothing to report.
using ExtractionCancelled = core::JobCancelled;

// progress runs after each entry with the archive bytes read so far, the
// archive's size and the entry's name; returning false cancels.
using ExtractProgress = std::function<bool(qint64 done, qint64 total, const QString &entry)>;

// Unpacks every entry of an archive below folder (created when missing):
// the archive's folders are recreated and files already there are replaced.
// Entry names are read as UTF-8 (falling back to the DOS code page for old
// ZIP archives without the UTF-8 flag). Every write is checked: a full disk
// or a write error stops the extraction with the system's reason.
// Nothing is ever written outside folder: an entry with an absolute path, a
// ".." part, or that is a link or anything but a file or folder makes the
// whole archive refused. Throws KestrelError naming the archive when it is
// refused, cannot be read or is damaged, or is encrypted in a format this
// extractor cannot decrypt (no password helps then), and ExtractionCancelled
// when progress returned false; what was written by then stays and is the
// caller's to remove (StagingSnapshot). A missing or wrong password for an
// archive it can decrypt is the outcome, not an error.
[[nodiscard]] ExtractOutcome extractArchive(const QString &archive, const QString &folder,
                                            const ExtractProgress &progress = {}, const QString &password = {});

// Looks through the entry list of any archive libarchive can read (ZIP, 7z,
// and others) for an entry that would leave the staging folder or is a link,
// and describes the first one met ("its entry ... points outside the staging
// folder."). Empty when there is none or when the archive cannot be listed.
QString unsafeEntryReason(const QString &archive);

// What an unpacked tree must not hold: a link (it could point anywhere), or a
// name whose bytes are not valid text in the file-name encoding (Kestrel
// could not move it by name, and the game could not load it). One walk, links
// not followed; path is relative, as shown.
struct StagedTreeProblem {
    enum Kind { None, Link, UnreadableName };
    Kind kind = None;
    QString path;
};
StagedTreeProblem findStagedTreeProblem(const QString &folder);

// Remembers what a staging folder holds before an archive is unpacked into
// it, so that a failed unpack can be taken back: rollback() removes the
// staging folder (and the staging root) when they were created by this
// unpack, else only the entries added since. Works on the file system's own
// names, so names that are not valid text go too.
class StagingSnapshot {
public:
    StagingSnapshot(const QString &stagingRoot, const QString &folder);
    void rollback() const;

private:
    QString m_root;
    QString m_folder;
    bool m_rootExisted;
    bool m_folderExisted;
    QSet<QByteArray> m_before;
};

} // namespace install
