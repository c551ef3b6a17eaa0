/*
 * Unpacks archives with libarchive into a staging folder, then checks that folder and can restore
 * it. detectArchiveKind reads the file's first bytes to name its format, and looks inside
 * compressed streams for a tar. unsafeEntryReason reads only the headers, to report the first link
 * or escaping name before anything is unpacked. extractArchive reads entries in order; it refuses
 * links, special files and escaping names, writes the rest below the folder's canonical path, and
 * reports progress after each entry. findStagedTreeProblem scans an unpacked tree, and
 * StagingSnapshot records a tree before a change so that rollback removes only what was added.
 */
#include "install/ArchiveExtract.h"

#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "install/ArchiveNames.h"
#include "install/PathOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace install {

namespace {

// These deleters let unique_ptr free a libarchive handle on every exit, including the many throws
// below.
struct ReadCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive *a) const { archive_write_free(a); }
};

QString shownName(const QString &archivePath)
{
    return QDir::toNativeSeparators(archivePath);
}

[[noreturn]] void refuse(const QString &archivePath, const QString &why)
{
    // Used for entries declined by Kestrel's own checks; unreadable is used for libarchive's read
    // errors.
    throw core::KestrelError(
        QStringLiteral("The archive \"%1\" was not installed: %2").arg(shownName(archivePath), why));
}

[[noreturn]] void unreadable(const QString &archivePath, archive *a)
{
    // libarchive may have no message, hence the fixed fallback text.
    const char *msg = archive_error_string(a);
    throw core::KestrelError(
        QStringLiteral("The archive \"%1\" could not be unpacked: %2")
            .arg(shownName(archivePath),
                 msg ? QString::fromUtf8(msg) : QStringLiteral("it is damaged or not an archive.")));
}

// A failed write: the system's own reason ("No space left on device").
[[noreturn]] void writeFailed(const QString &archivePath, const QString &entry, archive *out)
{
    // The system text for a positive errno comes first, then libarchive's own message, then a
    // fixed phrase.
    const int code = archive_errno(out);
    QString reason = code > 0 ? QString::fromLocal8Bit(std::strerror(code)) : QString();
    if (reason.isEmpty()) {
        const char *msg = archive_error_string(out);
        reason = msg ? QString::fromUtf8(msg) : QStringLiteral("the file could not be written");
    }
    throw core::KestrelError(QStringLiteral("The archive \"%1\" could not be unpacked: writing \"%2\" failed: %3.")
                                 .arg(shownName(archivePath), entry, reason));
}

// Entry name as text: UTF-8 when the archive says so (or the bytes are valid
// UTF-8), else the DOS code page that old ZIP tools wrote.
QString entryName(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char *raw = archive_entry_pathname(entry);
    if (!raw)
        return {};
    const QByteArray bytes(raw);
    QStringDecoder utf8Decoder(QStringDecoder::Utf8);
    const QString asUtf8 = utf8Decoder.decode(bytes);
    // hasError tells whether any byte sequence was invalid UTF-8, so a name that decodes cleanly
    // is taken as UTF-8.
    if (!utf8Decoder.hasError())
        return asUtf8;
    // The IBM437 codec may be missing from the Qt build; Latin-1 then decodes every byte, so a
    // name is always produced.
    QStringDecoder dos("IBM437");
    if (dos.isValid())
        return dos.decode(bytes);
    return QString::fromLatin1(bytes);
}

// The entry's path below the staging folder with "/" separators, or an
// empty text for an entry that names the folder itself. Sets unsafe for a
// path that would leave the staging folder.
QString safeRelativePath(QString name, bool &unsafe)
{
    unsafe = false;
    name.replace(u'\\', u'/');
    // After backslashes become "/", a leading "/" or a drive letter marks an absolute name; for
    // example "C:\mods\a.txt" becomes "C:/mods/a.txt" and is refused.
    if (name.startsWith(u'/') || (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter())) {
        unsafe = true;
        return {};
    }
    QStringList parts;
    // Skipping empty parts collapses doubled separators and "." parts are dropped, so "a//./b/"
    // gives "a/b" and "./" gives the empty text that stands for the folder itself.
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        // A ".." anywhere, a NUL character, or a part that archiveNamePartUnsafeHere rejects makes
        // the whole name unsafe.
        if (part == u".." || part.contains(QChar(0)) || archiveNamePartUnsafeHere(part)) {
            unsafe = true;
            return {};
        }
        parts << part;
    }
    return parts.join(u'/');
}

