/*
 * Packs a folder into a single-file version 2 VPK. collectFiles walks the folder, lower-cases and
 * checks each name, and sorts the files by extension, folder and name. buildTree lays out the
 * directory tree with zero CRCs and consecutive data offsets, and computeCrcs then reads every
 * file once to find its CRC. writePackage patches those CRCs into the tree and streams header,
 * tree and data into a temporary file, checking each file's size and CRC again while feeding a
 * whole-file MD5. It then appends the MD5s and renames the temporary over the output; any throw
 * after the temporary exists closes and removes it.
 */
#include "vpk/VpkWriter.h"

#include "vpk/TwoThreads.h"
#include "vpk/VpkChecksum.h"
#include "vpk/VpkError.h"
#include "vpk/VpkFiles.h"
#include "vpk/VpkPath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace vpk {

namespace {

// crcField is the tree offset of the entry's zeroed CRC, so writePackage can patch it in place
// once computeCrcs has filled crc.
struct SourceFile {
    QString source; // absolute path on disk
    QString stored; // lower-case path inside the package
    QByteArray dir; // tree parts, " " for an empty one
    QByteArray name;
    QByteArray ext;
    qint64 size = 0;
    quint32 crc = 0;
    quint32 offset = 0;
    qint64 crcField = 0; // position of the CRC inside the tree
};

// An empty part would write a lone NUL, which the tree reads as the end of a list, so a single
// space stands in for it.
QByteArray blankIfEmpty(const QString &part)
{
    return part.isEmpty() ? QByteArray(" ") : part.toUtf8();
}

// Every number in header and tree is written little-endian, whatever the host's byte order.
void append32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void append16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// skipPath keeps the output package, when it lies inside the folder, out of its own contents.
std::vector<SourceFile> collectFiles(const QString &folder, const QString &skipPath)
{
    const QDir root(folder);
    std::vector<SourceFile> files;
    QHash<QString, QString> byStored; // lower-case path -> original relative path
    // Links are left out: a package never takes files from outside the folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString source = info.absoluteFilePath();
        if (source == skipPath)
            continue;
        const QString relative = root.relativeFilePath(source);
        SourceFile file;
        file.source = source;
        file.stored = relative.toLower();
        file.size = info.size();
        // A file of exactly 2 GiB is refused too, so every size fits the entry's 32-bit length
        // with room to spare.
        if (file.size >= MaxFileSize)
            throw VpkError(QStringLiteral("The file \"%1\" is 2 GiB or larger; a VPK package cannot hold it.")
                               .arg(shownPath(source)));
        const PathParts parts = splitEntryPath(file.stored);
        file.dir = blankIfEmpty(parts.dir);
        file.name = blankIfEmpty(parts.name);
        file.ext = blankIfEmpty(parts.ext);
        // Names the tree cannot give back unchanged (a trailing dot, a part that
        // is a single space, characters that are unsafe on extraction) are refused.
        const QString back =
            joinEntryPath(QString::fromUtf8(file.dir), QString::fromUtf8(file.name), QString::fromUtf8(file.ext));
        // The name must survive both safeEntryPath and a split-then-join round trip unchanged;
        // otherwise extraction would give back a different path than the one packed.
        if (safeEntryPath(file.stored) != file.stored || back != file.stored)
            throw VpkError(QStringLiteral("The file name \"%1\" cannot be stored in a VPK package.").arg(relative));
        // Paths are lower-cased before this lookup, so "A.res" and "a.res" collide here and the
        // message names both original spellings.
        const auto clash = byStored.constFind(file.stored);
        if (clash != byStored.constEnd())
            throw VpkError(QStringLiteral("The files \"%1\" and \"%2\" differ only in upper and lower case; "
                                          "a VPK package stores names in lower case and cannot hold both.")
                               .arg(clash.value(), relative));
        byStored.insert(file.stored, relative);
        files.push_back(std::move(file));
    }
    // buildTree opens one block per run of equal extension, then of equal folder, so this order is
    // required. For example, "txt" sorts before "vtf" byte-wise, so all txt files come first,
    // grouped by folder.
    std::sort(files.begin(), files.end(), [](const SourceFile &a, const SourceFile &b) {
        return std::tie(a.ext, a.dir, a.name) < std::tie(b.ext, b.dir, b.name);
    });
    return files;
}

