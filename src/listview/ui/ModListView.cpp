/*
 * Builds a mod list widget: a tree view over a ModListModel, with a delegate that fixes the row
 * height and a QTreeView subclass that passes key presses on. refill turns the record list into
 * model rows (check box from Enabled, column texts computed once), sorts them by the own or shared
 * SortOrder and re-applies the grouping. Sorting, grouping and filtering each reset the model,
 * which drops the view's selection, so each of them saves the selected mods first and selects them
 * again afterwards. Model signals that carry row indexes are turned into signals that carry mod
 * pointers. Lookups by mod scan the model's rows one by one.
 */
#include "listview/ui/ModListView.h"

#include "catalogue/BackgroundIndex.h"
#include "listview/ModSort.h"
#include "listview/ui/ModListModel.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace listview {

namespace {

// The tree view of a mod list: reports arrow keys and opens the context menu.
class ModTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Called with the key code of every key press after QTreeView has handled it; while unset,
    // nothing is reported.
    std::function<void(int)> onKey;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base class runs first, so the current row has already moved when the handler sees
        // the key.
        QTreeView::keyPressEvent(event);
        if (onKey)
            onKey(event->key());
    }
};

// Rows as tall as one that carries an icon (a conflict mark, a name warning),
// whether this one does or not: the view takes the first row's height for
// all, and would change it with the marks of whichever row comes first.
class ModRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Takes the larger of the plain hint and the hint the same item would get with an icon, so a
    // row without a mark is as tall as one with a mark.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem marked = option;
        initStyleOption(&marked, index);
        // Claiming a decoration makes sizeFromContents add the icon's height even when this item
        // has none.
        marked.features |= QStyleOptionViewItem::HasDecoration;
        // An option without a widget falls back to the application style.
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        size.setHeight(std::max(
            size.height(), style->sizeFromContents(QStyle::CT_ItemViewItem, &marked, QSize(), option.widget).height()));
        return size;
    }
};

} // namespace

// The record list is held by reference, so it must outlive this view; refill reads it again each
// time.
ModListView::ModListView(const catalogue::TModList &records, QWidget *parent)
    : QWidget(parent), m_records(records), m_model(new ModListModel(this))
{
    auto *tree = new ModTreeView(this);
    m_view = tree;
    m_view->setModel(m_model);
    // The delegate is parented to the view and is deleted with it.
    m_view->setItemDelegate(new ModRowDelegate(m_view));
    m_view->setRootIsDecorated(false);
    // Groups cannot be collapsed by the user; the modelReset handler below expands them again
    // after every reset.
    m_view->setItemsExpandable(false);
    // Uniform heights make the view take one row's hint for all rows, which is why ModRowDelegate
    // pads each row to the icon height.
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setDragEnabled(true);
    m_view->setAcceptDrops(true);
    m_view->setDropIndicatorShown(true);
    m_view->setDragDropMode(QAbstractItemView::DragDrop);
    // With copy as the action, the view does not remove the dragged row after a drop as it would
    // after a move; the drop is only reported through the model's rowDropped.
    m_view->setDefaultDropAction(Qt::CopyAction);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view never sorts the model itself; header clicks go to the sectionClicked handler below,
    // which sorts through SortOrder.
    m_view->setSortingEnabled(false);
    m_view->header()->setSectionsClickable(true);
    m_view->header()->setSectionsMovable(false);
    m_view->header()->setStretchLastSection(false);
    // The list sorts itself; the header shows by which column and which way.
    m_view->header()->setSortIndicatorShown(true);
    // The date column fits the widest date of the user's short format (a
    // two-digit day and the longest month name); the file name gives way.
    int dateWidth = 0;
    // Day 28 exists in every month, so each of the twelve dates is valid; the widest formatted
    // month wins.
    for (int month = 1; month <= 12; ++month)
        dateWidth = std::max(dateWidth, m_view->fontMetrics().horizontalAdvance(
                                            QLocale::system().toString(QDate(2026, month, 28), QLocale::ShortFormat)));
    // Adds 18 pixels of room and never goes below 80. Example: a widest date of 70 pixels gives
    // 88.
    dateWidth = std::max(80, dateWidth + 18);
    // The order column holds a number and a conflict mark.
    const int widths[kModColumns] = {std::max(200, 280 - (dateWidth - 80)), 60, 80, dateWidth, 110, 72};
    for (int c = 0; c < kModColumns; ++c)
        m_view->setColumnWidth(c, widths[c]);
    // The name takes the room a larger window gives; the other columns keep
    // the widths their contents need.
    m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // ModTreeView has no Q_OBJECT and so no signals of its own; the key reaches the outside
    // through this callback.
    tree->onKey = [this](int key) { emit keyPressed(key); };
    connect(m_model, &ModListModel::rowCheckToggled, this,
            [this](int row, bool checked) { emit modChecked(m_model->rows()[row].mod, checked); });
    connect(m_model, &ModListModel::rowDropped, this, [this](int dragged, int target) {
        emit modDropped(m_model->rows()[dragged].mod, m_model->rows()[target].mod);
    });
    connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Clicking the sorted column again flips the direction; another column starts ascending.
        // Example: sorted by column 3 ascending, a click on 3 gives descending, a click on 1 gives
        // column 1 ascending.
        if (column == m_order->column) {
            // m_order may be shared, so the change also reaches the other list, which re-sorts
            // only when told; sortChanged lets the owner do that.
            m_order->descending = !m_order->descending;
        } else {
            m_order->column = column;
            m_order->descending = false;
        }
        resort();
        emit sortChanged();
    });
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const int r = m_model->rowOf(index);
        // rowOf gives -1 for a group header, so double-clicking a header emits nothing.
        if (r >= 0)
            emit modDoubleClicked(m_model->rows()[r].mod);
    });
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit contextMenuRequested(m_view->viewport()->mapToGlobal(pos)); });
    // Every model reset leaves the items collapsed, and the user cannot expand them, so every
    // group is opened again here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_view->expandAll(); });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Suppressed while refill restores a kept selection, so the caller refreshes only once.
        if (!m_keepingSelection)
            emit selectionChanged();
    });
}

