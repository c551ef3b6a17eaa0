#include "tools/Packer.h"

// Linux: the game ships no packer; Kestrel's own library does the work.
bool platformUsesGamePacker(const QString &gamePackerPath)
{
    Q_UNUSED(gamePackerPath);
    return false;
}
