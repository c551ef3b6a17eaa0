/*
 * Builds ZIP archives of mods with libarchive, writing into a QSaveFile so that the target is
 * replaced only when the archive closes successfully. The ZipWriter constructor opens the save
 * file and sets up the zip format with a callback that passes each finished block to
 * core::writeAll. addFile streams one file in chunks under an entry name, addFolder feeds addFile
 * in sorted order, and close flushes, syncs and commits. exportModsToZip checks every mod first,
 * then adds each mod's files with its info, patch and thumbnail files, then an optional readme,
 * and closes.
 */
#include "tools/ZipExport.h"

#include "catalogue/SplitPackage.h"
#include "core/CheckedWrite.h"
#include "core/FileNames.h"
#include "core/KestrelError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

namespace tools {

namespace {

// Each read in addFile asks for at most 256 KiB (262144 bytes), so a 600 KiB file is read as 256 +
// 256 + 88 KiB and reports progress three times.
constexpr qint64 kChunk = 256 * 1024;

} // namespace

// Holds the libarchive handles, the save file and the byte count shared by all entries of one
// archive; one entry object is reused for every file.
struct ZipWriter::Impl {
    QString target;
    QSaveFile file;
    archive *a = nullptr;
    archive_entry *entry = nullptr;
    QByteArray buffer;
    qint64 written = 0;
    bool closed = false;
    // Overwritten by writeCallback on each block, so it holds the reason of the latest write.
    QString writeError; // the system's reason when a write failed

    // The entry is freed before the archive; cancelWriting drops the temporary file unless close
    // reached its last step.
    ~Impl()
    {
        if (entry)
            archive_entry_free(entry);
        if (a)
            archive_write_free(a);
        // An archive that was not closed successfully never replaces the target.
        if (!closed)
            file.cancelWriting();
    }

    // Appends the most specific reason it has: the failed write's system reason first, then
    // libarchive's own message, then the save file's error.
    [[noreturn]] void fail(const QString &what)
    {
        QString text = what;
        if (!writeError.isEmpty())
            text += QStringLiteral("\n") + writeError;
        else if (a && archive_error_string(a))
            text += QStringLiteral("\n") + QString::fromLocal8Bit(archive_error_string(a));
        else if (file.error() != QFileDevice::NoError)
            text += QStringLiteral("\n") + file.errorString();
        throw core::KestrelError(text);
    }

