/*
 * Reads and writes line-based text files in UTF-8, UTF-8 with a byte order mark, UTF-16 of either
 * byte order, or Windows-1252 (named Ansi). Decoding picks the encoding from a byte order mark,
 * else from whether the bytes are valid UTF-8, and falls back to Windows-1252, which accepts any
 * bytes. Lines split on CR, LF or CRLF and are written back with CRLF. Reads are capped in size,
 * and writes either go through QSaveFile with a sync or are written beside the target and renamed
 * over it.
 */
#include "core/TextFile.h"

#include "core/CheckedWrite.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <filesystem>
#include <system_error>

namespace core {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// One byte gives one QChar, so the result is exactly as long as the input; a byte from 0x80 to
// 0x9F takes table entry b - 0x80 (0x85 takes entry 5).
QString decodeCp1252(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

// Characters with no Windows-1252 byte, including every surrogate half, become '?', so such text
// does not survive a round trip; a code unit in 0x80..0x9F is kept only when the table holds it.
QByteArray encodeCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

// True for an empty string.
bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

// CRLF counts as one break, and a final break adds no empty line: "a\r\nb\n" gives ["a", "b"],
// "a\n\nb" gives ["a", "", "b"], and an empty text gives an empty list.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// A byte order mark is stripped before decoding. Stateless decoding reports a sequence cut off at
// the end as an error instead of holding it back, so such bytes fall to Windows-1252. Valid UTF-8
// that is plain ASCII is marked Ansi, and empty input ends up Ansi with no lines.
TextDocument decodeTextDocument(const QByteArray &bytes)
{
    TextDocument doc;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.encoding = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        doc.encoding = TextEncoding::Utf16LE;
        auto dec = QStringDecoder(QStringConverter::Utf16LE);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        doc.encoding = TextEncoding::Utf16BE;
        auto dec = QStringDecoder(QStringConverter::Utf16BE);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else {
        auto dec = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString utf8 = dec.decode(bytes);
        if (!dec.hasError()) {
            doc.encoding = isAscii(utf8) ? TextEncoding::Ansi : TextEncoding::Utf8;
            text = std::move(utf8);
        } else {
            doc.encoding = TextEncoding::Ansi;
            text = decodeCp1252(bytes);
        }
    }
    doc.lines = splitLines(text);
    return doc;
}

// Adds the byte order mark that decodeTextDocument strips, so a document written in the encoding
// it was read with keeps its first bytes.
QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return encodeCp1252(text);
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE: {
        auto enc = QStringEncoder(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc.encode(text));
    }
    case TextEncoding::Utf16BE: {
        auto enc = QStringEncoder(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(enc.encode(text));
    }
    }
    return {};
}

namespace {

// Divides by 2^20 and keeps one decimal: 1572864 bytes give "1.5 MB".
QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

// A file of exactly maxBytes is accepted; one byte more throws before anything is read.
TextDocument readTextDocument(const QString &path, qint64 maxBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KestrelError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    if (f.size() > maxBytes)
        throw KestrelError(QStringLiteral("The file \"%1\" is too large to read (%2; at most %3).")
                               .arg(path, megabytes(f.size()), megabytes(maxBytes)));
    return decodeTextDocument(f.read(maxBytes + 1));
}

QStringList readTextLines(const QString &path, qint64 maxBytes)
{
    return readTextDocument(path, maxBytes).lines;
}

// Never throws for size: it decodes only the first maxBytes, so the last line may be cut short,
// and truncated reports whether the file was larger.
QStringList readTextLinesHead(const QString &path, qint64 maxBytes, bool *truncated)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KestrelError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    if (truncated)
        *truncated = f.size() > maxBytes;
    return decodeTextDocument(f.read(maxBytes)).lines;
}

// The result may be maxChars + 1 long with the ellipsis. A cut after a high surrogate steps back
// one so that no pair is split: for "ab😀x" and 3, index 2 is a high surrogate, so the cut is 2 and
// the result is "ab…".
QString cappedForDisplay(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

namespace {

// Every line, the last one too, ends in CRLF; an empty list gives an empty text.
QString linesText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

[[noreturn]] void cannotCreate(const QString &path, const QString &reason)
{
    throw KestrelError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

// QSaveFile writes a temporary file and commit() renames it over path, so any failure up to the
// commit leaves the old file as it was.
void writeTextLines(const QString &path, const QStringList &lines, TextEncoding encoding)
{
    QSaveFile f(path);
    // Unbuffered, so that each write meets the disk's answer at once.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        cannotCreate(path, f.errorString());
    Status written = writeAll(f, encodeText(linesText(lines), encoding));
    if (written)
        written = syncToDisk(f); // QSaveFile syncs too, but ignores a failure
    if (!written) {
        // The old file stays; the temporary one goes with f.
        f.cancelWriting();
        cannotCreate(path, written.why());
    }
    if (!f.commit())
        cannotCreate(path, f.errorString());
}

// One non-ASCII character anywhere makes the whole file UTF-8 with a byte order mark; otherwise
// Ansi bytes are the same as ASCII.
TextEncoding kestrelEncodingFor(const QStringList &lines)
{
    for (const QString &line : lines)
        if (!isAscii(line))
            return TextEncoding::Utf8Bom;
    return TextEncoding::Ansi;
}

void writeKestrelTextFile(const QString &path, const QStringList &lines, Durability durability)
{
    if (durability == Durability::Durable) {
        writeTextLines(path, lines, kestrelEncodingFor(lines));
        return;
    }
    // Written beside the target and renamed over it, without a flush: a crash
    // leaves the old file, no file, or an empty one, which readers rebuild.
    const QString temporary = path + QStringLiteral(".kestrel-tmp");
    QFile f(temporary);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        cannotCreate(path, f.errorString());
    const Status written = writeAll(f, encodeText(linesText(lines), kestrelEncodingFor(lines)));
    // Checked after close, so a failure reported while closing counts even when every write
    // succeeded.
    f.close();
    QString why = written.why();
    if (written && f.error() != QFileDevice::NoError)
        why = f.errorString();
    std::error_code renamed;
    // The rename happens only when nothing failed so far; on any failure the temporary file is
    // removed before the throw.
    if (why.isEmpty())
        std::filesystem::rename(nativePath(temporary), nativePath(path), renamed); // replaces an empty leftover
    if (renamed)
        why = QString::fromLocal8Bit(renamed.message().c_str());
    if (!why.isEmpty()) {
        QFile::remove(temporary);
        cannotCreate(path, why);
    }
}

// Splits at the first '=' only, so "a=b=c" gives key "a" and value "b=c"; a line without '=' gives
// the default KeyValue.
KeyValue splitKeyValue(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    return {line.left(eq), line.mid(eq + 1)};
}

} // namespace core
