#pragma once

#include "vpk/VpkTypes.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <memory>
#include <vector>

namespace vpk {

// A VPK package opened for reading: version 1 or 2, a single file or a split
// package ("name_dir.vpk" with "name_000.vpk", "name_001.vpk"...).
// Opening reads and checks the whole directory tree, so a package that opens
// has only safe entry names and every entry's data lies inside its file.
// Every failure throws VpkError with a readable text.
class Package {
public:
    [[nodiscard]] static std::unique_ptr<Package> open(const QString &path);

    int version() const { return m_version; }
    const QString &path() const { return m_dirPath; }
    const std::vector<Entry> &entries() const { return m_entries; }
    [[nodiscard]] const Entry *find(const QString &entryPath) const;
    qint64 totalSize() const;
    // True when the package carries the MD5 section (version 2 packages).
    bool hasChecksums() const { return m_hasOtherMd5; }

    // An entry's contents; throws when its CRC does not match.
    [[nodiscard]] QByteArray read(const Entry &entry) const;

    // Writes one entry under targetFolder (its path inside the package kept).
    void extract(const Entry &entry, const QString &targetFolder) const;

    // Writes every entry under targetFolder, checking each CRC and the MD5s
    // of tree and archive-MD5 section. Existing files of the same names are replaced, each only
    // once its new contents are complete and checked. On failure the files and
    // folders this call created are removed again.
    void extractAll(const QString &targetFolder, const ProgressFn &progress = {}) const;

    // Checks every CRC and, when present, the MD5s of tree, archive-MD5
    // section, whole directory file and archive chunks. Throws on the first fault.
    void verify(const ProgressFn &progress = {}) const;

private:
    Package() = default;
    void readHeaderAndTree();
    void parseTree();
    void checkEntryBounds();
    void checkTreeChecksums() const;
    QByteArray wholeFileMd5() const;
    QString archivePath(int index) const;
    qint64 dataPosition(const Entry &entry) const;
    [[noreturn]] void fail(const QString &reason) const;

    friend class ExtractSession;

    QString m_dirPath;
    QString m_archiveBase; // path prefix of the numbered archives, "…/name_"
    int m_version = 0;
    qint64 m_fileSize = 0;
    qint64 m_headerSize = 0;
    qint64 m_treeSize = 0;
    qint64 m_dataSize = 0; // v2 embedded data section; v1: rest of the file
    qint64 m_archiveMd5Size = 0;
    qint64 m_otherMd5Size = 0;
    qint64 m_signatureSize = 0;
    bool m_hasOtherMd5 = false;
    QByteArray m_tree;
    QByteArray m_archiveMd5Section;
    QByteArray m_otherMd5; // tree MD5, archive-section MD5, whole-file MD5
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
    QMap<int, qint64> m_archiveSizes;
};

} // namespace vpk