    // libarchive calls this with the client data given to archive_write_open2, which is d.get();
    // -1 tells libarchive that the write failed, so the running call returns an error and fail can
    // show writeError.
    static la_ssize_t writeCallback(archive *, void *self, const void *data, size_t size)
    {
        auto *impl = static_cast<Impl *>(self);
        const core::Status written =
            core::writeAll(impl->file, QByteArrayView(static_cast<const char *>(data), static_cast<qsizetype>(size)));
        impl->writeError = written.why();
        return written ? static_cast<la_ssize_t>(size) : -1;
    }
};

ZipWriter::ZipWriter(const QString &target) : d(std::make_unique<Impl>())
{
    d->target = target;
    d->file.setFileName(target);
    // Unbuffered: each write meets the disk's answer, so a full disk is told
    // where it happens and never committed as a cut-off archive.
    if (!d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw core::KestrelError(QStringLiteral("Cannot create the archive \"%1\".\n%2")
                                     .arg(core::shownPath(target), d->file.errorString()));
    d->a = archive_write_new();
    d->entry = archive_entry_new();
    // Sized once and reused for every chunk of every file.
    d->buffer.resize(kChunk);
    // bytes_in_last_block of 1 turns off padding of the final block, so the file ends exactly
    // where the archive's data ends.
    if (archive_write_set_format_zip(d->a) != ARCHIVE_OK ||
        archive_write_set_options(d->a, "zip:compression=deflate,zip:compression-level=1,zip:!zip64,"
                                        "zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(d->a, 1) != ARCHIVE_OK ||
        archive_write_open2(d->a, d.get(), nullptr, &Impl::writeCallback, nullptr, nullptr) != ARCHIVE_OK)
        d->fail(QStringLiteral("Cannot create the archive \"%1\".").arg(core::shownPath(target)));
}

// Defined here, where Impl is a complete type, as std::unique_ptr requires for its deleter.
ZipWriter::~ZipWriter() = default;

void ZipWriter::addFile(const QString &path, const QString &entryName)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw core::KestrelError(
            QStringLiteral("Cannot read \"%1\" for the archive.\n%2").arg(core::shownPath(path), in.errorString()));
    const QFileInfo info(path);
    // Clearing resets the fields set for the previous file before this one's are filled.
    archive_entry_clear(d->entry);
    archive_entry_set_pathname_utf8(d->entry, entryName.toUtf8().constData());
    archive_entry_set_filetype(d->entry, AE_IFREG);
    archive_entry_set_perm(d->entry, 0644);
    // The size goes into the header before any data is written.
    archive_entry_set_size(d->entry, in.size());
    archive_entry_set_mtime(d->entry, info.lastModified().toSecsSinceEpoch(), 0);
    if (archive_write_header(d->a, d->entry) != ARCHIVE_OK)
        d->fail(QStringLiteral("Cannot add \"%1\" to the archive.").arg(entryName));
    for (;;) {
        const qint64 n = in.read(d->buffer.data(), kChunk);
        if (n < 0)
            throw core::KestrelError(
                QStringLiteral("Cannot read \"%1\" for the archive.\n%2").arg(core::shownPath(path), in.errorString()));
        if (n == 0)
            break;
        // archive_write_data returns the bytes it took; any count other than n counts as a failed
        // write.
        if (archive_write_data(d->a, d->buffer.constData(), static_cast<size_t>(n)) != n)
            d->fail(QStringLiteral("Cannot write \"%1\" to the archive \"%2\".")
                        .arg(entryName, core::shownPath(d->target)));
        // The count runs across all entries, so after a 300 KiB file and the first chunk of the
        // next, progress reports 556 KiB.
        d->written += n;
        if (progress)
            progress(d->written, entryName);
    }
    if (archive_write_finish_entry(d->a) != ARCHIVE_OK)
        d->fail(
            QStringLiteral("Cannot write \"%1\" to the archive \"%2\".").arg(entryName, core::shownPath(d->target)));
}

void ZipWriter::addFolder(const QString &folder, const QString &prefix)
{
    QStringList files;
    // Links are left out: an export never takes files from outside the mod.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // Every path starts with folder, so sorting full paths orders files by their path below
    // folder, independent of the iterator's order.
    std::sort(files.begin(), files.end());
    const QDir base(folder);
    for (const QString &file : files)
        addFile(file, prefix + u'/' + base.relativeFilePath(file));
}

void ZipWriter::close()
{
    // Closing pushes the last compressed blocks through writeCallback, so a write failure can
    // surface here.
    if (archive_write_close(d->a) != ARCHIVE_OK)
        d->fail(QStringLiteral("Cannot write the archive \"%1\".").arg(core::shownPath(d->target)));
    // QSaveFile syncs too, but ignores a failure.
    if (const core::Status synced = core::syncToDisk(d->file); !synced)
        throw core::KestrelError(
            QStringLiteral("Cannot write the archive \"%1\".\n%2").arg(core::shownPath(d->target), synced.why()));
    if (!d->file.commit())
        throw core::KestrelError(QStringLiteral("Cannot write the archive \"%1\".\n%2")
                                     .arg(core::shownPath(d->target), d->file.errorString()));
    // Set only after the commit succeeds; any earlier throw leaves it false, so the destructor
    // cancels the temporary file.
    d->closed = true;
}

QString zipTargetName(const QString &chosen)
{
    const QString fileName = QFileInfo(chosen).fileName();
    // Only the file name is checked: "my.mods/pack" becomes "my.mods/pack.zip", while "pack.tar"
    // stays as it is.
    return fileName.contains(u'.') ? chosen : chosen + QStringLiteral(".zip");
}

void exportModsToZip(const catalogue::GameFolders &folders, const QList<catalogue::KestrelModPtr> &mods,
                     const QString &target, const QString &readme,
                     const std::function<void(qint64, const QString &)> &progress)
{
    // Checked before the archive exists, so a refusal leaves nothing behind.
    for (const catalogue::KestrelModPtr &mod : mods)
        if (mod)
            catalogue::requireCompletePackage(*mod, QStringLiteral("exported"));
    ZipWriter zip(target);
    zip.progress = progress;
    const auto addIfFile = [&zip](const QString &path, const QString &entry) {
        if (QFileInfo(path).isFile())
            zip.addFile(path, entry);
    };
    for (const catalogue::KestrelModPtr &mod : mods) {
        if (!mod)
            continue;
        // A mod's files are taken from the custom folder when it is enabled and from the disabled
        // folder otherwise.
        const QString base = mod->Enabled ? folders.FCustomPath : folders.FDisabledPath;
        if (mod->IsFolder) {
            if (QFileInfo(base + mod->Name).isDir())
                zip.addFolder(base + mod->Name, mod->Name);
        } else {
            // A package's files go to the archive root under their own names.
            for (const QString &name : catalogue::modFileNames(*mod))
                addIfFile(base + name, name);
        }
        // The info files are named after the mod's Name, extension included, for packages and
        // folders alike.
        addIfFile(folders.FInfoPath + mod->Name + QStringLiteral(".txt"), mod->Name + QStringLiteral(".txt"));
        addIfFile(folders.FInfoPath + mod->Name + QStringLiteral(".patch"), mod->Name + QStringLiteral(".patch"));
        if (!mod->ThumbExt.isEmpty())
            addIfFile(folders.FInfoPath + mod->Name + mod->ThumbExt, mod->Name + mod->ThumbExt);
    }
    if (!readme.isEmpty())
        addIfFile(readme, QFileInfo(readme).fileName());
    zip.close();
}

} // namespace tools
