/*
 * Converts between package entry paths and the three parts the tree stores, and checks a stored
 * path before it may name a file on disk. The reader passes every joined tree path through
 * safeEntryPath, so a path it rejects makes the whole package unreadable.
 */
#include "vpk/VpkPath.h"

#include <QStringList>

namespace vpk {

namespace {

// Windows device names: a file called "con.txt" or "nul" would reach the device.
bool isDeviceName(const QString &part)
{
    // Only the text before the first dot counts, trimmed and lowercased, so "NUL.txt",
    // "con.tar.gz" and "aux " all match.
    const QString base = part.section(QLatin1Char('.'), 0, 0).trimmed().toLower();
    static const QStringList fixed{"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (fixed.contains(base))
        return true;
    // Matches "com1" to "com9" and "lpt1" to "lpt9"; "com0" and "com10" pass.
    return base.size() == 4 && (base.startsWith(QLatin1String("com")) || base.startsWith(QLatin1String("lpt"))) &&
           base[3] >= QLatin1Char('1') && base[3] <= QLatin1Char('9');
}

} // namespace

QString safeEntryPath(const QString &storedPath)
{
    QString path = storedPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes are turned into slashes first, so "\x" and "/x" are both refused as absolute.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return {};
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // The empty-part test also refuses "a//b" and a trailing slash.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || isDeviceName(part))
            return {};
        for (QChar c : part) {
            // ":" would name a drive or a Windows alternate data stream.
            if (c.unicode() < 0x20 || c == QLatin1Char(':') || c.unicode() == 0x7F)
                return {};
        }
    }
    return path;
}

PathParts splitEntryPath(const QString &path)
{
    PathParts parts;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString file = slash < 0 ? path : path.mid(slash + 1);
    if (slash >= 0)
        parts.dir = path.left(slash);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        parts.name = file;
    } else {
        parts.name = file.left(dot);
        parts.ext = file.mid(dot + 1);
    }
    return parts;
}

QString joinEntryPath(const QString &dir, const QString &name, const QString &ext)
{
    const QLatin1String blank(" ");
    // Examples: ("materials", "x", "vmt") gives "materials/x.vmt"; (" ", "readme", " ") gives
    // "readme"; (" ", " ", "cfg") gives ".cfg".
    QString path = name == blank ? QString() : name;
    if (ext != blank)
        path += QLatin1Char('.') + ext;
    if (dir != blank) {
        QString d = dir;
        // Trailing slashes are dropped from the folder, so "dir/" and "dir" give the same path; a
        // folder made only of slashes adds nothing.
        while (d.endsWith(QLatin1Char('/')))
            d.chop(1);
        if (!d.isEmpty())
            path = d + QLatin1Char('/') + path;
    }
    return path;
}

} // namespace vpk
