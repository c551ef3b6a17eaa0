/*
 * Serves mod rows to a view either as a flat list or as a two-level tree of group headers.
 * setRows, sortRows, setGrouping and setFilter each reset the model and call rebuild, which
 * derives from m_rows the shown rows, their positions and the groups; the other methods map
 * between view indexes and row numbers through those tables. An index's internal id is 0 at the
 * top level and group number plus one for a row inside a group, which is how rowOf, parent and
 * indexOfRow tell them apart. Drag and drop carries a row number as MIME data; a drop reports both
 * rows through rowDropped and moves nothing itself.
 */
#include "listview/ui/ModListModel.h"

#include "core/TextFile.h"

#include "catalogue/BackgroundIndex.h"
#include "listview/ModSort.h"
#include "listview/ui/ModContentsViews.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QMimeData>
#include <QStyle>

#include <algorithm>

namespace listview {

namespace {

// mimeTypes offers only this type, and draggedRow rejects data without it.
const QString kRowMime = QStringLiteral("application/x-kestrel-mod-row");
// Internal id of every top-level index, an ungrouped row or a group header; rows inside group g
// carry g + 1, so they never share it.
constexpr quintptr kTopLevel = 0;

} // namespace

QString linuxProblemLine(const catalogue::KestrelMod &mod)
{
    if (mod.LinuxNameProblem.isEmpty())
        return {};
    return QStringLiteral("Will not load on Linux: ") + mod.LinuxNameProblem;
}

ModListModel::ModListModel(QObject *parent) : QAbstractItemModel(parent) {}

// New rows drop the grouping and its fixed groups, so the caller sets grouping again afterwards;
// the filter text is kept.
void ModListModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_groupKey = {};
    m_fixedGroups.clear();
    rebuild();
    endResetModel();
}

void ModListModel::sortRows(int column, bool descending)
{
    beginResetModel();
    // The stable sort keeps rows that compare equal in their previous order. It reorders m_rows
    // itself, so a row number handed out before the sort may name another mod afterwards.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
        return CompareModRows(*a.mod, *b.mod, column, descending) < 0;
    });
    rebuild();
    endResetModel();
}

void ModListModel::setGrouping(const GroupKey &key, const QStringList &fixed)
{
    beginResetModel();
    m_groupKey = key;
    m_fixedGroups = fixed;
    rebuild();
    endResetModel();
}

void ModListModel::setFilter(const QString &text)
{
    // Unchanged text skips the reset, so selection and scrolling stay.
    if (text == m_filter)
        return;
    beginResetModel();
    m_filter = text;
    rebuild();
    endResetModel();
}

void ModListModel::rebuild()
{
    const int count = static_cast<int>(m_rows.size());
    m_shown.clear();
    // m_positionOf maps each row to its place in m_shown, or -1 when filtered out: five rows of
    // which rows 1 and 3 match give m_shown {1, 3} and m_positionOf {-1, 0, -1, 1, -1}.
    m_positionOf.assign(m_rows.size(), -1);
    for (int r = 0; r < count; ++r) {
        const Row &row = m_rows[r];
        // The filter matches case-insensitively in the first column's text, the name or the
        // category; an empty filter shows every row.
        const bool shown = m_filter.isEmpty() || row.texts.value(0).contains(m_filter, Qt::CaseInsensitive) ||
                           row.mod->Name.contains(m_filter, Qt::CaseInsensitive) ||
                           row.mod->Category.contains(m_filter, Qt::CaseInsensitive);
        if (shown) {
            m_positionOf[r] = static_cast<int>(m_shown.size());
            m_shown.push_back(r);
        }
    }
    m_groups.clear();
    m_groupOfRow.assign(m_rows.size(), -1);
    m_posInGroup.assign(m_rows.size(), -1);
    // Grouping is on only while a key function is set; otherwise the group tables stay all -1 and
    // the model is flat.
    m_grouped = static_cast<bool>(m_groupKey);
    if (!m_grouped)
        return;
    QHash<QString, int> byName;
    // Fixed groups come first, in the given order, and keep their header even with no rows; other
    // groups follow in the order their first shown row appears. A repeated fixed name gets two
    // headers, and rows join the later one.
    for (const QString &name : std::as_const(m_fixedGroups)) {
        byName.insert(name, static_cast<int>(m_groups.size()));
        m_groups.push_back({name, {}});
    }
    for (const int r : m_shown) {
        const QString name = m_groupKey(m_rows[r]);
        auto it = byName.constFind(name);
        int g;
        if (it == byName.constEnd()) {
            g = static_cast<int>(m_groups.size());
            byName.insert(name, g);
            m_groups.push_back({name, {}});
        } else {
            g = *it;
        }
        m_groupOfRow[r] = g;
        m_posInGroup[r] = static_cast<int>(m_groups[g].rows.size());
        m_groups[g].rows.push_back(r);
    }
    // Each header gets its count over all shown rows, e.g. "Hud (3/12)"; this runs after all rows
    // are placed, so lookups by name never see the suffix.
    const QString total = QString::number(m_shown.size());
    for (Group &g : m_groups)
        g.header += QStringLiteral(" (") + QString::number(g.rows.size()) + u'/' + total + u')';
}

