/*
 * Decodes text for display. The encoding comes from a UTF-8 or UTF-16 byte-order mark if there is
 * one. Without one, the shown part is used as UTF-8 if it is valid UTF-8, and as Latin-1
 * otherwise. The cut at maxBytes is moved back so it never splits a UTF-8 sequence or a UTF-16
 * surrogate pair. The mark is left out of the text, and the description says when only part of the
 * file is shown.
 */
#include "preview/TextDecode.h"

#include "preview/SizeText.h"

#include <QStringDecoder>

#include <algorithm>

namespace preview {

namespace {

// The length of bytes[0, length) without a UTF-8 sequence cut off at its end.
qsizetype wholeUtf8(const QByteArray &bytes, qsizetype length)
{
    // A sequence is at most 4 bytes: look back over at most 3 continuation bytes.
    qsizetype start = length;
    // Steps back from the cut to the nearest byte that is not a continuation byte (10xxxxxx),
    // looking at no more than four bytes.
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        const uchar c = uchar(bytes[start]);
        if ((c & 0xC0) != 0x80) {
            // An invalid lead byte counts as a one-byte sequence, so it is never cut away.
            const int needed = c < 0x80             ? 1
                               : (c & 0xE0) == 0xC0 ? 2
                               : (c & 0xF0) == 0xE0 ? 3
                               : (c & 0xF8) == 0xF0 ? 4
                                                    : 1;
            // If the bytes end in E2 82, the lead E2 needs 3 bytes but only 2 remain, so the cut
            // moves back to before E2.
            return start + needed <= length ? length : start;
        }
    }
    // When four continuation bytes in a row have no lead byte within reach, the length is kept
    // unchanged.
    return length;
}

} // namespace

DecodedText decodeText(const QByteArray &bytes, qint64 maxBytes)
{
    const qsizetype total = bytes.size();
    // A negative limit becomes 0, and a limit above the file size becomes the whole file.
    qsizetype length = qsizetype(std::clamp<qint64>(maxBytes, 0, total));
    const auto starts = [&](const char *bom, int n) { return total >= n && bytes.startsWith(QByteArray(bom, n)); };

    QStringConverter::Encoding encoding = QStringConverter::Latin1;
    QString encodingName = QStringLiteral("Latin-1");
    qsizetype bom = 0;
    if (starts("\xEF\xBB\xBF", 3)) {
        encoding = QStringConverter::Utf8;
        encodingName = QStringLiteral("UTF-8");
        bom = 3;
    } else if (starts("\xFF\xFE", 2)) {
        encoding = QStringConverter::Utf16LE;
        encodingName = QStringLiteral("UTF-16");
        bom = 2;
    } else if (starts("\xFE\xFF", 2)) {
        encoding = QStringConverter::Utf16BE;
        encodingName = QStringLiteral("UTF-16");
        bom = 2;
    } else {
        // Valid UTF-8 over the part shown (a sequence cut at its end aside).
        QStringDecoder probe(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // Only the shown part is probed, so bytes beyond the cut that are not valid UTF-8 do not
        // stop the file counting as UTF-8.
        const QString asUtf8 = probe.decode(QByteArrayView(bytes.constData(), wholeUtf8(bytes, length)));
        if (!probe.hasError()) {
            encoding = QStringConverter::Utf8;
            encodingName = QStringLiteral("UTF-8");
        }
    }

    // This keeps length at least as long as the byte-order mark, so a tiny limit never makes
    // length - bom negative.
    length = std::max(length, bom);
    if (encoding == QStringConverter::Utf8)
        length = std::max(bom, wholeUtf8(bytes, length));
    else if (encoding != QStringConverter::Latin1) {
        // Trims to whole UTF-16 units after the mark: with a 2-byte mark and length 7, this gives
        // 6.
        length -= (length - bom) % 2;
        // Keep a surrogate pair whole.
        if (length - bom >= 2) {
            const uchar high =
                encoding == QStringConverter::Utf16LE ? uchar(bytes[length - 1]) : uchar(bytes[length - 2]);
            // A high surrogate (D800–DBFF) has 110110 in the top six bits of its high byte, which
            // is the last byte of the unit in little-endian; dropping it avoids a lone half of a
            // pair.
            if ((high & 0xFC) == 0xD8)
                length -= 2;
        }
    }

    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    DecodedText result;
    result.text = decoder.decode(QByteArrayView(bytes.constData() + bom, length - bom));
    result.description = QStringLiteral("%1 text, %2").arg(sizeText(total), encodingName);
    // The note is added only when the cut, including any moving back for whole sequences,
    // shortened the text.
    if (length < total)
        result.description += QStringLiteral(", the first %1 shown").arg(sizeText(length));
    return result;
}

} // namespace preview