QString linkReason(const QString &name)
{
    return QStringLiteral("its entry \"%1\" is a link, and links are not unpacked.").arg(name);
}

QString outsideReason(const QString &name)
{
    return QStringLiteral("its entry \"%1\" points outside the staging folder.").arg(name);
}

namespace fs = std::filesystem;

// The formats and compressions Kestrel reads. Chosen one by one: the "all"
// sets would also bring formats that read files named inside the archive
// (mtree) and compressions that run external programs.
void supportReadFormats(archive *a)
{
    // Uses the seekable ZIP reader, which works from the central directory.
    archive_read_support_format_zip_seekable(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
}

bool startsWith(const QByteArray &bytes, const char *magic, int size, int at = 0)
{
    // The size test comes before memcmp, so a short file compares false; at lets the tar marker be
    // checked at offset 257.
    return bytes.size() >= at + size && std::memcmp(bytes.constData() + at, magic, size) == 0;
}

// A compressed stream whose content is a tar archive.
bool holdsTar(const QString &path)
{
    // Only tar and four filters are enabled, so a header that reads means the decompressed content
    // parses as tar.
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    archive_read_support_format_tar(in.get());
    archive_read_support_filter_gzip(in.get());
    archive_read_support_filter_bzip2(in.get());
    archive_read_support_filter_xz(in.get());
    archive_read_support_filter_zstd(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK)
        return false;
    archive_entry *entry = nullptr;
    const int r = archive_read_next_header(in.get(), &entry);
    // A header read with a warning still counts as tar.
    return r == ARCHIVE_OK || r == ARCHIVE_WARN;
}

// The first bytes of a gzip, bzip2, xz or zstd stream.
bool compressedHead(const QByteArray &head)
{
    return startsWith(head, "\x1F\x8B", 2) || startsWith(head, "BZh", 3) ||
           startsWith(head,
                      "\xFD"
                      "7zXZ\x00",
                      6) ||
           startsWith(head, "\x28\xB5\x2F\xFD", 4);
}

// A password stopped the extraction: the outcome when another password may
// unpack it, else (a kind only 7-Zip decrypts) the reason, thrown.
ExtractOutcome passwordFailed(const QString &archivePath, ArchiveKind kind, bool passwordGiven)
{
    // ZIP and unknown kinds can be retried: PasswordNeeded when none was given, WrongPassword when
    // one failed. Every other kind throws.
    if (kind == ArchiveKind::Zip || kind == ArchiveKind::Unknown)
        return passwordGiven ? ExtractOutcome::WrongPassword : ExtractOutcome::PasswordNeeded;
    throw core::KestrelError(
        QStringLiteral("The archive \"%1\" was not installed: it is encrypted, and Kestrel's own extractor can "
                       "decrypt only ZIP archives. Install 7-Zip to unpack encrypted %2 archives.")
            .arg(shownName(archivePath), archiveKindName(kind)));
}

bool headerEncrypted(archive *a)
{
    const char *msg = archive_error_string(a);
    // libarchive reports an encrypted header only through its error text, so the word itself is
    // looked for.
    return msg && QByteArray(msg).contains("encrypted");
}

// Write errors that mean the data did not reach the disk, as opposed to
// warnings about restoring times or permissions.
bool lostData(int code)
{
    // EDQUOT is guarded because not every platform defines it; any other errno on a warning is
    // accepted.
    return code == ENOSPC || code == EIO || code == EFBIG || code == EROFS
#ifdef EDQUOT
           || code == EDQUOT
#endif
        ;
}

} // namespace

