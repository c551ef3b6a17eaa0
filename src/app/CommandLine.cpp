#include "app/CommandLine.h"

#include <QFileInfo>

#include <algorithm>

namespace app {

QStringList commandLineFiles(const QStringList &arguments)
{
    const QString joined = arguments.join(QString());
    if (joined.isEmpty())
        return {};
    if (arguments.size() == 1)
        return arguments;
    const auto isFile = [](const QString &path) { return QFileInfo(path).isFile(); };
    for (const QString &name : {joined, arguments.join(u' ')})
        if (isFile(name))
            return {name};
    if (std::all_of(arguments.begin(), arguments.end(), isFile))
        return arguments;
    // No reading gives files: the installer says what is wrong with the name.
    return {joined};
}

} // namespace app
