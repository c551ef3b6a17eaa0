/*
 * Orders and formats the rows of the mod lists by column. compareCaptions is the shared
 * case-insensitive text comparison; CompareModRows picks one key per column, compares it through
 * threeWay and flips the sign for a descending sort; modColumnText gives the matching cell text.
 */
#include "listview/ModSort.h"

#include "catalogue/ModScan.h"

#include <QLocale>

#include <climits>

namespace listview {

namespace {

inline char16_t fold(char16_t c)
{
    // Only ASCII a..z fold, as 'a' (0x61) minus 32 gives 'A' (0x41); accented letters stay as they
    // are, and '_' (0x5F) ends up after every folded letter, so "_x" sorts after "ax".
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

template <typename T> int threeWay(const T &a, const T &b)
{
    // Only operator< is needed, so the same helper compares sizes, dates and bools.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int compareCaptions(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = fold(pa[i].unicode());
        const char16_t cb = fold(pb[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When all shared characters match, the shorter string comes first: "ab" against "ABC" gives
    // -1.
    return threeWay(a.size(), b.size());
}

int CompareModRows(const catalogue::KestrelMod &a, const catalogue::KestrelMod &b, int column, bool descending)
{
    int r = 0;
    switch (column) {
    case 0:
        r = compareCaptions(a.Title, b.Title);
        break;
    case 1:
        r = threeWay(a.IsFolder, b.IsFolder);
        break; // packages first
    case 2:
        r = threeWay(a.Size, b.Size);
        break;
    case 3:
        r = threeWay(a.Date, b.Date);
        break;
    case 4:
        r = compareCaptions(a.Category, b.Category);
        break;
    case 5: // mods the game does not load come after the loaded ones
        // Orders 3, 0 and 1 become keys 3, INT_MAX and 1, so they sort as 1, 3, 0; two mods
        // outside the order compare equal.
        r = threeWay(a.LoadOrder > 0 ? a.LoadOrder : INT_MAX, b.LoadOrder > 0 ? b.LoadOrder : INT_MAX);
        break;
    // An unknown column leaves r at 0, so every pair compares equal.
    default:
        break;
    }
    // Negating also moves the mods outside the order to the top in descending order; ties stay 0.
    return descending ? -r : r;
}

QString modColumnText(const catalogue::KestrelMod &mod, int column)
{
    switch (column) {
    case 0:
        return mod.Title;
    case 1:
        return mod.IsFolder ? QStringLiteral("Folder") : QStringLiteral("VPK");
    case 2:
        // A record marked TooLarge shows a fixed text in place of its size.
        return mod.TooLarge ? catalogue::tooLargeText() : catalogue::FormatSize(mod.Size);
    case 3:
        return QLocale::system().toString(mod.Date.date(), QLocale::ShortFormat);
    case 4:
        return mod.Category;
    case 5:
        // A mod outside the load order gets an empty cell, not "0".
        return mod.LoadOrder > 0 ? QString::number(mod.LoadOrder) : QString();
    default:
        return {};
    }
}

} // namespace listview
