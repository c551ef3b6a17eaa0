#pragma once

#include "core/Status.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

namespace core {

// Writes whose every step is checked, so that a file written only in part
// (a full disk, a lost drive) is never taken for a whole one.

// Writes all of bytes to an open file and flushes Qt's buffer. A short write
// is tried again for the rest, so that the system gives its reason ("No space
// left on device"). A failure gives the reason.
Status writeAll(QFileDevice &file, QByteArrayView bytes);

// Puts an open file's data on the disk (fsync; FlushFileBuffers on Windows).
// A failure gives the system's reason.
Status syncToDisk(QFileDevice &file);

} // namespace core
