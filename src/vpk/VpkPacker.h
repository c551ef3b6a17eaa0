#pragma once

#include "vpk/VpkTypes.h"

#include <QString>

// Kestrel's own packer, used wherever the game ships no packer of its own:
// the same one-path contract as the game's program.
namespace vpk {

// Packs the folder X (the path may end in "/") into the package X.vpk beside
// it, replacing a package of that name once the new one is complete.
void packFolder(const QString &folder, const ProgressFn &progress = {});

// Unpacks X.vpk into the folder X beside it: into a temporary folder first,
// which then takes X's place whole (an existing X is replaced, and removed
// only once the new one is in place). Every CRC and the MD5s of tree and
// archive-MD5 section are checked (verify() also checks the whole-file MD5); when
// anything is wrong nothing of the package is left behind.
void unpackPackage(const QString &vpkPath, const ProgressFn &progress = {});

} // namespace vpk
