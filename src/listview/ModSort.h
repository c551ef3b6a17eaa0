#pragma once

#include "catalogue/KestrelMod.h"

#include <QString>

namespace listview {

// Case-insensitive caption comparison of the mod lists: a..z compare as A..Z,
// every other character by its UTF-16 code; a prefix sorts first.
int compareCaptions(const QString &a, const QString &b);

// CompareModRows for two records by column 0..4 (File Name, Format, Size,
// Modified, Category); negated when descending. Column 0 compares the
// records' titles, which are the rows' captions.
int CompareModRows(const catalogue::KestrelMod &a, const catalogue::KestrelMod &b, int column, bool descending);

// The text of a column for a record as the lists show it (0 = caption).
QString modColumnText(const catalogue::KestrelMod &mod, int column);

} // namespace listview
