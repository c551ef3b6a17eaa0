#pragma once

#include <QString>

namespace vpk {

// The path of a package entry made safe for extraction: "\" read as "/", and
// nothing that could leave the target folder (no "..", ".", empty parts,
// absolute or drive paths, ":", control characters or Windows device names
// such as "con" or "nul.txt"). Returns an empty string
// when the name cannot be used.
QString safeEntryPath(const QString &storedPath);

// Splits a "/"-separated relative path into the three parts the tree stores:
// directory, file name without extension, extension (split at the last dot).
// Empty parts come back empty; the writer stores them as " ".
struct PathParts {
    QString dir;
    QString name;
    QString ext;
};
PathParts splitEntryPath(const QString &path);

// Joins tree parts back into a path; " " stands for an empty part.
QString joinEntryPath(const QString &dir, const QString &name, const QString &ext);

} // namespace vpk
