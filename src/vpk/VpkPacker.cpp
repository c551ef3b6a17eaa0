#include "vpk/VpkPacker.h"

#include "core/KestrelError.h"
#include "vpk/VpkReader.h"
#include "vpk/VpkWriter.h"

#include <QDir>

namespace vpk {

void packFolder(const QString &folder, const ProgressFn &progress)
{
    QString path = folder;
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    if (path.isEmpty() || path == QLatin1String("/"))
        throw KestrelError(QStringLiteral("No folder was given to pack."));
    writePackage(path, path + QLatin1String(".vpk"), progress);
}

void unpackPackage(const QString &vpkPath, const ProgressFn &progress)
{
    if (!vpkPath.endsWith(QLatin1String(".vpk"), Qt::CaseInsensitive) || vpkPath.size() <= 4)
        throw KestrelError(QStringLiteral("\"%1\" is not a VPK package: its name does not end in .vpk.")
                               .arg(QDir::toNativeSeparators(vpkPath)));
    const auto package = Package::open(vpkPath);
    package->extractAll(vpkPath.chopped(4), progress);
}

} // namespace vpk
