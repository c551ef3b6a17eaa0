/*
 * Formats names and paths for messages and applies file-name rules meant to hold on every
 * platform. fileNameProblem reports the first rule a name breaks. safeFileName rewrites a text so
 * that it keeps the same rules, using cutToUtf8Bytes for the byte limit.
 */
#include "core/FileNames.h"

#include <QDir>
#include <QRegularExpression>

namespace core {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

namespace {

// Characters Windows refuses in names, control characters included.
bool isRefusedChar(QChar c)
{
    // Codes below 0x20 and 0x7f are control characters; the listed characters include both path
    // separators.
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"/\\|?*").contains(c);
}

// Windows device names, with or without an extension: "con.txt" reaches the device.
bool isDeviceName(const QString &name)
{
    // Matches "nul", "COM1" and "com1.txt", but not "console" or "COM10".
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

bool endsInDotOrSpace(const QString &name)
{
    return !name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace());
}

} // namespace

QString fileNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("is empty");
    // The tests run in this order, so the first problem found is the one reported.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("names a folder itself");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("holds a control character");
        if (isRefusedChar(c))
            return QStringLiteral("holds \"%1\", which file names cannot hold").arg(c);
    }
    if (endsInDotOrSpace(name))
        return QStringLiteral("ends in a dot or space, which Windows drops");
    if (isDeviceName(name))
        return QStringLiteral("is a Windows device name");
    return {};
}

QString cutToUtf8Bytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        // The width is the code point's UTF-8 length: "é" (U+00E9) takes 2 bytes, and U+1F600
        // takes 4 bytes and two UTF-16 units; the loop stops before the first character that would
        // overflow.
        const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += c >= 0x10000 ? 2 : 1;
    }
    return text.left(i);
}

QString safeFileName(const QString &text, int maxBytes, const QString &fallback, bool *deviceName)
{
    if (deviceName)
        *deviceName = false;
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (isRefusedChar(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    // The text is trimmed before the cut, but the cut can end on a space or dot, which the loop
    // below removes.
    name = cutToUtf8Bytes(name.trimmed(), maxBytes);
    // Windows drops trailing dots and spaces; a name of dots only is "." or "..".
    while (endsInDotOrSpace(name))
        name.chop(1);
    // A text made only of dots and spaces, or an empty one, ends here as fallback.
    if (name.isEmpty())
        return fallback;
    // Example: "CON.txt" becomes "_CON.txt", which the device pattern no longer matches.
    if (isDeviceName(name)) {
        name.prepend(QLatin1Char('_'));
        if (deviceName)
            *deviceName = true;
    }
    return name;
}

} // namespace core
