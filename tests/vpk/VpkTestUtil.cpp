/*
 * Helpers for package tests: Bytes appends little-endian fields, zero-terminated strings and
 * 18-byte tree entries to data, each returning itself so calls chain; crcOf and md5Of give fixture
 * checksums; Scratch handles files by paths relative to its temporary folder.
 */
#include "VpkTestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

Bytes &Bytes::u32(quint32 value)
{
    char b[4];
    // Low byte first on any host, so 1 becomes 01 00 00 00.
    qToLittleEndian(value, b);
    data.append(b, 4);
    return *this;
}

Bytes &Bytes::u16(quint16 value)
{
    char b[2];
    qToLittleEndian(value, b);
    data.append(b, 2);
    return *this;
}

Bytes &Bytes::str(const QByteArray &text)
{
    // str("") therefore writes a single zero byte.
    data.append(text).append('\0');
    return *this;
}

Bytes &Bytes::raw(const QByteArray &bytes)
{
    data.append(bytes);
    return *this;
}

Bytes &Bytes::entry(quint32 crc, quint16 preload, quint16 archive, quint32 offset, quint32 length, quint16 terminator)
{
    return u32(crc).u16(preload).u16(archive).u32(offset).u32(length).u16(terminator);
}

quint32 crcOf(const QByteArray &bytes)
{
    // Seed 0 starts a fresh CRC-32.
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

QByteArray md5Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QString Scratch::write(const QString &rel, const QByteArray &bytes) const
{
    const QString full = path(rel);
    // Parent folders are created first so nested relative paths can be written.
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(full));
    file.write(bytes);
    return full;
}

QByteArray Scratch::read(const QString &rel) const
{
    QFile file(path(rel));
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool Scratch::exists(const QString &rel) const
{
    return QFileInfo::exists(path(rel));
}
