#include "tools/Packer.h"

#include "core/KestrelError.h"
#include "install/RunAndWait.h"

#include <QDir>

#if __has_include("vpk/VpkPacker.h")
#include "vpk/VpkPacker.h"
#define KESTREL_HAVE_VPK_PACKER 1
#endif

void GamePacker::run(const QString &path)
{
    // A leading blank, then the mod's full path in double quotes.
    RunAndWait(QDir::toNativeSeparators(m_program),
               QStringLiteral(" \"") + QDir::toNativeSeparators(path) + QStringLiteral("\""));
}

void BuiltinPacker::pack(const QString &folder)
{
#ifdef KESTREL_HAVE_VPK_PACKER
    vpk::packFolder(folder, m_progress);
#else
    throw KestrelError(QStringLiteral("Cannot pack \"%1\": this build has no VPK packer.")
                           .arg(QDir::toNativeSeparators(folder)));
#endif
}

void BuiltinPacker::unpack(const QString &package)
{
#ifdef KESTREL_HAVE_VPK_PACKER
    vpk::unpackPackage(package, m_progress);
#else
    throw KestrelError(QStringLiteral("Cannot unpack \"%1\": this build has no VPK packer.")
                           .arg(QDir::toNativeSeparators(package)));
#endif
}

std::unique_ptr<ModPacker> makePacker(const QString &gamePackerPath, const GamePackerRule &rule,
                                      PackProgressFn progress)
{
    const bool useGame = rule ? rule(gamePackerPath) : platformUsesGamePacker(gamePackerPath);
    if (useGame)
        return std::make_unique<GamePacker>(gamePackerPath);
    return std::make_unique<BuiltinPacker>(std::move(progress));
}
