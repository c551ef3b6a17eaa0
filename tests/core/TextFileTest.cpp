/*
 * Checks the text-file layer: decodeTextDocument turns bytes into lines and a detected encoding,
 * encodeText makes bytes in a chosen encoding, splitLines breaks text at each kind of line break,
 * and writeKestrelTextFile writes files that readTextLines reads back. Decoding is tested first as
 * a round trip through encodeText for every TextEncoding, then against hand-made bytes that other
 * programs would write. The writer tests run in a TempGame folder and compare the exact bytes on
 * disk.
 */
#include "TempGame.h"

#include "core/TextFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace core;

namespace {

// Builds UTF-16 bytes by hand, one code unit per QChar, so the decoder meets bytes that encodeText
// did not make; for é (unit 0x00E9) little-endian gives E9 00 and big-endian 00 E9.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{1, hi} + QByteArray{1, lo} : QByteArray{1, lo} + QByteArray{1, hi};
    }
    return out;
}

} // namespace

TEST(TextFile, DecodesEveryEncodingAndLineBreak)
{
    // The text mixes CRLF, LF and a lone CR and ends without a break, so every encoding must give
    // four lines; é forces a non-ASCII byte in each encoding.
    const QString text = QStringLiteral("a=1\r\nb=é\nc=3\rd");
    for (TextEncoding enc : {TextEncoding::Utf8Bom, TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Ansi,
                             TextEncoding::Utf8}) {
        const TextDocument doc = decodeTextDocument(encodeText(text, enc));
        EXPECT_EQ(doc.lines, QStringList({"a=1", QStringLiteral("b=é"), "c=3", "d"}));
        // The detected encoding must equal the one used, so valid UTF-8 without a BOM must come
        // back as Utf8 and not as Ansi.
        EXPECT_EQ(doc.encoding, enc);
    }
    // Windows-1252 bytes that are not valid UTF-8.
    EXPECT_EQ(decodeTextDocument("\x80\x93x\x94").lines, QStringList({QStringLiteral("€“x”")}));
}

// Bytes as other programs write them, not as Kestrel's own encoder does: the
// byte-order mark decides, and without one invalid UTF-8 falls back to
// Windows-1252 (where 0x80..0x9F are not Latin-1).
TEST(TextFile, ByteOrderMarkOrFallbackDecidesTheEncoding)
{
    const QString word = QStringLiteral("é€");
    struct Case {
        const char *name;
        QByteArray bytes;
        TextEncoding encoding;
        QStringList lines;
    };
    // A trailing byte that starts a UTF-8 sequence with nothing after it makes the whole input
    // invalid UTF-8, so the fallback reads that byte as a character of its own; a BOM with nothing
    // after it gives no lines but keeps its encoding.
    const Case cases[] = {
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + word.toUtf8() + "\r\nx", TextEncoding::Utf8Bom, {word, "x"}},
        {"UTF-16 LE", QByteArray("\xFF\xFE") + utf16(word + "\r\nx", false), TextEncoding::Utf16LE, {word, "x"}},
        {"UTF-16 BE", QByteArray("\xFE\xFF") + utf16(word + "\nx", true), TextEncoding::Utf16BE, {word, "x"}},
        {"UTF-8 without BOM", word.toUtf8() + "\rx", TextEncoding::Utf8, {word, "x"}},
        {"Windows-1252", QByteArray("\xE9\x80\r\nx"), TextEncoding::Ansi, {word, "x"}},
        {"a lone UTF-8 lead byte", QByteArray("a\xC3"), TextEncoding::Ansi, {QStringLiteral("aÃ")}},
        {"a BOM only", QByteArray("\xEF\xBB\xBF"), TextEncoding::Utf8Bom, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextDocument doc = decodeTextDocument(c.bytes);
        EXPECT_EQ(doc.encoding, c.encoding);
        EXPECT_EQ(doc.lines, c.lines);
    }
}

TEST(TextFile, SplitsAtCrLfAndCrAndLf)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // A break ends a line rather than separating two, so empty text gives no lines and a final
    // break adds none; CR LF counts once, but LF followed by CR LF is two breaks with an empty
    // line between them.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},       {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},         {"a\r\n", {"a"}}, // a final break starts no line
        {"a\n\nb", {"a", "", "b"}},                     // an empty line between two breaks is kept
        {"a\n\r\nb", {"a", "", "b"}}, {"a\r\rb", {"a", "", "b"}},
        {"\r\na", {"", "a"}},         {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(splitLines(c.text), c.lines);
    }
}

TEST(TextFile, KestrelFilesArePlainWhenAsciiAndUtf8WithBomOtherwise)
{
    struct Case {
        const char *name;
        QStringList lines;
        QByteArray bytes;
    };
    // Every line, the last included, ends with CRLF; a BOM is written only when some line holds a
    // non-ASCII character, and no lines give a file of zero bytes.
    const Case cases[] = {
        {"ASCII", {"Title=Mod", "", "Author=me"}, "Title=Mod\r\n\r\nAuthor=me\r\n"},
        // A character Windows-1252 could hold still goes out as UTF-8.
        {"Latin", {QStringLiteral("Title=Café")}, "\xEF\xBB\xBFTitle=Caf\xC3\xA9\r\n"},
        {"beyond Windows-1252",
         {"a", QStringLiteral("✓")},
         "\xEF\xBB\xBF"
         "a\r\n\xE2\x9C\x93\r\n"},
        {"no lines", {}, ""},
    };
    // One TempGame serves every case, so each write also replaces the file left by the case before
    // it.
    TempGame game;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = game.path(QStringLiteral("out.txt"));
        writeKestrelTextFile(path, c.lines);
        EXPECT_EQ(game.read(QStringLiteral("out.txt")), c.bytes);
        // What Kestrel writes it reads back unchanged.
        EXPECT_EQ(readTextLines(path), c.lines);
    }
}

TEST(TextFile, WritingReplacesALongerFileWhole)
{
    TempGame game;
    // A file of 1000 bytes is overwritten with one line; only its three new bytes may remain, so
    // nothing of the old tail survives.
    game.write(QStringLiteral("out.txt"), QByteArray(1000, 'x'));
    writeKestrelTextFile(game.path(QStringLiteral("out.txt")), {"a"});
    EXPECT_EQ(game.read(QStringLiteral("out.txt")), QByteArray("a\r\n"));
}
