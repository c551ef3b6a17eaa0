#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// The few file operations the VPK library needs, so that it stands on QtCore
// alone.
namespace vpk {

// Files are read and written in blocks of this size.
constexpr qint64 ChunkSize = 1024 * 1024;

// A path as messages name it: with the system's own separators.
QString shownPath(const QString &path);

// Writes all of data, going on after a short write, so that a failure leaves
// the system's reason in file.errorString() ("No space left on device")
// rather than Qt's "Unknown error" of a partial write. The ZIP export writes
// through it too.
bool writeAll(QFileDevice &file, const char *data, qint64 length);

// Removes a folder and everything below it. Links are removed, never
// followed; read-only files and folders inside are made writable first.
// True when nothing is left (an empty path or a missing folder included).
bool removeTree(const QString &path);

} // namespace vpk
