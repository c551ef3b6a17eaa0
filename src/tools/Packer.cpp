#include "tools/Packer.h"

#include "catalogue/VpkBoundary.h"
#include "platform/RunAndWait.h"
#include "vpk/VpkPacker.h"

#include <QDir>

namespace tools {

void GamePacker::run(const QString &path)
{
    // A leading blank, then the mod's full path in double quotes.
    RunAndWait(QDir::toNativeSeparators(m_program),
               QStringLiteral(" \"") + QDir::toNativeSeparators(path) + QStringLiteral("\""));
}

void BuiltinPacker::pack(const QString &folder)
{
    // The tools and the handler guard know Kestrel's errors.
    catalogue::throughVpk([&] { vpk::packFolder(folder, m_progress); });
}

void BuiltinPacker::unpack(const QString &package)
{
    catalogue::throughVpk([&] { vpk::unpackPackage(package, m_progress); });
}

std::unique_ptr<ModPacker> makePacker(const QString &gamePackerPath, const GamePackerRule &rule,
                                      PackProgressFn progress)
{
    const bool useGame = rule ? rule(gamePackerPath) : platformUsesGamePacker(gamePackerPath);
    if (useGame)
        return std::make_unique<GamePacker>(gamePackerPath);
    return std::make_unique<BuiltinPacker>(std::move(progress));
}

} // namespace tools
