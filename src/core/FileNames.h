#pragma once

#include <QString>

namespace core {

// A name as messages quote it: "name".
QString quoted(const QString &text);

// A path as messages name it: with the system's own separators.
QString shownPath(const QString &path);

// A text (a web page's title, an archive's name) made usable as one file or
// folder name on every platform: no path separators or characters file
// systems refuse, no control characters, no trailing dots or spaces, not "."
// or "..", no device names, at most maxBytes bytes in UTF-8 (cut at a
// character boundary: file systems count bytes). fallback stands in for a
// text that leaves nothing. A device name ("nul", "COM1.txt") is kept usable
// by a leading "_"; deviceName, when given, tells whether that happened.
QString safeFileName(const QString &text, int maxBytes = 100, const QString &fallback = QStringLiteral("Mod"),
                     bool *deviceName = nullptr);

// Why name cannot be one file or folder name on every platform, or an empty
// text when it can: the same rules safeFileName makes a text keep (no length
// limit). The text reads after "the name ...", e.g. "ends in a dot".
QString fileNameProblem(const QString &name);

// The longest start of text whose UTF-8 form fits maxBytes, never ending in
// half a character.
QString cutToUtf8Bytes(const QString &text, int maxBytes);

} // namespace core
