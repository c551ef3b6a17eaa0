#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// Text files as Kestrel reads and writes them: byte-order mark detection on
// read (UTF-8, UTF-16 LE/BE; without one UTF-8 when valid, else Windows-1252),
// any line break on read, CR LF after every line on write.
enum class TextEncoding {
    Ansi, // no BOM, Windows-1252
    Utf8, // no BOM, valid UTF-8
    Utf8Bom,
    Utf16LE, // with BOM
    Utf16BE, // with BOM
};

struct TextDocument {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
};

// Decoding and encoding of whole buffers.
TextDocument decodeTextDocument(const QByteArray &bytes);
QByteArray encodeText(const QString &text, TextEncoding encoding);

// Splits text at CR LF, LF or CR. A final line break does not start a new line.
QStringList splitLines(const QString &text);

// Text files Kestrel reads are bounded: a file larger than maxBytes is
// refused with a clear error instead of being parsed and shown (a mod-info
// file, a readme or a settings file can arrive inside any archive).
constexpr qint64 kTextFileLimit = 4 << 20;
// Reads a text file; throws KestrelError when it cannot be opened or is
// larger than maxBytes.
TextDocument readTextDocument(const QString &path, qint64 maxBytes = kTextFileLimit);
QStringList readTextLines(const QString &path, qint64 maxBytes = kTextFileLimit);
// The first maxBytes of a text file (all of it when smaller); truncated tells
// whether anything was left out.
QStringList readTextLinesHead(const QString &path, qint64 maxBytes, bool *truncated = nullptr);

// A text as shown in a widget: at most maxChars characters, an ellipsis
// marking the cut. Text layout of huge strings is slow and can crash.
QString cappedForDisplay(const QString &text, qsizetype maxChars);

// Writes every line followed by CR LF in the given encoding, replacing the file
// whole (through a temporary file, so a failed write leaves the old file).
// Throws KestrelError naming the path and the system's reason when any write,
// the flush or the replacement fails; the old file is then kept as it was.
void writeTextLines(const QString &path, const QStringList &lines, TextEncoding encoding);

// Kestrel's own files (settings, mod-info, patch): plain bytes when every line
// is ASCII, UTF-8 with a BOM when any other character occurs, so nothing is lost.
// Durable: flushed to disk before it replaces the old file. Rebuildable
// files (default mod-info files) skip the flush: after a crash they are
// simply written again.
enum class Durability { Durable, Rebuildable };
void writeKestrelTextFile(const QString &path, const QStringList &lines, Durability durability = Durability::Durable);
TextEncoding kestrelEncodingFor(const QStringList &lines);

// A line's key is the text before its first "=", its value everything after.
// A line without "=" has an empty key and value.
struct KeyValue {
    QString key;
    QString value;
};
KeyValue splitKeyValue(const QString &line);

} // namespace core
