#include "core/CheckedWrite.h"

#include <cerrno>
#include <cstring>

#include <io.h>

namespace core {

Status syncToDisk(QFileDevice &file)
{
    if (!file.flush())
        return Status::failure(file.errorString());
    // _commit asks the system to flush the file's buffers (FlushFileBuffers).
    if (::_commit(file.handle()) != 0)
        return Status::failure(QString::fromLocal8Bit(std::strerror(errno)));
    return Status::success();
}

} // namespace core
