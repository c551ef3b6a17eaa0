#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace preview {

struct DecodedText {
    QString text;
    QString description; // "12 KB text, UTF-8" and, when cut, how much is shown
};

// The text of a file as the game reads it: UTF-16 (either byte order) or
// UTF-8 when a byte-order mark says so, UTF-8 when the bytes are valid UTF-8,
// else Latin-1. At most maxBytes of the file are decoded, cut at a character
// boundary.
DecodedText decodeText(const QByteArray &bytes, qint64 maxBytes);

} // namespace preview
