#include "platform/Platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString dataFolderBase()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    QDir().mkpath(base);
    return base;
}

QString steamPath()
{
    const QString home = QDir::homePath();
    const QString candidates[] = {
        home + QStringLiteral("/.steam/steam"),
        home + QStringLiteral("/.steam/root"),
        home + QStringLiteral("/.local/share/Steam"),
        home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
    };
    for (const QString &c : candidates)
        if (QFileInfo(c).isDir())
            return c;
    return {};
}

QStringList gameExecutableNames()
{
    return {QStringLiteral("hl2.exe"), QStringLiteral("hl2.sh"), QStringLiteral("hl2_linux"),
            QStringLiteral("tf.sh"), QStringLiteral("tf_linux64")};
}

QString findSevenZip()
{
    for (const char *name : {"7zz", "7z"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

namespace {

qint64 sizeBelow(int dirFd)
{
    DIR *dir = fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    qint64 total = 0;
    while (dirent *e = readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK || !isDir) {
            struct stat st;
            // Follow links the way a folder listing does: a link to a folder is a folder.
            if (fstatat(dirfd(dir), n, &st, 0) != 0)
                continue;
            isDir = S_ISDIR(st.st_mode);
            if (!isDir) {
                total += st.st_size;
                continue;
            }
        }
        const int child = openat(dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (child >= 0)
            total += sizeBelow(child);
    }
    closedir(dir);
    return total;
}

} // namespace

qint64 folderSize(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    return sizeBelow(fd);
}

void showInFileManager(const QString &path)
{
    const QFileInfo info(path);
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString();
    // The freedesktop file-manager interface selects the item; without it, open the folder.
    const int rc = QProcess::execute(QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.freedesktop.FileManager1"),
         QStringLiteral("/org/freedesktop/FileManager1"),
         QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
         QStringLiteral("array:string:") + uri, QStringLiteral("string:")});
    if (rc != 0)
        QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace platform
