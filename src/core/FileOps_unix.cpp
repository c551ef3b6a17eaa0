#include "core/FileOps.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QStandardPaths>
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

QString userTrashProblem()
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
    return {};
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
