#pragma once

#include "QtPrinters.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// Little-endian byte builder for hand-made package fixtures.
struct Bytes {
    QByteArray data;

    Bytes &u32(quint32 value);
    Bytes &u16(quint16 value);
    Bytes &str(const QByteArray &text); // text followed by its terminating zero
    Bytes &raw(const QByteArray &bytes);
    // One tree entry after its name: CRC, preload size, archive index, offset,
    // length, terminator 0xFFFF (18 bytes).
    Bytes &entry(quint32 crc, quint16 preload, quint16 archive, quint32 offset, quint32 length,
                 quint16 terminator = 0xFFFF);
};

quint32 crcOf(const QByteArray &bytes);
QByteArray md5Of(const QByteArray &bytes);

// A temporary folder with file helpers; paths relative to its root.
class Scratch {
public:
    QString root() const { return m_dir.path(); }
    QString path(const QString &rel) const { return m_dir.filePath(rel); }
    QString write(const QString &rel, const QByteArray &bytes) const;
    QByteArray read(const QString &rel) const;
    bool exists(const QString &rel) const;

private:
    QTemporaryDir m_dir;
};
