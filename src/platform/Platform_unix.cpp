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
#include <sys/socket.h>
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

QString privateSocketName(const QString &name)
{
    const uid_t uid = ::getuid();
    // Only a real folder of this user that nobody else may write into: in a
    // shared folder another user could make the socket first and be handed
    // every file Kestrel is started with.
    const auto isPrivate = [uid](const QString &folder) {
        struct stat st {};
        return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
               (st.st_mode & 077) == 0;
    };
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivate(runtime))
        return runtime + u'/' + name;
    const QString own = QDir::tempPath() + QStringLiteral("/kestrel-%1").arg(uid);
    ::mkdir(QFile::encodeName(own).constData(), 0700); // fails harmlessly when it is there
    return isPrivate(own) ? own + u'/' + name : QString();
}

bool peerIsSameUser(qintptr socketDescriptor)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    return peer.uid == ::getuid();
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
    qint64 entriesLeft = 0;
    bool tooLarge = false;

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
            if (--entriesLeft < 0) {
                tooLarge = true;
                break;
            }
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

FolderWalk walkFolder(const QString &path, int namesKept, qint64 maxEntries)
{
    // The folder itself may be a link (a mod kept elsewhere): it is sized by its target.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    SizeWalk walk;
    walk.namesKept = namesKept;
    walk.entriesLeft = maxEntries;
    struct stat st;
    if (fstat(fd, &st) == 0)
        walk.folders.insert({st.st_dev, st.st_ino});
    walk.below(fd);
    return {walk.total, walk.tooLarge, walk.capitalNames, walk.firstCapitals};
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

namespace {

// The file name of a path ("/a/b/hl2.sh" -> "hl2.sh").
QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isGameProcess(const QString &processFolder)
{
    static const QList<QByteArray> programs = {"hl2_linux", "tf_linux64", "tf_linux"};
    static const QList<QByteArray> scripts = {"hl2.sh", "tf.sh"};
    QFile comm(processFolder + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly) && programs.contains(comm.readLine(256).trimmed()))
        return true;
    // The start scripts run in a shell: their name is the program or its first argument.
    QFile cmdline(processFolder + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = cmdline.read(64 * 1024).split('\0');
    for (qsizetype i = 0; i < qMin<qsizetype>(2, args.size()); ++i) {
        const QByteArray name = baseName(args[i]);
        if (scripts.contains(name) || programs.contains(name))
            return true;
    }
    return false;
}

} // namespace

bool gameIsRunning(const QString &procRoot)
{
    const QString root = procRoot.isEmpty() ? QStringLiteral("/proc") : procRoot;
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toULongLong(&isPid);
        if (isPid && isGameProcess(root + u'/' + entry))
            return true;
    }
    return false;
}

} // namespace platform