ArchiveKind detectArchiveKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ArchiveKind::Unknown;
    // 512 bytes reach past the tar marker at offsets 257 to 261.
    const QByteArray head = file.read(512);
    file.close();
    if (startsWith(head, "PK\x03\x04", 4) || startsWith(head, "PK\x05\x06", 4) || startsWith(head, "PK\x07\x08", 4))
        return ArchiveKind::Zip;
    if (startsWith(head, "7z\xBC\xAF\x27\x1C", 6))
        return ArchiveKind::SevenZip;
    if (startsWith(head, "Rar!\x1A\x07", 6))
        return ArchiveKind::Rar;
    if (startsWith(head, "\x34\x12\xAA\x55", 4))
        return ArchiveKind::Vpk;
    if (startsWith(head, "ustar", 5, 257))
        return ArchiveKind::Tar;
    // A compressed stream counts as Tar only when a tar header reads from it; any other compressed
    // file stays Unknown.
    if (compressedHead(head) && holdsTar(path))
        return ArchiveKind::Tar;
    return ArchiveKind::Unknown;
}

bool isCompressedTar(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return compressedHead(file.read(8)) && holdsTar(path);
}

QString archiveKindName(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Zip:
        return QStringLiteral("ZIP");
    case ArchiveKind::SevenZip:
        return QStringLiteral("7z");
    case ArchiveKind::Rar:
        return QStringLiteral("RAR");
    case ArchiveKind::Tar:
        return QStringLiteral("tar");
    case ArchiveKind::Vpk:
        return QStringLiteral("VPK");
    case ArchiveKind::Unknown:
        break;
    }
    return {};
}

QString archiveKindExtension(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Zip:
        return QStringLiteral(".zip");
    case ArchiveKind::SevenZip:
        return QStringLiteral(".7z");
    case ArchiveKind::Rar:
        return QStringLiteral(".rar");
    case ArchiveKind::Tar:
        return QStringLiteral(".tar");
    case ArchiveKind::Vpk:
        return QStringLiteral(".vpk");
    case ArchiveKind::Unknown:
        break;
    }
    return {};
}

QString unsafeEntryReason(const QString &archivePath)
{
    const Utf8NamesScope utf8Names;
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    // The seekable ZIP reader lists the central directory without reading
    // through the data, and small reads keep its seek to every local header cheap.
    supportReadFormats(in.get());
    // A file that does not open gives no reason here.
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 4096) != ARCHIVE_OK)
        return {};
    archive_entry *entry = nullptr;
    for (int r = archive_read_next_header(in.get(), &entry); r == ARCHIVE_OK || r == ARCHIVE_WARN;
         r = archive_read_next_header(in.get(), &entry)) {
        const QString name = entryName(entry);
        if (name.isEmpty())
            return QStringLiteral("the name of one of its entries cannot be read.");
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
            return linkReason(name);
        bool unsafe = false;
        // Only the unsafe flag matters here; the path itself is discarded.
        safeRelativePath(name, unsafe);
        if (unsafe)
            return outsideReason(name);
    }
    // The end of the headers and a read error both end the loop with no reason.
    return {};
}

