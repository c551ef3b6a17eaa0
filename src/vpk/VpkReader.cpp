/*
 * Opens a VPK package of version 1 or 2 and reads, verifies or extracts its entries. Package::open
 * reads the header and tree into memory, parses the tree into m_entries with an index by path, and
 * checks each entry's range against the embedded data or its numbered archive file before any data
 * is read. streamEntry is the one route by which entry bytes leave the package: preload bytes from
 * the tree, then data from the archive, with the CRC checked at the end. read, verify and
 * ExtractSession all go through it. ExtractSession keeps every write under one root and removes
 * what it created unless it is committed.
 */
#include "vpk/VpkReader.h"

#include "vpk/TwoThreads.h"
#include "vpk/VpkChecksum.h"
#include "vpk/VpkError.h"
#include "vpk/VpkFiles.h"
#include "vpk/VpkPath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

namespace vpk {

namespace {

// One record, as verify reads it: a 32-bit archive index, offset and length, followed by a 16-byte
// MD5.
constexpr qint64 ArchiveMd5RecordSize = 28;

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

// Names are UTF-8 in packages Kestrel writes; older tools wrote 8-bit text.
QString decodeName(const QByteArray &raw)
{
    // With stateless decoding, any invalid byte sequence sets hasError, so the whole name falls
    // back to Latin-1 instead of keeping replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(raw);
    if (decoder.hasError())
        return QString::fromLatin1(raw);
    return text;
}

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// The package files an operation reads from, opened once each.
class SourceFiles {
public:
    explicit SourceFiles(const std::function<QString(int)> &pathOf) : m_pathOf(pathOf) {}

