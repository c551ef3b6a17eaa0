#pragma once

#include "catalogue/KestrelMod.h"

#include <QString>

namespace listview {

// Case-insensitive caption comparison of the mod lists: a..z compare as A..Z,
// every other character by its UTF-16 code; a prefix sorts first.
int compareCaptions(const QString &a, const QString &b);

// The lists' columns: File Name, Format, Size, Modified, Category, Order.
constexpr int kModColumns = 6;
// The column giving the place in the game's load order.
constexpr int kOrderColumn = 5;

// CompareModRows for two records by column 0..5 (File Name, Format, Size,
// Modified, Category, Order); negated when descending. Column 0 compares the
// records' titles, which are the rows' captions; Order puts mods the game
// does not load last.
int CompareModRows(const catalogue::KestrelMod &a, const catalogue::KestrelMod &b, int column, bool descending);

// The text of a column for a record as the lists show it (0 = caption).
QString modColumnText(const catalogue::KestrelMod &mod, int column);

} // namespace listview