void ModListModel::setRowChecked(int row, bool checked)
{
    // Out-of-range or unchanged rows are ignored; unlike setData this never emits rowCheckToggled.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].checked == checked)
        return;
    m_rows[row].checked = checked;
    const QModelIndex idx = indexOfRow(row);
    if (idx.isValid()) // a filtered-out row has nothing on screen to update
        emit dataChanged(idx, idx, {Qt::CheckStateRole});
}

QModelIndex ModListModel::indexOfRow(int row, int column) const
{
    // A filtered-out row has no index, so callers get an invalid one.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_positionOf[row] < 0)
        return {};
    if (!m_grouped)
        return createIndex(m_positionOf[row], column, kTopLevel);
    // Grouped, a row's index is its place within its group, under that group's id.
    return createIndex(m_posInGroup[row], column, static_cast<quintptr>(m_groupOfRow[row] + 1));
}

int ModListModel::rowOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // Flat, the view's row number is a position in m_shown.
    if (!m_grouped)
        return index.row() < static_cast<int>(m_shown.size()) ? m_shown[index.row()] : -1;
    if (index.internalId() == kTopLevel)
        return -1;
    // A child's id minus one is its group, and its row number is its place in that group's rows.
    const Group &g = m_groups[index.internalId() - 1];
    return g.rows[index.row()];
}

QModelIndex ModListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= kModColumns)
        return {};
    if (!parent.isValid()) {
        const int count = m_grouped ? static_cast<int>(m_groups.size()) : static_cast<int>(m_shown.size());
        return row < count ? createIndex(row, column, kTopLevel) : QModelIndex();
    }
    // Only group headers have children; a row's index never does.
    if (!m_grouped || parent.internalId() != kTopLevel)
        return {};
    const int g = parent.row();
    if (g >= static_cast<int>(m_groups.size()) || row >= static_cast<int>(m_groups[g].rows.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(g + 1));
}

QModelIndex ModListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !m_grouped || child.internalId() == kTopLevel)
        return {};
    // The parent of a row in group g is header g, always in column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int ModListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_grouped ? static_cast<int>(m_groups.size()) : static_cast<int>(m_shown.size());
    // Only column 0 of a header has children, as tree views ask it.
    if (m_grouped && parent.internalId() == kTopLevel && parent.column() == 0)
        return static_cast<int>(m_groups[parent.row()].rows.size());
    return 0;
}

int ModListModel::columnCount(const QModelIndex &) const
{
    return kModColumns;
}