ExtractOutcome extractArchive(const QString &archivePath, const QString &folder, const ExtractProgress &progress,
                              const QString &password)
{
    // The file size is both the progress total and the cap on progress.
    const qint64 archiveSize = QFileInfo(archivePath).size();
    const ArchiveKind kind = detectArchiveKind(archivePath);
    const Utf8NamesScope utf8Names;
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    supportReadFormats(in.get());
    // The passphrase is added only when one is given; an empty one means trying without.
    if (!password.isEmpty())
        archive_read_add_passphrase(in.get(), password.toUtf8().constData());
    // A failed open is sorted into cases: an encrypted header goes to the password outcome, an
    // unknown kind gets a plain "not an archive" message, and anything else gets libarchive's own
    // reason.
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK) {
        if (headerEncrypted(in.get()))
            return passwordFailed(archivePath, kind, !password.isEmpty());
        if (kind == ArchiveKind::Unknown)
            throw core::KestrelError(
                QStringLiteral("The archive \"%1\" could not be unpacked: it is not a ZIP, 7z, RAR or tar archive.")
                    .arg(shownName(archivePath)));
        unreadable(archivePath, in.get());
    }

    if (!QDir().mkpath(folder))
        throw core::KestrelError(
            QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(folder)));
    // Entries are written below the folder's real path: the secure-symlink
    // check then never meets a link among the folders above it (a game folder
    // reached through a link, as Steam's ~/.steam/steam is).
    QString base = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty when the path cannot be resolved; the cleaned path is used then.
    if (base.isEmpty())
        base = QDir::cleanPath(folder);

    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    // Our own name checks reject absolute and ".." entries before a path is
    // built; the target paths are absolute by design, so the no-absolute-path
    // flag cannot be used. Links are refused below, and SECURE_SYMLINKS stops
    // any write through a link already on disk.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_UNLINK |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        // Values below ARCHIVE_WARN are failures; a header that comes with a warning is still
        // unpacked.
        if (r < ARCHIVE_WARN) {
            if (headerEncrypted(in.get()))
                return passwordFailed(archivePath, kind, !password.isEmpty());
            unreadable(archivePath, in.get());
        }

        const QString name = entryName(entry);
        if (name.isEmpty())
            refuse(archivePath, QStringLiteral("the name of one of its entries cannot be read."));
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || type == AE_IFLNK)
            refuse(archivePath, linkReason(name));
        // Only regular files and folders pass; devices, pipes and sockets are refused.
        if (type != AE_IFREG && type != AE_IFDIR)
            refuse(archivePath, QStringLiteral("its entry \"%1\" is not a file or folder.").arg(name));
        bool unsafe = false;
        const QString rel = safeRelativePath(name, unsafe);
        if (unsafe)
            refuse(archivePath, outsideReason(name));
        // An entry that names the staging folder itself has its data skipped.
        if (rel.isEmpty()) {
            archive_read_data_skip(in.get());
            continue;
        }
        const bool encrypted = archive_entry_is_encrypted(entry);
        // An encrypted entry stops the run before anything of it is written, unless it is a ZIP
        // entry and a password was given.
        if (encrypted && (password.isEmpty() || kind != ArchiveKind::Zip))
            return passwordFailed(archivePath, kind, !password.isEmpty());
        // The target is absolute: a base of /s/m and an entry "a\b.txt" give /s/m/a/b.txt.
        setTargetPath(entry, base + u'/' + rel);
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            writeFailed(archivePath, rel, out.get());
        // Folders carry no data; only regular files copy blocks.
        if (type == AE_IFREG) {
            const void *buffer = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int d = archive_read_data_block(in.get(), &buffer, &size, &offset);
                if (d == ARCHIVE_EOF)
                    break;
                // A damaged entry (bad CRC) comes back as a warning: its data is wrong.
                if (d < ARCHIVE_OK) {
                    // Only a ZIP entry with a password reaches this point while encrypted, so a
                    // read failure here is reported as a wrong password.
                    if (encrypted)
                        return passwordFailed(archivePath, kind, true);
                    unreadable(archivePath, in.get());
                }
                // A failed write (a full disk) comes back as a warning too.
                if (archive_write_data_block(out.get(), buffer, size, offset) != ARCHIVE_OK)
                    writeFailed(archivePath, rel, out.get());
            }
        }
        const int finished = archive_write_finish_entry(out.get());
        // A warning fails the entry only when its errno says data was lost; warnings about times
        // or permissions are accepted.
        if (finished < ARCHIVE_WARN || (finished == ARCHIVE_WARN && lostData(archive_errno(out.get()))))
            writeFailed(archivePath, rel, out.get());
        // Progress is the compressed bytes read so far, capped at the file size. A false return
        // from progress throws, and the entries already written stay on disk.
        if (progress && !progress(std::min<qint64>(archive_filter_bytes(in.get(), -1), archiveSize), archiveSize, rel))
            throw ExtractionCancelled();
    }
    const int closed = archive_write_close(out.get());
    // Closing applies the same rule as finishing each entry.
    if (closed < ARCHIVE_WARN || (closed == ARCHIVE_WARN && lostData(archive_errno(out.get()))))
        writeFailed(archivePath, QDir::toNativeSeparators(folder), out.get());
    return ExtractOutcome::Done;
}

