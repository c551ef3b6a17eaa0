#pragma once

#include "vpk/VpkTypes.h"

namespace vpk {

// Writes every file under folder into a single-file VPK version 2 package at
// outputPath: header, directory tree grouped by extension, then folder, then
// name (paths in lower case with "/"), each entry with its CRC32 and its data
// inside the same file, then the data, then the MD5s of the tree, of the (empty)
// archive-MD5 section and of everything before. The package is written under a
// temporary name beside outputPath and takes its place only when complete.
// Throws VpkError (file of 2 GiB or more, names that differ only in case,
// unreadable files...) and then leaves nothing behind.
// Progress runs over two passes: checksums first, then the copy.
void writePackage(const QString &folder, const QString &outputPath, const ProgressFn &progress = {});

} // namespace vpk
