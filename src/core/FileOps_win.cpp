#include "core/FileOps.h"

namespace core {

namespace fs = std::filesystem;

fs::path nativePath(const QString &path)
{
    return fs::path(path.toStdWString());
}

QString fromNativePath(const fs::path &path)
{
    return QString::fromStdWString(path.wstring()).replace(u'\\', u'/');
}

void makeRemovable(const fs::path &path, fs::file_type type)
{
    std::error_code ec;
    if (type == fs::file_type::directory)
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    else if (type == fs::file_type::regular)
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ec);
}

QString userTrashProblem(const QString &)
{
    // The Recycle Bin is the shell's; Qt asks the shell and reports its refusal.
    return {};
}

Status checkTrashRecord(const QString &, const QString &)
{
    // The Recycle Bin keeps its own records.
    return Status::success();
}

bool renameWithoutReplacing(const fs::path &, const fs::path &, std::error_code &ec)
{
    // The caller's check-then-rename does the work here.
    ec.clear();
    return false;
}

} // namespace core
