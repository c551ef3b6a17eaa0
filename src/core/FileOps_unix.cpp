#include "core/FileOps.h"

#include "core/CheckedWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace core {

namespace fs = std::filesystem;

fs::path nativePath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromNativePath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

void makeRemovable(const fs::path &path, fs::file_type type)
{
    // A read-only file in a writable folder can be deleted here; only
    // folders need the owner's rights.
    std::error_code ec;
    if (type == fs::file_type::directory)
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
}

QString userTrashProblem(const QString &path)
{
    // The freedesktop home trash: "Trash" in the user's data folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return QStringLiteral("there is no data folder to hold the trash");
    const QFileInfo trash(data + QStringLiteral("/Trash"));
    if (trash.isSymLink() || (trash.exists() && !trash.isDir()))
        return QStringLiteral("\"%1\" is no trash folder").arg(QDir::toNativeSeparators(trash.filePath()));
    if (!trash.exists() && !QDir(data).mkdir(QStringLiteral("Trash")))
        return QStringLiteral("the trash folder \"%1\" cannot be made").arg(QDir::toNativeSeparators(trash.filePath()));
    // Qt 6.4 tries name after name for an entry's record for as long as the
    // record cannot be made (no inodes left...) and never returns. The record
    // goes to the home trash or to a trash on the entry's own drive.
    const QString info = trash.filePath() + QStringLiteral("/info");
    std::error_code made;
    fs::create_directories(nativePath(info), made);
    if (made)
        return QStringLiteral("the trash folder \"%1\" cannot be made: %2")
            .arg(QDir::toNativeSeparators(info), QString::fromLocal8Bit(made.message().c_str()));
    for (const QString &folder : {info, QFileInfo(path).absolutePath()}) {
        QTemporaryFile probe(folder + QStringLiteral("/XXXXXX.kestrel-tmp"));
        if (!probe.open())
            return QStringLiteral("no file can be made in \"%1\": %2")
                .arg(QDir::toNativeSeparators(folder), probe.errorString());
    }
    return {};
}

Status checkTrashRecord(const QString &originalPath, const QString &pathInTrash)
{
    // The trash keeps files/<name> with its record info/<name>.trashinfo.
    const QFileInfo entry(pathInTrash);
    const QString record = QDir::cleanPath(entry.absolutePath() + QStringLiteral("/../info/") + entry.fileName() +
                                           QStringLiteral(".trashinfo"));
    QFile file(record);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.read(64 * 1024);
        if (text.startsWith("[Trash Info]\n") && text.contains("\nPath=") && text.contains("\nDeletionDate=") &&
            text.endsWith('\n'))
            return Status::success();
        file.close();
    }
    // Written again, checked: either the record is whole now or the system
    // says why it cannot be.
    const QByteArray whole =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFileInfo(originalPath).absoluteFilePath(), "/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")).toUtf8() +
        "\n";
    QString why;
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const Status written = writeAll(file, whole);
        why = written.why();
        file.close();
        if (written && file.error() != QFileDevice::NoError)
            why = file.errorString();
        else if (written)
            return Status::success();
    } else {
        why = file.errorString();
    }
    // Nothing could ever put the entry back: it goes back now.
    const QString cause =
        QStringLiteral("its record \"%1\" cannot be written: %2").arg(QDir::toNativeSeparators(record), why);
    if (const Status back = moveNoReplace(pathInTrash, originalPath); !back)
        return Status::failure(QStringLiteral("%1; it stays in the trash as \"%2\" (%3)")
                                   .arg(cause, QDir::toNativeSeparators(pathInTrash), back.why()));
    QFile::remove(record);
    return Status::failure(cause);
}

bool renameWithoutReplacing(const fs::path &source, const fs::path &target, std::error_code &ec)
{
    ec.clear();
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the flag says so; everything else is the answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        ec = std::error_code(errno, std::generic_category());
#else
    (void)source;
    (void)target;
#endif
    return false;
}

} // namespace core
