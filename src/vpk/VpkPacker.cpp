/*
 * Packs a folder into a .vpk beside it through writePackage, and unpacks a .vpk into a folder
 * beside it. Unpacking extracts into a temporary folder and then uses two renames, so the target
 * is swapped whole. Every failure path removes what it created before it throws or rethrows.
 */
#include "vpk/VpkPacker.h"

#include "vpk/VpkError.h"
#include "vpk/VpkFiles.h"
#include "vpk/VpkReader.h"
#include "vpk/VpkWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vpk {

void packFolder(const QString &folder, const ProgressFn &progress)
{
    QString path = folder;
    // Trailing separators are stripped, but a lone "/" is kept so that it is refused below.
    // Example: "mods/x/" becomes "mods/x" and is packed into "mods/x.vpk".
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    if (path.isEmpty() || path == QLatin1String("/"))
        throw VpkError(QStringLiteral("No folder was given to pack."));
    writePackage(path, path + QLatin1String(".vpk"), progress);
}

void unpackPackage(const QString &vpkPath, const ProgressFn &progress)
{
    // The size test refuses a bare ".vpk", which would give an empty target name.
    if (!vpkPath.endsWith(QLatin1String(".vpk"), Qt::CaseInsensitive) || vpkPath.size() <= 4)
        throw VpkError(QStringLiteral("\"%1\" is not a VPK package: its name does not end in .vpk.")
                           .arg(QDir::toNativeSeparators(vpkPath)));
    const auto package = Package::open(vpkPath);
    const QString target = vpkPath.chopped(4);
    // Unpacked beside the target first and put in place whole, so that a
    // crash or a failure never leaves half a mod where the game loads it.
    QString temporary = target + QStringLiteral(".kestrel-unpack");
    // A leftover ".kestrel-unpack" from an earlier run is not reused. The suffix counts up from 2
    // until a name is free, and a dangling link counts as taken.
    for (int n = 2; QFileInfo::exists(temporary) || QFileInfo(temporary).isSymLink(); ++n)
        temporary = target + QStringLiteral(".kestrel-unpack%1").arg(n);
    try {
        package->extractAll(temporary, progress);
    } catch (...) {
        removeTree(temporary);
        throw;
    }
    const bool replacing = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    const QString aside = target + QStringLiteral(".kestrel-old");
    // The old folder is moved aside rather than deleted, so it can be put back if the second
    // rename fails.
    if (replacing && !QDir().rename(target, aside)) {
        removeTree(temporary);
        throw VpkError(QStringLiteral("\"%1\" could not be replaced: it is in use or cannot be moved.")
                           .arg(QDir::toNativeSeparators(target)));
    }
    if (!QDir().rename(temporary, target)) {
        // Moves the old folder back to its own name before the error is thrown.
        if (replacing)
            QDir().rename(aside, target);
        removeTree(temporary);
        throw VpkError(QStringLiteral("The unpacked package could not be put in place as \"%1\".")
                           .arg(QDir::toNativeSeparators(target)));
    }
    // The old folder goes only once the new one is in its place.
    if (replacing)
        removeTree(aside);
}

} // namespace vpk
