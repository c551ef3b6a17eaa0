#include "platform/Platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <set>
#include <string>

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

QStringList steamRootCandidates()
{
    // The native package's usual places (often links to one another), then Flatpak's and Snap's.
    const QString home = QDir::homePath();
    return {
        home + QStringLiteral("/.steam/steam"),
        home + QStringLiteral("/.steam/root"),
        home + QStringLiteral("/.local/share/Steam"),
        home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
        home + QStringLiteral("/snap/steam/common/.local/share/Steam"),
    };
}

QString steamPath()
{
    for (const QString &c : steamRootCandidates())
        if (QFileInfo(c).isDir())
            return c;
    return {};
}

QStringList gameExecutableNames()
{
    return {QStringLiteral("hl2.exe"), QStringLiteral("hl2.sh"), QStringLiteral("hl2_linux"), QStringLiteral("tf.sh"),
            QStringLiteral("tf_linux64")};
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

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId &o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// Sizes a tree without following the links inside it: every real folder is
// visited once and every file (hard links included) counted once, so link
// loops end and nothing outside the tree is counted.
struct SizeWalk {
    std::set<FileId> folders;
    std::set<FileId> linkedFiles;
    qint64 total = 0;
    // The name check, on when namesKept > 0: rel is the folder being walked,
    // relative to the start, ending in "/" below it.
    int namesKept = 0;
    int capitalNames = 0;
    QStringList firstCapitals;
    std::string rel;

    void checkName(const char *n)
    {
        for (const char *c = n; *c; ++c) {
            if (*c >= 'A' && *c <= 'Z') {
                if (++capitalNames <= namesKept)
                    firstCapitals << QFile::decodeName(QByteArray::fromStdString(rel) + n);
                return;
            }
        }
    }

    void below(int dirFd)
    {
        DIR *dir = fdopendir(dirFd);
        if (!dir) {
            ::close(dirFd);
            return;
        }
        while (dirent *e = readdir(dir)) {
            const char *n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            if (namesKept > 0)
                checkName(n);
            struct stat st;
            if (fstatat(dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(st.st_mode)) {
                if (st.st_nlink <= 1 || linkedFiles.insert({st.st_dev, st.st_ino}).second)
                    total += st.st_size;
                continue;
            }
            if (!S_ISDIR(st.st_mode) || !folders.insert({st.st_dev, st.st_ino}).second)
                continue; // links, devices, and folders already counted
            const int child = openat(dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue;
            const std::size_t depth = rel.size();
            if (namesKept > 0)
                rel.append(n).append(1, '/');
            below(child);
            rel.resize(depth);
        }
        closedir(dir);
    }
};

} // namespace

qint64 folderSize(const QString &path)
{
    return walkFolder(path, 0).size;
}

FolderWalk walkFolder(const QString &path, int namesKept)
{
    // The folder itself may be a link (a mod kept elsewhere): it is sized by its target.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    SizeWalk walk;
    walk.namesKept = namesKept;
    struct stat st;
    if (fstat(fd, &st) == 0)
        walk.folders.insert({st.st_dev, st.st_ino});
    walk.below(fd);
    return {walk.total, walk.capitalNames, walk.firstCapitals};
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

void makeExecutable(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

bool namesAreCaseSensitive()
{
    return true;
}

} // namespace platform
