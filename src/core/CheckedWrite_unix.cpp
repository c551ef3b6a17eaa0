/*
 * Flushes Qt's buffer to the system first, then fsync puts the data on the disk; each failure
 * carries the system's reason.
 */
#include "core/CheckedWrite.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace core {

Status syncToDisk(QFileDevice &file)
{
    if (!file.flush())
        return Status::failure(file.errorString());
    if (::fsync(file.handle()) != 0)
        return Status::failure(QString::fromLocal8Bit(std::strerror(errno)));
    return Status::success();
}

} // namespace core
