#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

core::Status openRegularFile(QFile &file)
{
    // Pipes and devices have no entries in a folder here; the look refuses
    // anything else that is no plain file.
    const QString shown = QDir::toNativeSeparators(file.fileName());
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return core::Status::failure(QStringLiteral("\"%1\" does not exist.").arg(shown));
    if (!info.isFile())
        return core::Status::failure(QStringLiteral("\"%1\" is no regular file.").arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        return core::Status::failure(QStringLiteral("Cannot open \"%1\": %2").arg(shown, file.errorString()));
    return core::Status::success();
}

} // namespace platform