QVariant ModListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = rowOf(index);
    // Headers show their name and counts in bold, in column 0 only.
    if (r < 0) { // group header
        if (index.column() != 0)
            return {};
        if (role == Qt::DisplayRole)
            return m_groups[index.row()].header;
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    const Row &row = m_rows[r];
    // The order column's icon and tip come from the content index, ahead of the name warning
    // below.
    if (index.column() == kOrderColumn && (role == Qt::DecorationRole || role == Qt::ToolTipRole))
        return contentMark(*row.mod, role);
    // A mod the game on Linux will not load carries a warning by its name, the reason as its tip.
    const bool nameWarning = index.column() == 0 && !row.mod->LinuxNameProblem.isEmpty();
    switch (role) {
    case Qt::DecorationRole:
        return nameWarning ? QVariant(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) : QVariant();
    case Qt::ToolTipRole:
        if (nameWarning)
            return linuxProblemLine(*row.mod);
        // With no warning the tip falls through to the cell's own text, capped at 300 characters.
        [[fallthrough]];
    case Qt::DisplayRole:
        // A title from a mod-info file can be of any length.
        return core::cappedForDisplay(row.texts.value(index.column()), 300);
    case Qt::CheckStateRole:
        return index.column() == 0 ? QVariant(row.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                   : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ModListModel::contentMark(const catalogue::KestrelMod &mod, int role) const
{
    // With no index set no row carries a mark; a read error outranks any conflict and shows its
    // message capped at 1000 characters.
    if (!m_contentIndex)
        return {};
    // A mod that could not be read is told on its row, enabled or not.
    if (const catalogue::ModContents *contents = m_contentIndex->index().contents(mod);
        contents && !contents->error.isEmpty()) {
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        return core::cappedForDisplay(contents->error, 1000);
    }
    const catalogue::ModConflicts *entry = m_contentIndex->conflictsOf(mod);
    // A mod without a conflict entry or in state None shows no mark.
    if (!entry || entry->state == catalogue::ConflictState::None)
        return {};
    if (role == Qt::DecorationRole)
        return conflictIcon(entry->state);
    return conflictTip(*entry);
}

// Only the order column is signalled, since only the marks depend on the index. Grouped, one range
// per group is sent because a dataChanged range must share one parent; empty groups are skipped.
void ModListModel::contentIndexUpdated()
{
    const int top = rowCount();
    if (top == 0)
        return;
    if (!m_grouped) {
        emit dataChanged(index(0, kOrderColumn), index(top - 1, kOrderColumn));
        return;
    }
    for (int g = 0; g < top; ++g) {
        const QModelIndex header = index(g, 0);
        const int children = rowCount(header);
        if (children > 0)
            emit dataChanged(index(0, kOrderColumn, header), index(children - 1, kOrderColumn, header));
    }
}

bool ModListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int r = rowOf(index);
    if (r < 0 || role != Qt::CheckStateRole || index.column() != 0)
        return false;
    // Only Qt::Checked counts as checked, so a partial state unchecks. An unchanged state still
    // returns true, with no signal; while filling is set the change is stored and shown but
    // rowCheckToggled is not emitted.
    const bool checked = value.toInt() == Qt::Checked;
    if (m_rows[r].checked == checked)
        return true;
    m_rows[r].checked = checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (!filling)
        emit rowCheckToggled(r, checked);
    return true;
}

QVariant ModListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *captions[kModColumns] = {"File Name", "Format", "Size", "Modified", "Category", "Order"};
    if (orientation != Qt::Horizontal || section < 0 || section >= kModColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(captions[section]);
    if (role == Qt::TextAlignmentRole)
        return section == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ModListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers are enabled but cannot be selected, dragged, dropped onto or checked; rows accept
    // drops onto themselves.
    if (rowOf(index) < 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

Qt::DropActions ModListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions ModListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList ModListModel::mimeTypes() const
{
    return {kRowMime};
}

QMimeData *ModListModel::mimeData(const QModelIndexList &indexes) const
{
    // One row is dragged: the one under the press (the first index given).
    for (const QModelIndex &i : indexes) {
        const int r = rowOf(i);
        if (r >= 0) {
            auto *mime = new QMimeData;
            mime->setData(kRowMime, QByteArray::number(r));
            return mime;
        }
    }
    return nullptr;
}

int ModListModel::draggedRow(const QMimeData *data) const
{
    // Data without the type, a non-number or a number outside m_rows gives -1.
    if (!data || !data->hasFormat(kRowMime))
        return -1;
    bool ok = false;
    const int r = data->data(kRowMime).toInt(&ok);
    return ok && r >= 0 && r < static_cast<int>(m_rows.size()) ? r : -1;
}

bool ModListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const
{
    // Only a drop onto a row counts, never between rows.
    if (row != -1 || !m_dropRule)
        return false;
    const int dragged = draggedRow(data);
    const int target = rowOf(parent);
    return dragged >= 0 && target >= 0 && m_dropRule(dragged, target);
}

bool ModListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Returning false also keeps a view from deleting the dragged row, as it would after a move
    // that succeeded.
    emit rowDropped(draggedRow(data), rowOf(parent));
    // The rows themselves never move: the handler acts on the files and rescans.
    return false;
}

} // namespace listview
