#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

QString openRegularFile(QFile &file)
{
    // Pipes and devices have no entries in a folder here; the look refuses
    // anything else that is no plain file.
    const QString shown = QDir::toNativeSeparators(file.fileName());
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return QStringLiteral("\"%1\" does not exist.").arg(shown);
    if (!info.isFile())
        return QStringLiteral("\"%1\" is no regular file.").arg(shown);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open \"%1\": %2").arg(shown, file.errorString());
    return {};
}

} // namespace platform
