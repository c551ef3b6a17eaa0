#include "install/ZipExtract.h"

#include "catalogue/FileOps.h"
#include "core/KestrelError.h"
#include "install/PathOps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#ifndef Q_OS_WIN
#include <clocale>
#include <locale.h>
#endif

namespace {

struct ReadCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive *a) const { archive_write_free(a); }
};

// libarchive converts entry names to the C library's character set; in the
// plain "C" locale a non-ASCII name then comes back as nothing at all. For
// the time an archive is read this thread uses a UTF-8 character set (the
// process-wide locale stays as it is).
class Utf8NamesScope {
public:
#ifndef Q_OS_WIN
    Utf8NamesScope()
    {
        m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (!m_locale)
            m_locale = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~Utf8NamesScope()
    {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
#endif
};

QString shownName(const QString &archivePath)
{
    return QDir::toNativeSeparators(archivePath);
}

[[noreturn]] void refuse(const QString &archivePath, const QString &why)
{
    throw KestrelError(QStringLiteral("The archive \"%1\" was not installed: %2")
                           .arg(shownName(archivePath), why));
}

[[noreturn]] void unreadable(const QString &archivePath, archive *a)
{
    const char *msg = archive_error_string(a);
    throw KestrelError(QStringLiteral("The archive \"%1\" could not be unpacked: %2")
                           .arg(shownName(archivePath),
                                msg ? QString::fromUtf8(msg) : QStringLiteral("it is damaged or not a ZIP archive.")));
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
    if (!utf8Decoder.hasError())
        return asUtf8;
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
    if (name.startsWith(u'/') || (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter())) {
        unsafe = true;
        return {};
    }
    QStringList parts;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u".." || part.contains(QChar(0))
#ifdef Q_OS_WIN
            || part.contains(u':') // alternate data streams and devices
#endif
        ) {
            unsafe = true;
            return {};
        }
        parts << part;
    }
    return parts.join(u'/');
}

void setTargetPath(archive_entry *entry, const QString &path)
{
    // Given in the form write_disk opens directly, so no locale conversion
    // can lose a non-ASCII name.
#ifdef Q_OS_WIN
    archive_entry_copy_pathname_w(entry, reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
#else
    archive_entry_copy_pathname(entry, QFile::encodeName(path).constData());
#endif
}

QString linkReason(const QString &name)
{
    return QStringLiteral("its entry \"%1\" is a link, and links are not unpacked.").arg(name);
}

QString outsideReason(const QString &name)
{
    return QStringLiteral("its entry \"%1\" points outside the staging folder.").arg(name);
}

} // namespace

QString unsafeEntryReason(const QString &archivePath)
{
    const Utf8NamesScope utf8Names;
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    // The formats 7-Zip is given here; the seekable ZIP reader lists the
    // central directory without reading through the data, and small reads
    // keep its seek to every local header cheap.
    archive_read_support_format_zip_seekable(in.get());
    archive_read_support_format_7zip(in.get());
    archive_read_support_format_rar(in.get());
    archive_read_support_format_rar5(in.get());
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
        safeRelativePath(name, unsafe);
        if (unsafe)
            return outsideReason(name);
    }
    return {};
}

void extractZipArchive(const QString &archivePath, const QString &folder, const ExtractProgress &progress)
{
    const qint64 archiveSize = QFileInfo(archivePath).size();
    const Utf8NamesScope utf8Names;
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    archive_read_support_format_zip_seekable(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK)
        unreadable(archivePath, in.get());

    if (!QDir().mkpath(folder))
        throw KestrelError(QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(folder)));
    // Entries are written below the folder's real path: the secure-symlink
    // check then never meets a link among the folders above it (a game folder
    // reached through a link, as Steam's ~/.steam/steam is).
    QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        base = QDir::cleanPath(folder);

    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    // Our own name checks reject absolute and ".." entries before a path is
    // built; the target paths are absolute by design, so the no-absolute-path
    // flag cannot be used. Links are refused below, and SECURE_SYMLINKS stops
    // any write through a link already on disk.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_UNLINK
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                  | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            unreadable(archivePath, in.get());

        const QString name = entryName(entry);
        if (name.isEmpty())
            refuse(archivePath, QStringLiteral("the name of one of its entries cannot be read."));
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || type == AE_IFLNK)
            refuse(archivePath, linkReason(name));
        if (type != AE_IFREG && type != AE_IFDIR)
            refuse(archivePath, QStringLiteral("its entry \"%1\" is not a file or folder.").arg(name));
        bool unsafe = false;
        const QString rel = safeRelativePath(name, unsafe);
        if (unsafe)
            refuse(archivePath, outsideReason(name));
        if (rel.isEmpty()) {
            archive_read_data_skip(in.get());
            continue;
        }
        setTargetPath(entry, base + u'/' + rel);
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            unreadable(archivePath, out.get());
        if (type == AE_IFREG && archive_entry_size(entry) != 0) {
            const void *buffer = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int d = archive_read_data_block(in.get(), &buffer, &size, &offset);
                if (d == ARCHIVE_EOF)
                    break;
                // A damaged entry (bad CRC) comes back as a warning: its data is wrong.
                if (d < ARCHIVE_OK)
                    unreadable(archivePath, in.get());
                if (archive_write_data_block(out.get(), buffer, size, offset) < ARCHIVE_WARN)
                    unreadable(archivePath, out.get());
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            unreadable(archivePath, out.get());
        if (progress)
            progress(std::min<qint64>(archive_filter_bytes(in.get(), -1), archiveSize), archiveSize, rel);
    }
    if (archive_write_close(out.get()) < ARCHIVE_WARN)
        unreadable(archivePath, out.get());
}

QString findLinkBelow(const QString &folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink() || it.fileInfo().isJunction())
            return base.relativeFilePath(it.filePath());
    }
    return {};
}

namespace {

QSet<QString> listTree(const QString &folder)
{
    QSet<QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(it.next());
    return out;
}

} // namespace

StagingSnapshot::StagingSnapshot(const QString &stagingRoot, const QString &folder)
    : m_root(stagingRoot), m_folder(folder),
      m_rootExisted(pathExists(stagingRoot)), m_folderExisted(pathExists(folder))
{
    if (m_folderExisted)
        m_before = listTree(folder);
}

void StagingSnapshot::rollback() const
{
    if (!m_rootExisted) {
        RemoveFolderTree(m_root);
        return;
    }
    if (!m_folderExisted) {
        RemoveFolderTree(m_folder);
        return;
    }
    QStringList added;
    for (const QString &path : listTree(m_folder))
        if (!m_before.contains(path))
            added << path;
    // Deepest first, so folders are empty by the time they are removed.
    std::sort(added.begin(), added.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &path : added) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            RemoveFolderTree(path);
        else
            QFile::remove(path);
    }
}
