#include "core/CheckedWrite.h"

#include <cerrno>
#include <cstring>

#include <io.h>

namespace core {

QString syncToDisk(QFileDevice &file)
{
    if (!file.flush())
        return file.errorString();
    // _commit asks the system to flush the file's buffers (FlushFileBuffers).
    if (::_commit(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace core