ModListView::~ModListView() = default;

void ModListView::shareSortOrder(SortOrder &order)
{
    // Only the pointer is kept: order must outlive this view. Nothing is re-sorted here; the next
    // resort or refill uses it.
    m_order = &order;
}

bool ModListView::filling() const
{
    return m_model->filling;
}

void ModListView::setContentIndex(const catalogue::BackgroundIndex *index)
{
    m_model->setContentIndex(index);
    // UniqueConnection keeps a second call with the same index from connecting twice.
    if (index)
        connect(index, &catalogue::BackgroundIndex::updated, m_model, &ModListModel::contentIndexUpdated,
                Qt::UniqueConnection);
    // Redraws the marks at once, also for a null index, which leaves no marks.
    m_model->contentIndexUpdated();
}

void ModListView::refill(Selection selection)
{
    QSet<QString> selectedNames;
    QString currentName;
    int currentColumn = 0;
    // A rescan makes new records, so the selection and the current row are remembered by Name
    // rather than by pointer, before the rows are replaced.
    if (selection == Selection::KeptByName) {
        for (const catalogue::KestrelModPtr &mod : selectedMods())
            selectedNames.insert(mod->Name);
        const QModelIndex current = m_view->currentIndex();
        if (const int r = m_model->rowOf(current); r >= 0) {
            currentName = m_model->rows()[r].mod->Name;
            currentColumn = current.column();
        }
    }
    // While filling is true, check changes are not reported as modChecked, and filling() tells
    // handlers that a refill is under way.
    m_model->filling = true;
    std::vector<ModListModel::Row> rows;
    rows.reserve(static_cast<size_t>(m_records.Count()));
    for (const catalogue::KestrelModPtr &mod : m_records) {
        ModListModel::Row row;
        row.mod = mod;
        row.checked = mod->Enabled;
        // The column texts are computed once here and then read by the model and by columnTexts.
        for (int c = 0; c < kModColumns; ++c)
            row.texts << modColumnText(*mod, c);
        rows.push_back(std::move(row));
    }
    m_model->setRows(std::move(rows));
    m_model->sortRows(m_order->column, m_order->descending);
    // filling ends before setGrouping, which only rebuilds groups and changes no check box.
    m_model->filling = false;
    // Also sets the header's sort indicator and spans the group header rows.
    setGrouping(m_grouping);
    if (selection == Selection::Cleared)
        return;
    // Turns off selectionChanged until the names have been matched again.
    m_keepingSelection = true;
    QItemSelection kept;
    const auto &newRows = m_model->rows();
    for (int r = 0; r < static_cast<int>(newRows.size()); ++r) {
        const QString &name = newRows[r].mod->Name;
        // NoUpdate moves the current row and column without changing the selection; if several
        // rows share the name, the last of them ends up current.
        if (name == currentName)
            m_view->selectionModel()->setCurrentIndex(m_model->indexOfRow(r, currentColumn),
                                                      QItemSelectionModel::NoUpdate);
        // Rows without a valid index are skipped.
        if (const QModelIndex index = m_model->indexOfRow(r); index.isValid() && selectedNames.contains(name))
            kept.select(index, index);
    }
    // The whole kept selection is applied in one call, as full rows.
    m_view->selectionModel()->select(kept, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_keepingSelection = false;
}

// The records stay the same objects across a re-sort, so the selection is kept by pointer, not by
// name.
void ModListView::resort()
{
    // Keep the selection across the re-sort.
    const QList<catalogue::KestrelModPtr> selected = selectedMods();
    // Groups are built from the current row order, so grouping has to be redone after every sort.
    m_model->sortRows(m_order->column, m_order->descending);
    setGrouping(m_grouping);
    for (const catalogue::KestrelModPtr &mod : selected)
        selectMod(mod);
}

void ModListView::setGrouping(Grouping grouping)
{
    m_grouping = grouping;
    // Set here so that every path that regroups (refill, resort, a grouping change) shows the
    // current order in the header.
    m_view->header()->setSortIndicator(m_order->column, m_order->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const QList<catalogue::KestrelModPtr> selected = selectedMods();
    switch (grouping) {
    case Grouping::None:
        // An empty key function turns grouping off.
        m_model->setGrouping({}, {});
        break;
    case Grouping::ByEnabled:
        m_model->setGrouping(
            [](const ModListModel::Row &r) {
                return r.checked ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
            },
            {QStringLiteral("Enabled"), QStringLiteral("Disabled")});
        break;
    case Grouping::ByType:
        m_model->setGrouping(
            [](const ModListModel::Row &r) {
                return r.mod->IsFolder ? QStringLiteral("Folder") : QStringLiteral("VPK");
            },
            {QStringLiteral("Folder"), QStringLiteral("VPK")});
        break;
    case Grouping::ByCategory:
        // No fixed list: only the categories that occur among the rows become groups.
        m_model->setGrouping([](const ModListModel::Row &r) { return r.mod->Category; }, {});
        break;
    }
    m_view->setRootIsDecorated(false);
    // Group headers are the top-level rows 0..n-1 and span all columns; nothing is spanned while
    // grouping is off.
    for (int g = 0; g < static_cast<int>(m_model->groups().size()) && m_model->grouped(); ++g)
        m_view->setFirstColumnSpanned(g, QModelIndex(), true);
    for (const catalogue::KestrelModPtr &mod : selected)
        selectMod(mod);
}

ModListView::Grouping ModListView::grouping() const
{
    return m_grouping;
}

// The filter changes which rows are shown and the group counts, and the model is rebuilt, so the
// spans and the selection are set again; a selected mod that is now hidden does not come back.
void ModListView::setFilterText(const QString &text)
{
    const QList<catalogue::KestrelModPtr> selected = selectedMods();
    m_model->setFilter(text);
    for (int g = 0; g < static_cast<int>(m_model->groups().size()) && m_model->grouped(); ++g)
        m_view->setFirstColumnSpanned(g, QModelIndex(), true);
    for (const catalogue::KestrelModPtr &mod : selected)
        selectMod(mod);
}

QList<catalogue::KestrelModPtr> ModListView::selectedMods() const
{
    std::vector<int> rows;
    // One index per fully selected row; group headers give -1 and are dropped.
    for (const QModelIndex &i : m_view->selectionModel()->selectedRows(0)) {
        const int r = m_model->rowOf(i);
        if (r >= 0)
            rows.push_back(r);
    }
    // Sorting the row numbers gives the current row order, whatever order the rows were selected
    // in.
    std::sort(rows.begin(), rows.end());
    QList<catalogue::KestrelModPtr> out;
    for (int r : rows)
        out << m_model->rows()[r].mod;
    return out;
}

catalogue::KestrelModPtr ModListView::firstSelectedMod() const
{
    const auto mods = selectedMods();
    return mods.isEmpty() ? nullptr : mods.first();
}

QStringList ModListView::columnTexts(const catalogue::KestrelModPtr &mod) const
{
    // Columns 1 to 4, skipping column 0, the name. A mod that is not in the list gets its texts
    // computed on the spot.
    for (const auto &row : m_model->rows())
        if (row.mod == mod)
            return row.texts.mid(1, 4);
    QStringList texts;
    for (int c = 1; c < 5; ++c)
        texts << modColumnText(*mod, c);
    return texts;
}

QList<catalogue::KestrelModPtr> ModListView::modsInRowOrder() const
{
    QList<catalogue::KestrelModPtr> out;
    // Includes rows the filter hides: rows() holds every row, in sorted order.
    for (const auto &row : m_model->rows())
        out << row.mod;
    return out;
}

QList<catalogue::KestrelModPtr> ModListView::checkedMods() const
{
    QList<catalogue::KestrelModPtr> out;
    // The ticked state comes from the model rows and can differ from the record's Enabled after
    // the user clicks a check box.
    for (const auto &row : m_model->rows())
        if (row.checked)
            out << row.mod;
    return out;
}

bool ModListView::isChecked(const catalogue::KestrelModPtr &mod) const
{
    for (const auto &row : m_model->rows())
        if (row.mod == mod)
            return row.checked;
    return false;
}

void ModListView::setChecked(const catalogue::KestrelModPtr &mod, bool checked)
{
    const auto &rows = m_model->rows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        if (rows[r].mod == mod)
            m_model->setData(m_model->indexOfRow(r), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void ModListView::selectAll()
{
    m_view->selectAll();
}

void ModListView::selectMod(const catalogue::KestrelModPtr &mod, bool selected)
{
    const auto &rows = m_model->rows();
    // Every row holding this pointer is selected or deselected as a whole row.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        if (rows[r].mod == mod) {
            m_view->selectionModel()->select(m_model->indexOfRow(r),
                                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                 QItemSelectionModel::Rows);
        }
    }
}

void ModListView::enterFromAbove()
{
    // The focus is taken even when something is already selected; then the selection is left as it
    // is.
    m_view->setFocus(Qt::TabFocusReason);
    if (m_view->selectionModel()->hasSelection())
        return;
    const auto &rows = m_model->rows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        if (!rows[r].mod)
            continue; // a group header
        // ClearAndSelect makes the first row both the current and the only selected row.
        m_view->selectionModel()->setCurrentIndex(m_model->indexOfRow(r),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
}

QStringList ModListView::groupHeaders() const
{
    QStringList out;
    // Empty while grouping is off.
    if (m_model->grouped())
        for (const auto &g : m_model->groups())
            out << g.header;
    return out;
}

void ModListView::setDropRule(
    std::function<bool(const catalogue::KestrelModPtr &, const catalogue::KestrelModPtr &)> rule)
{
    if (!rule) {
        // An empty rule is passed on as is, so the model has no rule.
        m_model->setDropRule({});
        return;
    }
    // Row indexes are turned into mods only when a drag is checked, so the rule always sees the
    // rows as they are at that moment.
    m_model->setDropRule([this, rule = std::move(rule)](int dragged, int target) {
        return rule(m_model->rows()[dragged].mod, m_model->rows()[target].mod);
    });
}

QTreeView *ModListView::view() const
{
    return m_view;
}

} // namespace listview
