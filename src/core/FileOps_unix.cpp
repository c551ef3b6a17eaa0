#include "core/FileOps.h"

#include <QFile>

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

} // namespace core
