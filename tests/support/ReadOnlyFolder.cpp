/*
 * Locks a folder against change. As root it bind-mounts the folder read-only on itself; otherwise
 * it leaves the owner only read and search rights. m_whyNot records why it could not. m_mounted
 * and m_permissions remember what was done, so release, called on failure and from the destructor,
 * undoes exactly that. The lock counts as held only once a probe file can no longer be created.
 */
#include "ReadOnlyFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace {

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether the folder still takes a new file (made and removed again).
bool takesNewNames(const QString &folder)
{
    QFile probe(folder + QStringLiteral("/read-only-probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path)
{
    // Trailing slashes are dropped, keeping a lone "/", so mount and unmount get the same path.
    while (m_path.size() > 1 && m_path.endsWith(u'/'))
        m_path.chop(1);
    const QByteArray native = QFile::encodeName(m_path);
    if (::geteuid() == 0) {
        // Rights do not stop root; a read-only mount does.
        if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_whyNot = QStringLiteral("cannot bind-mount a folder here: ") + systemReason();
            return;
        }
        m_mounted = true;
        // A bind mount ignores the read-only flag when it is made, so it has to be remounted to
        // become read-only.
        if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_whyNot = QStringLiteral("cannot make a bind mount read-only here: ") + systemReason();
            release();
            return;
        }
    } else {
        m_permissions = QFile::permissions(m_path);
        if (!QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
            m_whyNot = QStringLiteral("cannot take the write rights of ") + m_path;
            m_permissions.reset();
            return;
        }
    }
    if (takesNewNames(m_path)) {
        m_whyNot = QStringLiteral("a read-only folder takes new names here");
        release();
        return;
    }
    m_held = true;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    release();
}

void ReadOnlyFolder::release()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (m_permissions)
        QFile::setPermissions(m_path, *m_permissions);
    m_mounted = false;
    m_permissions.reset();
    m_held = false;
}