// Builds the directory tree (CRCs still zero) and gives every file its offset.
QByteArray buildTree(std::vector<SourceFile> &files)
{
    QByteArray tree;
    // Offsets are consecutive in sorted order: sizes 10, 5 and 7 give offsets 0, 10 and 15. The
    // quint32 cannot wrap, since writePackage refuses totals above 0xFFFFFFFF before calling this.
    quint32 offset = 0;
    size_t i = 0;
    while (i < files.size()) {
        const QByteArray &ext = files[i].ext;
        tree.append(ext).append('\0');
        while (i < files.size() && files[i].ext == ext) {
            const QByteArray &dir = files[i].dir;
            tree.append(dir).append('\0');
            while (i < files.size() && files[i].ext == ext && files[i].dir == dir) {
                SourceFile &file = files[i];
                tree.append(file.name).append('\0');
                // Taken before append32 so it points at the CRC's first byte.
                file.crcField = tree.size();
                file.offset = offset;
                append32(tree, 0); // CRC, filled in later
                append16(tree, 0); // preload bytes
                append16(tree, EmbeddedArchive);
                append32(tree, offset);
                append32(tree, quint32(file.size));
                append16(tree, EntryTerminator);
                offset += quint32(file.size);
                ++i;
            }
            tree.append('\0'); // end of this folder's files
        }
        tree.append('\0'); // end of this extension's folders
    }
    tree.append('\0'); // end of the tree
    return tree;
}

QFile *openSource(QFile &file)
{
    // Unbuffered makes reads go straight into the caller's chunk buffers.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw VpkError(
            QStringLiteral("Cannot read the file \"%1\": %2.").arg(shownPath(file.fileName()), file.errorString()));
    return &file;
}

[[noreturn]] void changedWhilePacking(const SourceFile &file)
{
    throw VpkError(QStringLiteral("The file \"%1\" changed while it was being packed.").arg(shownPath(file.source)));
}

// First pass: the CRC of every file, on two threads, since the tree that holds
// the CRCs comes before the data in the package.
void computeCrcs(std::vector<SourceFile> &files, qint64 total, const ProgressFn &progress)
{
    // Runs once per file with a buffer of ChunkSize made by the factory passed below; a byte count
    // other than the size collectFiles saw means the file changed since it was listed.
    auto crcOf = [&files](std::vector<char> &buffer, size_t i) {
        SourceFile &file = files[i];
        QFile source(file.source);
        openSource(source);
        // Starts from the value crc32Update gives for no data, the same start the copy pass uses,
        // so the two CRCs are comparable.
        quint32 crc = crc32Update(0, nullptr, 0);
        qint64 read = 0;
        for (;;) {
            const qint64 got = source.read(buffer.data(), ChunkSize);
            if (got < 0)
                throw VpkError(QStringLiteral("Cannot read the file \"%1\": %2.")
                                   .arg(shownPath(file.source), source.errorString()));
            if (got == 0)
                break;
            crc = crc32Update(crc, buffer.data(), got);
            read += got;
        }
        if (read != file.size)
            changedWhilePacking(file);
        file.crc = crc;
    };
    // One progress call per file; this pass is the first half of the work.
    qint64 done = 0;
    // The CRC pass reports against twice the total: with total 100, a 40-byte file finished first
    // gives progress(40, 200).
    auto reported = [&](size_t i) {
        done += files[i].size;
        if (progress)
            progress(done, 2 * total, files[i].stored);
    };
    forEachOnTwoThreads(
        files.size(), [] { return std::vector<char>(ChunkSize); }, crcOf, reported);
}

// Tries names ending ".kestrel-0.part" through ".kestrel-99.part"; NewOnly never opens an existing
// file. The loop moves to the next number only when the name is taken, including by a dangling
// link that exists() does not see, since any other failure would repeat.
QFile *createTemporary(QFile &file, const QString &outputPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.setFileName(outputPath + QStringLiteral(".kestrel-%1.part").arg(attempt));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return &file;
        if (!QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isSymLink())
            break;
    }
    throw VpkError(
        QStringLiteral("Cannot write the package \"%1\": %2.").arg(shownPath(outputPath), file.errorString()));
}

} // namespace