    // Opens each archive at most once per SourceFiles and keeps it open until the SourceFiles is
    // destroyed. The returned references stay valid because the map holds the files through
    // unique_ptr. A failed open throws and caches nothing.
    QFile &get(int archiveIndex)
    {
        auto it = m_files.find(archiveIndex);
        if (it != m_files.end())
            return *it->second;
        const QString path = m_pathOf(archiveIndex);
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw VpkError(
                QStringLiteral("Cannot open the package file \"%1\": %2.").arg(shownPath(path), file->errorString()));
        QFile &ref = *file;
        m_files.emplace(archiveIndex, std::move(file));
        return ref;
    }

private:
    std::function<QString(int)> m_pathOf;
    std::map<int, std::unique_ptr<QFile>> m_files;
};

} // namespace

std::unique_ptr<Package> Package::open(const QString &path)
{
    // The steps must run in this order: parseTree needs the tree and m_headerSize, and
    // checkEntryBounds needs m_dataSize and the parsed entries. Any failure throws, and the
    // unique_ptr frees the partly built package.
    std::unique_ptr<Package> package(new Package);
    package->m_dirPath = path;
    // Example: both "pak01_dir.vpk" and "pak01.vpk" give the base "pak01_", whose archives are
    // "pak01_000.vpk" and up.
    QString base = path;
    if (base.endsWith(QLatin1String(".vpk"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.endsWith(QLatin1String("_dir"), Qt::CaseInsensitive))
        base.chop(4);
    package->m_archiveBase = base + QLatin1Char('_');
    package->readHeaderAndTree();
    package->parseTree();
    package->checkEntryBounds();
    return package;
}

void Package::fail(const QString &reason) const
{
    throw VpkError(QStringLiteral("Cannot read the VPK package \"%1\": %2.").arg(shownPath(m_dirPath), reason));
}

QString Package::archivePath(int index) const
{
    if (index == EmbeddedArchive)
        return m_dirPath;
    // Example: index 7 gives the base plus "007.vpk". Three digits are only the minimum width, so
    // 1234 gives "1234.vpk".
    return m_archiveBase + QStringLiteral("%1.vpk").arg(index, 3, 10, QLatin1Char('0'));
}

qint64 Package::dataPosition(const Entry &entry) const
{
    // Embedded data is stored in the directory file right after the tree, so its offset counts
    // from that point.
    if (entry.archiveIndex == EmbeddedArchive)
        return m_headerSize + m_treeSize + entry.offset;
    return entry.offset;
}

void Package::readHeaderAndTree()
{
    QFile file(m_dirPath);
    if (!QFileInfo(m_dirPath).isFile())
        throw VpkError(QStringLiteral("The VPK package \"%1\" does not exist.").arg(shownPath(m_dirPath)));
    if (!file.open(QIODevice::ReadOnly))
        throw VpkError(
            QStringLiteral("Cannot open the VPK package \"%1\": %2.").arg(shownPath(m_dirPath), file.errorString()));
    m_fileSize = file.size();
    // Reads up to the larger header size. A version 1 file may be shorter than that, so only
    // HeaderSizeV1 bytes are required at this point.
    const QByteArray head = file.read(HeaderSizeV2);
    if (head.size() < HeaderSizeV1)
        fail(QStringLiteral("the file is too short to be a package"));
    const char *h = head.constData();
    if (le32(h) != Signature)
        fail(QStringLiteral("it does not start with the VPK signature"));
    const quint32 version = le32(h + 4);
    if (version != 1 && version != 2)
        fail(QStringLiteral("its version %1 is not supported (only versions 1 and 2 are)").arg(version));
    m_version = int(version);
    m_treeSize = le32(h + 8);
    // Signature, version and tree size are at offsets 0, 4 and 8. Version 2 adds the sizes of the
    // data, archive-MD5, other-MD5 and signature sections at offsets 12 to 24.
    if (m_version == 1) {
        m_headerSize = HeaderSizeV1;
    } else {
        if (head.size() < HeaderSizeV2)
            fail(QStringLiteral("the file is cut short inside its header"));
        m_headerSize = HeaderSizeV2;
        m_dataSize = le32(h + 12);
        m_archiveMd5Size = le32(h + 16);
        m_otherMd5Size = le32(h + 20);
        m_signatureSize = le32(h + 24);
    }
    if (m_headerSize + m_treeSize > m_fileSize)
        fail(QStringLiteral("its directory tree (%1 bytes) runs past the end of the file").arg(m_treeSize));
    if (m_version == 1) {
        // Version 1 has no section sizes, so everything after the tree counts as embedded data.
        m_dataSize = m_fileSize - m_headerSize - m_treeSize;
    } else {
        // Example: a tree of 1000 bytes, no embedded data, two archive records (56 bytes), a
        // 48-byte other-MD5 block and no signature require the header plus 1104 bytes; a shorter
        // file is refused.
        const qint64 announced =
            m_headerSize + m_treeSize + m_dataSize + m_archiveMd5Size + m_otherMd5Size + m_signatureSize;
        if (announced > m_fileSize)
            fail(QStringLiteral("the file is cut short (its header announces %1 bytes, the file has %2)")
                     .arg(announced)
                     .arg(m_fileSize));
        // Requiring whole records keeps verify's 28-byte steps inside the section.
        if (m_archiveMd5Size % ArchiveMd5RecordSize != 0)
            fail(QStringLiteral("its archive checksum section has an invalid size"));
    }

    // The embedded data is followed by the archive MD5 records and then the other-MD5 block, which
    // are read in that order.
    file.seek(m_headerSize);
    m_tree = file.read(m_treeSize);
    if (m_tree.size() != m_treeSize)
        fail(QStringLiteral("its directory tree cannot be read"));
    if (m_version == 2) {
        file.seek(m_headerSize + m_treeSize + m_dataSize);
        m_archiveMd5Section = file.read(m_archiveMd5Size);
        // The other-MD5 block is used only when it is exactly 48 bytes (three 16-byte digests).
        // Any other size leaves m_hasOtherMd5 false, and the tree checks are skipped.
        if (m_otherMd5Size == 48)
            m_otherMd5 = file.read(48);
        if (m_archiveMd5Section.size() != m_archiveMd5Size || (m_otherMd5Size == 48 && m_otherMd5.size() != 48))
            fail(QStringLiteral("its checksum sections cannot be read"));
        m_hasOtherMd5 = m_otherMd5Size == 48;
    }
}

void Package::parseTree()
{
    const char *data = m_tree.constData();
    const qint64 size = m_tree.size();
    qint64 pos = 0;
    const QString cutShort = QStringLiteral("its directory tree is cut short");
    // Reads one NUL-terminated string and moves pos past the NUL. A string with no terminator
    // before the end of the tree is reported as a cut-short tree.
    auto readString = [&]() -> QByteArray {
        if (pos >= size)
            fail(cutShort);
        const void *zero = std::memchr(data + pos, 0, size_t(size - pos));
        if (!zero)
            fail(cutShort);
        const qint64 end = static_cast<const char *>(zero) - data;
        QByteArray text(data + pos, end - pos);
        pos = end + 1;
        return text;
    };

    // The tree nests three levels: extensions, the folders within each extension, and the file
    // names within each folder. Each level ends with an empty string, and an empty extension ends
    // the tree.
    for (;;) {
        const QByteArray ext = readString();
        if (ext.isEmpty())
            break;
        const QString extText = decodeName(ext);
        for (;;) {
            const QByteArray dir = readString();
            if (dir.isEmpty())
                break;
            const QString dirText = decodeName(dir);
            for (;;) {
                const QByteArray name = readString();
                if (name.isEmpty())
                    break;
                // The fixed part after each name holds CRC, preload size, archive index, offset,
                // length and terminator, at offsets 0, 4, 6, 8, 12 and 16.
                if (size - pos < EntryFixedSize)
                    fail(cutShort);
                const char *p = data + pos;
                Entry entry;
                entry.crc = le32(p);
                entry.preloadSize = le16(p + 4);
                entry.archiveIndex = le16(p + 6);
                entry.offset = le32(p + 8);
                entry.length = le32(p + 12);
                const quint16 terminator = le16(p + 16);
                pos += EntryFixedSize;
                const QString joined = joinEntryPath(dirText, decodeName(name), extText);
                if (terminator != EntryTerminator)
                    fail(QStringLiteral("the tree entry of \"%1\" is malformed").arg(joined));
                if (size - pos < entry.preloadSize)
                    fail(cutShort);
                // preloadPos is a position in the directory file; streamEntry turns it back into a
                // tree offset by subtracting the header size.
                entry.preloadPos = m_headerSize + pos;
                pos += entry.preloadSize;
                entry.path = safeEntryPath(joined);
                if (entry.path.isEmpty())
                    fail(QStringLiteral("the entry \"%1\" has a name that is not allowed "
                                        "(\"..\", an absolute path or an invalid character)")
                             .arg(joined));
                // On a duplicate path, the index points at the later entry, so find returns that
                // one; both entries stay in m_entries.
                m_index.insert(entry.path, qsizetype(m_entries.size()));
                m_entries.push_back(std::move(entry));
            }
        }
    }
}

void Package::checkEntryBounds()
{
    for (const Entry &entry : m_entries) {
        // An entry with no data beyond its preload has nothing to check, so its archive index need
        // not name an existing file.
        if (entry.length == 0)
            continue;
        // The sum is computed in 64 bits so that the 32-bit offset and length cannot wrap.
        const qint64 end = qint64(entry.offset) + entry.length;
        if (entry.archiveIndex == EmbeddedArchive) {
            if (end > m_dataSize)
                fail(QStringLiteral("the data of \"%1\" lies outside the file").arg(entry.path));
            continue;
        }
        // Archive sizes are cached, so each numbered file is looked up only once.
        auto it = m_archiveSizes.find(entry.archiveIndex);
        if (it == m_archiveSizes.end()) {
            const QFileInfo info(archivePath(entry.archiveIndex));
            if (!info.isFile())
                fail(QStringLiteral("its part \"%1\" is missing").arg(shownPath(info.filePath())));
            it = m_archiveSizes.insert(entry.archiveIndex, info.size());
        }
        if (end > it.value())
            fail(QStringLiteral("the data of \"%1\" lies outside the file \"%2\"")
                     .arg(entry.path, shownPath(archivePath(entry.archiveIndex))));
    }
}

const Entry *Package::find(const QString &entryPath) const
{
    const auto it = m_index.constFind(entryPath);
    return it == m_index.constEnd() ? nullptr : &m_entries[size_t(it.value())];
}

qint64 Package::totalSize() const
{
    qint64 total = 0;
    for (const Entry &entry : m_entries)
        total += entry.size();
    return total;
}

// Feeds an entry's bytes (preload, then data) to sink in chunks and checks the
// CRC at the end.
template <typename Sink>
static void streamEntry(const Entry &entry, const QByteArray &tree, qint64 headerSize, qint64 position,
                        SourceFiles &files, std::vector<char> &buffer, Sink &&sink,
                        const std::function<void(const QString &)> &fail)
{
    // With a null buffer, zlib gives the initial CRC value.
    quint32 crc = crc32Update(0, nullptr, 0);
    if (entry.preloadSize > 0) {
        const char *preload = tree.constData() + (entry.preloadPos - headerSize);
        crc = crc32Update(crc, preload, entry.preloadSize);
        sink(preload, qint64(entry.preloadSize));
    }
    if (entry.length > 0) {
        QFile &file = files.get(entry.archiveIndex);
        if (!file.seek(position))
            fail(QStringLiteral("the data of \"%1\" cannot be read").arg(entry.path));
        qint64 left = entry.length;
        // The buffer is at most ChunkSize and is reused across chunks and entries; a 10-byte entry
        // needs only 10 bytes.
        buffer.resize(size_t(std::min<qint64>(ChunkSize, left)));
        while (left > 0) {
            const qint64 want = std::min<qint64>(qint64(buffer.size()), left);
            const qint64 got = file.read(buffer.data(), want);
            // A short read, from a file that changed after the bounds were checked, fails instead
            // of looping.
            if (got != want)
                fail(QStringLiteral("the data of \"%1\" cannot be read").arg(entry.path));
            crc = crc32Update(crc, buffer.data(), got);
            sink(buffer.data(), got);
            left -= got;
        }
    }
    // The CRC covers preload and data together and is compared only after every byte has gone to
    // sink, so a sink must be able to throw its bytes away; writeTo does this by writing to a
    // temporary file.
    if (crc != entry.crc)
        fail(QStringLiteral("the checksum (CRC) of \"%1\" does not match its data").arg(entry.path));
}

QByteArray Package::read(const Entry &entry) const
{
    SourceFiles files([this](int index) { return archivePath(index); });
    std::vector<char> buffer;
    QByteArray out;
    out.reserve(entry.size());
    streamEntry(
        entry, m_tree, m_headerSize, dataPosition(entry), files, buffer,
        [&](const char *data, qint64 length) { out.append(data, length); },
        [this](const QString &reason) { fail(reason); });
    return out;
}

void Package::checkTreeChecksums() const
{
    if (!m_hasOtherMd5)
        return;
    // The other-MD5 block holds the digests of the tree, the archive-MD5 section and the whole
    // file, in that order.
    if (md5(m_tree) != m_otherMd5.left(16))
        fail(QStringLiteral("the MD5 checksum of its directory tree does not match"));
    if (md5(m_archiveMd5Section) != m_otherMd5.mid(16, 16))
        fail(QStringLiteral("the MD5 checksum of its archive checksum section does not match"));
}

// MD5 of the directory file from its start up to the whole-file checksum itself.
QByteArray Package::wholeFileMd5() const
{
    QFile file(m_dirPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The whole-file digest covers everything up to and including the first 32 bytes of the
    // other-MD5 block: the tree and archive-section digests, but not itself.
    qint64 left = m_headerSize + m_treeSize + m_dataSize + m_archiveMd5Size + 32;
    std::vector<char> buffer(size_t(std::min(ChunkSize, left)));
    while (left > 0) {
        const qint64 want = std::min<qint64>(qint64(buffer.size()), left);
        if (file.read(buffer.data(), want) != want)
            fail(QStringLiteral("the file cannot be read"));
        hash.addData(QByteArrayView(buffer.data(), want));
        left -= want;
    }
    return hash.result();
}

void Package::verify(const ProgressFn &progress) const
{
    checkTreeChecksums();
    // The whole-file check rereads the entire directory file, so it is done only here.
    if (m_hasOtherMd5 && wholeFileMd5() != m_otherMd5.mid(32, 16))
        fail(QStringLiteral("the MD5 checksum of the whole file does not match"));

    SourceFiles files([this](int index) { return archivePath(index); });
    std::vector<char> buffer;
    auto failFn = [this](const QString &reason) { fail(reason); };

    // Archive chunks: archive index, offset, length, MD5 of that range.
    for (qint64 at = 0; at < m_archiveMd5Section.size(); at += ArchiveMd5RecordSize) {
        const char *r = m_archiveMd5Section.constData() + at;
        const quint32 index = le32(r);
        const qint64 offset = le32(r + 4);
        const qint64 length = le32(r + 8);
        const QByteArray expected(r + 12, 16);
        const QString partPath = archivePath(int(index));
        const QFileInfo info(partPath);
        // An index above 0xFFFF cannot match an entry's 16-bit archive index, and a range past the
        // end of the file is refused before any read.
        if (index > 0xFFFF || !info.isFile() || offset + length > info.size())
            fail(QStringLiteral("its checksum section names data outside its files"));
        QFile &file = files.get(int(index));
        file.seek(offset);
        QCryptographicHash hash(QCryptographicHash::Md5);
        for (qint64 left = length; left > 0;) {
            buffer.resize(size_t(std::min(ChunkSize, left)));
            const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
            if (got != qint64(buffer.size()))
                fail(QStringLiteral("the file \"%1\" cannot be read").arg(shownPath(partPath)));
            hash.addData(QByteArrayView(buffer.data(), got));
            left -= got;
        }
        if (hash.result() != expected)
            fail(QStringLiteral("the MD5 checksum of a block of \"%1\" does not match").arg(shownPath(partPath)));
    }

    // Progress is counted in the bytes that Entry::size reports and is sent once after each entry,
    // in tree order.
    const qint64 total = totalSize();
    qint64 done = 0;
    for (const Entry &entry : m_entries) {
        streamEntry(
            entry, m_tree, m_headerSize, dataPosition(entry), files, buffer, [](const char *, qint64) {}, failFn);
        done += entry.size();
        if (progress)
            progress(done, total, entry.path);
    }
}

// Writes entries under one target folder without ever leaving it, and takes
// back what it created when the extraction does not finish.
class ExtractSession {
public:
    // The root is made absolute and cleaned, so that prepare's joined paths start from one fixed
    // spelling of it.
    ExtractSession(const Package &package, const QString &target)
        : m_package(package), m_root(QDir::cleanPath(QDir(target).absolutePath()))
    {
        const QFileInfo rootInfo(m_root);
        if (rootInfo.exists() && !rootInfo.isDir())
            throw VpkError(
                QStringLiteral("Cannot unpack into \"%1\": a file of that name is in the way.").arg(shownPath(m_root)));
        // Create the missing levels one by one so that each can be taken back.
        QStringList missing;
        // Walks up from the root to the first existing ancestor, collecting the missing levels
        // outermost first; the parent == level test stops at a filesystem root. Example: for
        // "/a/b/c" with only "/a" present, "b" and then "c" are created and recorded.
        for (QString level = m_root; !QFileInfo::exists(level);) {
            missing.prepend(level);
            const QString parent = QFileInfo(level).path();
            if (parent == level)
                break;
            level = parent;
        }
        for (const QString &level : missing) {
            if (!QDir().mkdir(level))
                throw VpkError(QStringLiteral("Cannot create the folder \"%1\".").arg(shownPath(level)));
            m_createdDirs.append(level);
        }
    }

    // Unless committed, removes the files this session created (not the ones it replaced), then
    // its folders innermost first. rmdir removes only empty folders, so a folder that holds
    // anything else stays.
    ~ExtractSession()
    {
        if (m_committed)
            return;
        for (const QString &file : std::as_const(m_createdFiles))
            QFile::remove(file);
        for (auto it = m_createdDirs.crbegin(); it != m_createdDirs.crend(); ++it)
            QDir().rmdir(*it);
    }

    void commit() { m_committed = true; }

    void write(const Entry &entry, SourceFiles &files) { writeTo(entry, prepare(entry.path), files, m_buffer); }

    // Writes one entry to out (from prepare()); may run on several threads at
    // once, each with its own files and buffer.
    void writeTo(const Entry &entry, const QString &out, SourceFiles &files, std::vector<char> &buffer)
    {
        QString temp;
        QFile file;
        // Each write goes to a fresh ".kestrel-N.part" file opened with NewOnly, so an existing
        // file or link of that name is never written through. Names that are taken are skipped,
        // for up to about a hundred attempts; any other open failure throws at once.
        for (int attempt = 0;; ++attempt) {
            temp = out + QStringLiteral(".kestrel-%1.part").arg(attempt);
            file.setFileName(temp);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                break;
            if ((!QFileInfo(temp).isSymLink() && !QFileInfo::exists(temp)) || attempt > 100)
                throw VpkError(QStringLiteral("Cannot write \"%1\": %2.").arg(shownPath(out), file.errorString()));
        }
        try {
            streamEntry(
                entry, m_package.m_tree, m_package.m_headerSize, m_package.dataPosition(entry), files, buffer,
                [&](const char *data, qint64 length) {
                    if (!writeAll(file, data, length))
                        throw VpkError(
                            QStringLiteral("Cannot write \"%1\": %2.").arg(shownPath(out), file.errorString()));
                },
                [this](const QString &reason) { m_package.fail(reason); });
            file.close();
            // Checked before the rename, so a file that existed before is not removed on rollback.
            const bool existed = QFileInfo::exists(out) || QFileInfo(out).isSymLink();
            std::error_code error;
            // std::filesystem::rename replaces an existing target, which QFile::rename refuses to
            // do.
            std::filesystem::rename(QFileInfo(temp).filesystemFilePath(), QFileInfo(out).filesystemFilePath(), error);
            if (error)
                throw VpkError(QStringLiteral("Cannot write \"%1\": %2.")
                                   .arg(shownPath(out), QString::fromStdString(error.message())));
            if (!existed) {
                // The lock is needed because writeTo runs on two threads. m_createdDirs is only
                // changed in prepare and the constructor, on the calling thread.
                std::lock_guard lock(m_createdMutex);
                m_createdFiles.append(out);
            }
        } catch (...) {
            // The partial temporary file is removed on any failure, including a CRC mismatch found
            // after all its bytes were written.
            file.close();
            QFile::remove(temp);
            throw;
        }
    }

    // Makes sure every folder above the entry exists inside the root and is a
    // real folder (not a link that could lead elsewhere); returns the file path.
    // Only on the calling thread.
    QString prepare(const QString &entryPath)
    {
        const QStringList parts = entryPath.split(QLatin1Char('/'));
        QString current = m_root;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            current += QLatin1Char('/') + parts[i];
            // Entries share folders, so each folder is checked only once.
            if (m_checkedDirs.contains(current))
                continue;
            const QFileInfo info(current);
            // The link test comes before exists, because exists follows a link to its target.
            if (info.isSymLink())
                throw VpkError(QStringLiteral("Cannot unpack \"%1\": \"%2\" is a link, and Kestrel "
                                              "never writes through links.")
                                   .arg(entryPath, shownPath(current)));
            if (info.exists()) {
                if (!info.isDir())
                    throw VpkError(QStringLiteral("Cannot unpack \"%1\": the file \"%2\" is in the way.")
                                       .arg(entryPath, shownPath(current)));
            } else {
                if (!QDir().mkdir(current))
                    throw VpkError(QStringLiteral("Cannot create the folder \"%1\".").arg(shownPath(current)));
                m_createdDirs.append(current);
            }
            m_checkedDirs.insert(current);
        }
        const QString out = current + QLatin1Char('/') + parts.last();
        const QFileInfo outInfo(out);
        // An existing file at out is allowed, and the rename replaces it; a real folder is
        // refused.
        if (outInfo.isDir() && !outInfo.isSymLink())
            throw VpkError(QStringLiteral("Cannot unpack \"%1\": the folder \"%2\" is in the way.")
                               .arg(entryPath, shownPath(out)));
        return out;
    }

    const Package &m_package;
    QString m_root;
    QSet<QString> m_checkedDirs;
    QStringList m_createdDirs;
    std::mutex m_createdMutex;
    QStringList m_createdFiles;
    std::vector<char> m_buffer;
    bool m_committed = false;
};

void Package::extract(const Entry &entry, const QString &targetFolder) const
{
    SourceFiles files([this](int index) { return archivePath(index); });
    ExtractSession session(*this, targetFolder);
    // A single entry is committed right after it is written; if the write throws, the destructor
    // takes back what was created.
    session.write(entry, files);
    session.commit();
}

void Package::extractAll(const QString &targetFolder, const ProgressFn &progress) const
{
    // Every byte written is covered by its entry's CRC, the tree by its MD5;
    // the whole-file MD5 would add only the header, so it is left to verify().
    checkTreeChecksums();

    std::vector<const Entry *> order;
    order.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        order.push_back(&entry);
    // Read each file front to back.
    std::stable_sort(order.begin(), order.end(), [](const Entry *a, const Entry *b) {
        return std::pair(a->archiveIndex, a->offset) < std::pair(b->archiveIndex, b->offset);
    });

    ExtractSession session(*this, targetFolder);
    // Folders first, on this thread; then the files on two threads, since
    // checksumming and copying many files keeps one core busy.
    std::vector<QString> outputs;
    outputs.reserve(order.size());
    // Every folder is created here, before the threads start, because prepare runs only on the
    // calling thread and writeTo needs just the output path.
    for (const Entry *entry : order)
        outputs.push_back(session.prepare(entry->path));

    // The callback runs on the caller's thread, once per file.
    const qint64 total = totalSize();
    qint64 done = 0;
    auto pathOf = [this](int index) { return archivePath(index); };
    struct Slot {
        SourceFiles files;
        std::vector<char> buffer;
    };
    forEachOnTwoThreads(
        order.size(),
        [&] {
            // Each thread gets its own SourceFiles and buffer, so QFile handles and buffers are
            // never shared between threads.
            return Slot{SourceFiles(pathOf), {}};
        },
        [&](Slot &slot, size_t i) { session.writeTo(*order[i], outputs[i], slot.files, slot.buffer); },
        [&](size_t i) {
            // done is changed only in this callback, which runs on the calling thread.
            done += order[i]->size();
            if (progress)
                progress(done, total, order[i]->path);
        });
    // Commit happens only after forEachOnTwoThreads returns normally. If it throws, the session
    // stays uncommitted, and its destructor removes everything written.
    session.commit();
}

} // namespace vpk