namespace {

// Every entry below folder, links not followed, as native paths.
template <typename Visit> void walkNative(const fs::path &folder, const Visit &visit)
{
    std::error_code ec;
    // The error_code form stops quietly at the first error instead of throwing; with the options
    // set to none, linked folders are not entered.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        // A visitor returning false ends the walk early.
        if (!visit(*it))
            return;
    }
}

QString relativeShown(const fs::path &folder, const fs::path &path)
{
    return core::fromNativePath(path.lexically_relative(folder));
}

} // namespace

StagedTreeProblem findStagedTreeProblem(const QString &folder)
{
    const fs::path base = core::nativePath(folder);
    StagedTreeProblem found;
    walkNative(base, [&](const fs::directory_entry &entry) {
        std::error_code ec;
        // A symlink or junction is reported as Link; a name that changes on its round trip from
        // native to QString and back is reported as UnreadableName.
        if (entry.is_symlink(ec) || QFileInfo(core::fromNativePath(entry.path())).isJunction())
            found = {StagedTreeProblem::Link, relativeShown(base, entry.path())};
        else if (const fs::path name = entry.path().filename(); core::nativePath(core::fromNativePath(name)) != name)
            found = {StagedTreeProblem::UnreadableName, relativeShown(base, entry.path())};
        // Returning false stops the walk at the first problem found.
        return found.kind == StagedTreeProblem::None;
    });
    return found;
}

namespace {

QSet<QByteArray> listTree(const QString &folder)
{
    QSet<QByteArray> out;
    walkNative(core::nativePath(folder), [&](const fs::directory_entry &entry) {
        const auto &native = entry.path().native();
        // The native string's raw bytes form the key, so wide-character paths fit: size times the
        // character width.
        out.insert(QByteArray(reinterpret_cast<const char *>(native.data()),
                              static_cast<qsizetype>(native.size() * sizeof(native[0]))));
        return true;
    });
    return out;
}

fs::path fromKey(const QByteArray &key)
{
    using Char = fs::path::value_type;
    // Reverses listTree's key, dividing the byte count by the character width.
    return fs::path(fs::path::string_type(reinterpret_cast<const Char *>(key.constData()),
                                          static_cast<size_t>(key.size()) / sizeof(Char)));
}

} // namespace

StagingSnapshot::StagingSnapshot(const QString &stagingRoot, const QString &folder)
    : m_root(stagingRoot), m_folder(folder), m_rootExisted(core::pathExists(stagingRoot)),
      m_folderExisted(core::pathExists(folder))
{
    // The tree is listed only when the folder existed; otherwise rollback removes the folder
    // whole.
    if (m_folderExisted)
        m_before = listTree(folder);
}

void StagingSnapshot::rollback() const
{
    // A root that did not exist goes entirely, and so does a folder that did not exist; otherwise
    // only the paths added since the snapshot are removed.
    if (!m_rootExisted) {
        core::RemoveFolderTree(m_root);
        return;
    }
    if (!m_folderExisted) {
        core::RemoveFolderTree(m_folder);
        return;
    }
    QList<QByteArray> added;
    // Only paths absent from the snapshot count as added.
    for (const QByteArray &path : listTree(m_folder))
        if (!m_before.contains(path))
            added << path;
    // Shortest first: a removed folder takes everything added below it.
    std::sort(added.begin(), added.end(), [](const QByteArray &a, const QByteArray &b) { return a.size() < b.size(); });
    for (const QByteArray &key : added)
        core::removeTreeNative(fromKey(key));
}

} // namespace install