void writePackage(const QString &folder, const QString &outputPath, const ProgressFn &progress)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        throw VpkError(QStringLiteral("The folder \"%1\" does not exist.").arg(shownPath(folder)));
    // Made absolute so it compares equal to the absolute paths collectFiles sees when it is
    // skipped.
    const QString output = QFileInfo(outputPath).absoluteFilePath();
    if (QFileInfo(output).isDir())
        throw VpkError(QStringLiteral("Cannot write the package \"%1\": a folder of that name is in the way.")
                           .arg(shownPath(output)));

    std::vector<SourceFile> files = collectFiles(folderInfo.absoluteFilePath(), output);
    qint64 total = 0;
    for (const SourceFile &file : files)
        total += file.size;
    // The header's data-section size and every entry offset are 32-bit, so the files together must
    // fit in 0xFFFFFFFF bytes.
    if (total > qint64(0xFFFFFFFF))
        throw VpkError(QStringLiteral("The files in \"%1\" are together larger than 4 GiB, "
                                      "more than one VPK package can hold.")
                           .arg(shownPath(folder)));
    QByteArray tree = buildTree(files);
    computeCrcs(files, total, progress);
    for (const SourceFile &file : files)
        qToLittleEndian(file.crc, tree.data() + file.crcField);

    QFile out;
    createTemporary(out, output);
    const QString temporary = out.fileName();
    try {
        auto put = [&](const char *data, qint64 length) {
            if (!writeAll(out, data, length))
                throw VpkError(
                    QStringLiteral("Cannot write the package \"%1\": %2.").arg(shownPath(output), out.errorString()));
        };
        QByteArray header;
        append32(header, Signature);
        // Version 2 header: signature, version, tree size, data size, then the archive-MD5,
        // other-MD5 and signature section sizes. The 48 holds three 16-byte MD5s.
        append32(header, 2);
        append32(header, quint32(tree.size()));
        append32(header, quint32(total)); // file data section
        append32(header, 0);              // archive-MD5 section
        append32(header, 48);             // other-MD5 section
        append32(header, 0);              // signature section
        // Covers every byte written before the last MD5: header, tree, data and the first two
        // checksums.
        Md5Worker wholeFile;
        put(header.constData(), header.size());
        put(tree.constData(), tree.size());
        wholeFile.add(header.constData(), header.size());
        wholeFile.add(tree.constData(), tree.size());

        qint64 done = 0;
        for (const SourceFile &file : files) {
            QFile source(file.source);
            openSource(source);
            quint32 crc = crc32Update(0, nullptr, 0);
            qint64 left = file.size;
            while (left > 0) {
                // A chunk taken from the worker is always submitted back; on a short read it goes
                // back with length 0 before the throw.
                char *chunk = wholeFile.acquire();
                const qint64 want = std::min(Md5Worker::BufferSize, left);
                const qint64 got = source.read(chunk, want);
                if (got != want) {
                    wholeFile.submit(chunk, 0);
                    changedWhilePacking(file);
                }
                crc = crc32Update(crc, chunk, got);
                put(chunk, got);
                wholeFile.submit(chunk, got);
                left -= got;
            }
            // The CRC catches content changed since the first pass; a successful one-byte read
            // catches a file that grew.
            char probe;
            if (crc != file.crc || source.read(&probe, 1) != 0)
                changedWhilePacking(file);
            done += file.size;
            if (progress)
                progress(total + done, 2 * total, file.stored);
        }

        QByteArray checksums = QCryptographicHash::hash(tree, QCryptographicHash::Md5);
        // The archive-MD5 section is empty, so its checksum is the MD5 of no data.
        checksums += QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5);
        wholeFile.add(checksums.constData(), checksums.size());
        checksums += wholeFile.finish();
        put(checksums.constData(), checksums.size());
        // Errors that surface only on close are caught here, before the temporary can replace the
        // output.
        out.close();
        if (out.error() != QFileDevice::NoError)
            throw VpkError(
                QStringLiteral("Cannot write the package \"%1\": %2.").arg(shownPath(output), out.errorString()));

        std::error_code error;
        // Replaces any file already at output, so an old package stays intact until the new one is
        // complete.
        std::filesystem::rename(QFileInfo(temporary).filesystemFilePath(), QFileInfo(output).filesystemFilePath(),
                                error);
        if (error)
            throw VpkError(QStringLiteral("Cannot write the package \"%1\": %2.")
                               .arg(shownPath(output), QString::fromStdString(error.message())));
    } catch (...) {
        // Closing before removing lets the temporary be deleted on systems that refuse to remove
        // an open file.
        out.close();
        QFile::remove(temporary);
        throw;
    }
}

} // namespace vpk
