#include "tools/Packer.h"

#include <QFileInfo>

namespace tools {

// Windows: the game ships bin/vpk.exe; Kestrel's own library stands in when it is missing.
bool platformUsesGamePacker(const QString &gamePackerPath)
{
    return QFileInfo(gamePackerPath).isFile();
}

} // namespace tools
