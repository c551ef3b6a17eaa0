#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace vpk {

// Called once per file while packing or unpacking: bytes done so far, bytes in
// all, and the file (package path) being worked on.
using ProgressFn = std::function<void(qint64 done, qint64 total, const QString &currentFile)>;

constexpr quint32 Signature = 0x55AA1234;
constexpr quint16 EmbeddedArchive = 0x7FFF; // archive index: data lies in the directory file
constexpr quint16 EntryTerminator = 0xFFFF;
constexpr int HeaderSizeV1 = 12;
constexpr int HeaderSizeV2 = 28;
constexpr int EntryFixedSize = 18;              // CRC, preload size, archive index, offset, length, terminator
constexpr qint64 MaxFileSize = qint64(1) << 31; // larger files are refused (2 GiB)

// One file inside a package.
struct Entry {
    QString path;            // "materials/x/y.vtf", "/"-separated, as stored in the tree
    quint32 crc = 0;         // CRC32 over preload bytes followed by the data
    quint16 preloadSize = 0; // bytes kept inside the tree, before the data
    quint16 archiveIndex = EmbeddedArchive;
    quint32 offset = 0;    // into the data section (embedded) or the archive file
    quint32 length = 0;    // bytes outside the tree
    qint64 preloadPos = 0; // position of the preload bytes in the directory file

    qint64 size() const { return qint64(preloadSize) + length; }
};

} // namespace vpk
