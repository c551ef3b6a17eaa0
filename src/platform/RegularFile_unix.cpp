/*
 * Opens a file for reading only when it is a regular file. The path is checked with stat before
 * opening and the opened descriptor again with fstat, then the descriptor is handed to the QFile,
 * which closes it from then on. Each failure gives a message naming the file with native
 * separators.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

core::Status openRegularFile(QFile &file)
{
    const QString shown = QDir::toNativeSeparators(file.fileName());
    const QByteArray name = QFile::encodeName(file.fileName());
    const QString notRegular = QStringLiteral("\"%1\" is no regular file.").arg(shown);
    // Looked at before opening: opening a device can act on it.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return core::Status::failure(QStringLiteral("Cannot open \"%1\": %2").arg(shown, systemReason(errno)));
    if (!S_ISREG(st.st_mode))
        return core::Status::failure(notRegular);
    // Without O_NONBLOCK, a FIFO put there after the look would wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return core::Status::failure(QStringLiteral("Cannot open \"%1\": %2").arg(shown, systemReason(errno)));
    // This checks the file that was actually opened, since the path may have been swapped after
    // the first look.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return core::Status::failure(notRegular);
    }
    // Until the QFile takes the descriptor, it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return core::Status::failure(QStringLiteral("Cannot open \"%1\": %2").arg(shown, file.errorString()));
    }
    return core::Status::success();
}

} // namespace platform
