#include "core/Removal.h"

#include "core/FileOps.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace core {

namespace fs = std::filesystem;

namespace {

class Remover {
public:
    explicit Remover(int maxShown) : m_maxShown(maxShown) {}

    // Removes path (of the given type, as lstat sees it); true when it is gone.
    bool remove(const fs::path &path, fs::file_type type)
    {
        bool emptied = true;
        if (type == fs::file_type::directory) {
            makeRemovable(path, type);
            std::error_code ec;
            fs::directory_iterator it(path, ec);
            for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
                std::error_code sec;
                const fs::path child = it->path();
                emptied = remove(child, fs::symlink_status(child, sec).type()) && emptied;
            }
            if (ec) {
                note(path, ec); // its entries cannot be listed
                return false;
            }
        }
        std::error_code ec;
        fs::remove(path, ec);
        if (!ec)
            return true;
        // A folder that stays because something inside it stayed says nothing new.
        if (emptied)
            note(path, ec);
        return false;
    }

    RemovalLeft left() const { return m_left; }

    void note(const fs::path &path, const std::error_code &ec)
    {
        ++m_left.count;
        if (m_left.first.size() < m_maxShown)
            m_left.first << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fromNativePath(path)),
                                                         QString::fromLocal8Bit(ec.message().c_str()));
    }

private:
    int m_maxShown;
    RemovalLeft m_left;
};

} // namespace

RemovalLeft removeReporting(const QString &path, int maxShown)
{
    if (path.isEmpty())
        return {};
    QString trimmed = path;
    while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\')))
        trimmed.chop(1);
    const fs::path native = nativePath(trimmed);
    Remover remover(maxShown);
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(native, ec).type();
    if (type == fs::file_type::not_found)
        return {};
    if (ec)
        remover.note(native, ec); // what cannot be looked at is not removed
    else
        remover.remove(native, type);
    return remover.left();
}

} // namespace core
