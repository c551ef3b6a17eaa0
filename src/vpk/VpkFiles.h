#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// The few file operations the VPK library needs, so that it stands on QtCore
// alone.
namespace vpk {

// Writes all of data, however the device splits it; false on the first
// failed write (the reason is in file.errorString()).
bool writeAll(QFileDevice &file, const char *data, qint64 length);

// Removes a folder and everything below it. Links are removed, never
// followed; read-only files and folders inside are made writable first.
// True when nothing is left (an empty path or a missing folder included).
bool removeTree(const QString &path);

} // namespace vpk
