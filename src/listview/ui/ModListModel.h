#pragma once

#include "catalogue/KestrelMod.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <vector>

namespace catalogue {
class BackgroundIndex;
}

namespace listview {

// "Will not load on Linux: <reason>" for a mod with names the game cannot
// find there; empty for every other mod.
QString linuxProblemLine(const catalogue::KestrelMod &mod);

// Rows of a mod list in display order. While grouping is on, the top-level
// rows are group headers and the mods are their children; otherwise the mods
// are the top-level rows. Sorting and grouping are done here, the view draws.
class ModListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Row {
        catalogue::KestrelModPtr mod;
        bool checked = false;
        QStringList texts; // the column texts, computed once per fill
    };
    struct Group {
        QString header;
        std::vector<int> rows; // indexes into rows()
    };
    using GroupKey = std::function<QString(const Row &)>;

    explicit ModListModel(QObject *parent = nullptr);

    void setRows(std::vector<Row> rows);
    void sortRows(int column, bool descending);
    // Builds groups from the current row order: key gives each row's group
    // name, fixed lists the groups that always exist (in order), headers get
    // " (n/t)". An empty key function turns grouping off.
    void setGrouping(const GroupKey &key, const QStringList &fixed);
    // Shows only the rows whose title, file name or category holds text
    // (ignoring case); grouping and its counts apply to what is shown. An
    // empty text shows every row. Kept across setRows and sorting.
    void setFilter(const QString &text);
    QString filter() const { return m_filter; }
    // Whether a row passes the filter.
    bool isShown(int row) const { return m_positionOf[row] >= 0; }

    const std::vector<Row> &rows() const { return m_rows; }
    const std::vector<Group> &groups() const { return m_groups; }
    bool grouped() const { return m_grouped; }
    void setRowChecked(int row, bool checked);

    QModelIndex indexOfRow(int row, int column = 0) const;
    // The row behind an index, -1 for a group header.
    int rowOf(const QModelIndex &index) const;

    void setDropRule(std::function<bool(int dragged, int target)> rule) { m_dropRule = std::move(rule); }
    // Where the Order column's marks come from: a mod's conflicts, or a mark
    // for a mod that could not be read. Null: no marks.
    void setContentIndex(const catalogue::BackgroundIndex *index) { m_contentIndex = index; }
    // The index has new results: the marks are drawn again.
    void contentIndexUpdated();
    bool filling = false; // check changes while set are not reported

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

signals:
    void rowCheckToggled(int row, bool checked);
    void rowDropped(int dragged, int target);

private:
    int draggedRow(const QMimeData *data) const;
    QVariant contentMark(const catalogue::KestrelMod &mod, int role) const;
    // Rebuilds the shown rows and the groups from the rows, the filter and
    // the grouping key (inside a model reset).
    void rebuild();

    std::vector<Row> m_rows;
    std::vector<int> m_shown;      // rows passing the filter, in row order
    std::vector<int> m_positionOf; // each row's place in m_shown, -1 when filtered out
    QString m_filter;
    GroupKey m_groupKey;
    QStringList m_fixedGroups;
    std::vector<Group> m_groups;
    std::vector<int> m_groupOfRow; // group index per row (grouped only)
    std::vector<int> m_posInGroup; // position of the row inside its group
    bool m_grouped = false;
    std::function<bool(int, int)> m_dropRule;
    const catalogue::BackgroundIndex *m_contentIndex = nullptr;
};

} // namespace listview
