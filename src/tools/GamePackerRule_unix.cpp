#include "tools/Packer.h"

namespace tools {

// Linux: the game ships no packer; Kestrel's own library does the work.
bool platformUsesGamePacker(const QString &gamePackerPath)
{
    Q_UNUSED(gamePackerPath);
    return false;
}

} // namespace tools
