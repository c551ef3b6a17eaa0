/*
 * Mounts a tmpfs of a set size, with an optional inode count, on a temporary folder. This works
 * only as root. Tests can then use up its space, its inodes or its write access. fill,
 * takeAllInodes and makeReadOnly each return false without acting unless the mount succeeded. The
 * destructor detaches the mount lazily.
 */
#include "SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

SmallDisk::SmallDisk(qint64 bytes, qint64 inodes)
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("mounting a small file system needs root");
        return;
    }
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder for the mount point: ") + m_dir.errorString();
        return;
    }
    QByteArray options = "size=" + QByteArray::number(bytes);
    if (inodes > 0)
        options += ",nr_inodes=" + QByteArray::number(inodes);
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_whyNot =
            QStringLiteral("cannot mount a small file system here: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(path()).constData(), &fs) != 0)
        return -1;
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

bool SmallDisk::fill(qint64 leaveFree) const
{
    if (!m_mounted)
        return false;
    const int fd =
        ::open(QFile::encodeName(path(kFiller)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    // Page by page, so the last write ends where the space the test keeps begins.
    for (qint64 free = freeBytes(); free > leaveFree; free = freeBytes()) {
        // Each write is a page or just the gap left, and tmpfs charges whole pages. With 12288
        // bytes free and leaveFree 1000, it writes 4096, then 4096, then 3096, which takes the
        // last page and leaves 0.
        const qint64 size = qMin<qint64>(block.size(), free - leaveFree);
        // A failed or empty write ends the loop, and the result then comes from the free space
        // measured afterwards.
        if (::write(fd, block.constData(), static_cast<size_t>(size)) <= 0)
            break;
    }
    ::close(fd);
    return freeBytes() <= leaveFree;
}

bool SmallDisk::takeAllInodes() const
{
    if (!m_mounted)
        return false;
    for (int n = 1;; ++n) {
        const QByteArray name = QFile::encodeName(path(QStringLiteral("%1-%2").arg(QLatin1String(kFiller)).arg(n)));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // The loop ends only at a failed open, and only running out of room (ENOSPC) counts as
        // success.
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
}

bool SmallDisk::makeReadOnly() const
{
    return m_mounted &&
           ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
