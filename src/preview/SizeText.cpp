/*
 * Formats a byte count for the user in 1024-based units. Whole bytes are shown below 1 KB and
 * rounded kilobytes below 1 MB; larger sizes are shown as MB or GB.
 */
#include "preview/SizeText.h"

namespace preview {

QString sizeText(qint64 bytes)
{
    constexpr qint64 Kb = 1024;
    constexpr qint64 Mb = Kb * 1024;
    constexpr qint64 Gb = Mb * 1024;
    if (bytes < Kb)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < Mb)
        return QStringLiteral("%1 KB").arg((bytes + Kb / 2) / Kb);
    // One decimal below 10, none above: "3.4 MB", "64 MB".
    const auto scaled = [&](qint64 unit, const char *name) {
        const double value = double(bytes) / double(unit);
        // 9.95 is the cut because such values would print as "10.0"; from there no decimal is
        // shown, e.g. 9.96 gives "10".
        return QStringLiteral("%1 %2").arg(value, 0, 'f', value < 9.95 ? 1 : 0).arg(QLatin1String(name));
    };
    if (bytes < Gb)
        return scaled(Mb, "MB");
    return scaled(Gb, "GB");
}

} // namespace preview
