#pragma once

#include "catalogue/TModList.h"

#include <QList>
#include <QWidget>

#include <functional>

class QTreeView;

namespace catalogue {
class BackgroundIndex;
}

namespace listview {

class ModListModel;

// The column a list sorts by and which way. The window keeps one for both
// lists (the main list and the install manager's), for the run only.
struct SortOrder {
    int column = 0;
    bool descending = false;
};

// A mod list: one row per record with a check box and the five columns
// "File Name", "Format", "Size", "Modified", "Category"; multi-selection,
// sorting by a sort order it may share, optional grouping (group headers as
// top-level rows) and drag of one row onto another. Used for the main list
// and for the install manager's list.
class ModListView : public QWidget {
    Q_OBJECT
public:
    enum class Grouping { None, ByEnabled, ByType, ByCategory };

    explicit ModListView(const catalogue::TModList &records, QWidget *parent = nullptr);
    ~ModListView() override;

    // Sorts by order from now on, which other lists may share; until then
    // the list keeps an order of its own.
    void shareSortOrder(SortOrder &order);
    const SortOrder &sortOrder() const { return *m_order; }

    enum class Selection { Cleared, KeptByName };
    // Rebuilds every row from the record list (check box = Enabled), sorted
    // by the sort order, grouping re-applied; filling() for its duration.
    // The selection is cleared, or kept with the current row
    // on the mods of the same names (a rescan makes new records); a kept
    // selection emits no selectionChanged: the caller refreshes once.
    void refill(Selection selection = Selection::Cleared);
    // A refill is under way: check boxes change without the user.
    bool filling() const;
    // Re-sorts by the current sort state (and regroups).
    void resort();

    void setGrouping(Grouping grouping);
    Grouping grouping() const;
    // Shows only the mods whose title, file name or category holds text,
    // ignoring case; the selection keeps the mods still shown.
    void setFilterText(const QString &text);

    // Selected records in current row order; the first of them.
    QList<catalogue::KestrelModPtr> selectedMods() const;
    catalogue::KestrelModPtr firstSelectedMod() const;
    // The four column texts (Format, Size, Modified, Category) shown for a record.
    QStringList columnTexts(const catalogue::KestrelModPtr &mod) const;
    // Records in current row order; rows whose check box is ticked.
    QList<catalogue::KestrelModPtr> modsInRowOrder() const;
    QList<catalogue::KestrelModPtr> checkedMods() const;
    bool isChecked(const catalogue::KestrelModPtr &mod) const;
    void setChecked(const catalogue::KestrelModPtr &mod, bool checked);
    void selectAll();
    void selectMod(const catalogue::KestrelModPtr &mod, bool selected = true);
    // The keyboard enters the list (Down from the filter above it): the list
    // takes the focus, and the first mod row becomes the current and
    // selected one when nothing is selected.
    void enterFromAbove();
    // Group headers in order ("Enabled (3/10)"...); empty while grouping is off.
    QStringList groupHeaders() const;

    // Which drags of one row onto another are accepted (default: none).
    void setDropRule(
        std::function<bool(const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target)> rule);

    QTreeView *view() const;

    // Marks the rows from index (conflicts, mods that could not be read) in
    // the Order column, redrawn whenever the index has new results.
    void setContentIndex(const catalogue::BackgroundIndex *index);

signals:
    // Records travel by value: a handler that refills the list frees the
    // rows, and a reference into them would dangle.
    // The user changed a row's check box (never emitted while filling).
    void modChecked(catalogue::KestrelModPtr mod, bool checked);
    void selectionChanged();
    void modDoubleClicked(catalogue::KestrelModPtr mod);
    void contextMenuRequested(const QPoint &globalPos);
    // A header click that changed the sort order (this list re-sorted).
    void sortChanged();
    // One row dropped onto another (accepted by the drop rule).
    void modDropped(catalogue::KestrelModPtr dragged, catalogue::KestrelModPtr target);
    // Arrow keys pressed in the list (Qt::Key_*).
    void keyPressed(int key);

private:
    const catalogue::TModList &m_records;
    SortOrder m_ownOrder;
    SortOrder *m_order = &m_ownOrder;
    ModListModel *m_model;
    QTreeView *m_view;
    Grouping m_grouping = Grouping::None;
    bool m_keepingSelection = false;
};

} // namespace listview
