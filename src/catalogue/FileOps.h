#pragma once

#include <QString>

// Deletes a folder with everything below it, clearing read-only flags on the
// way. A trailing "/" is accepted; an empty path deletes nothing. Returns true; single failures are ignored.
bool RemoveFolderTree(const QString &path);
