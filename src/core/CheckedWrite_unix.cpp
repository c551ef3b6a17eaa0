#include "core/CheckedWrite.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace core {

QString syncToDisk(QFileDevice &file)
{
    if (!file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace core
