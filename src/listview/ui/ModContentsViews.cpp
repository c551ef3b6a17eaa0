/*
 * Builds the widgets that show what is inside a mod and where it clashes with others: round
 * conflict marks with their tooltip text, a box of load-order facts and buttons under a mod's
 * details, a dialog of the files the mod shares with other mods with previews side by side, and a
 * dialog of the mod's file tree with one preview. Both dialogs keep their own copy of the game
 * folders and drive their previews from the selected row. When a dialog rebuilds its list, it
 * keeps the old selection by path and blocks selection signals while rows are replaced, then
 * refreshes the preview once. Previews go through locate, which refuses while no game folder is
 * set.
 */
#include "listview/ui/ModContentsViews.h"

#include "catalogue/ContentIndex.h"
#include "core/TextFile.h"
#include "preview/ui/PreviewPane.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace listview {

namespace {

QString files(int count)
{
    // files(1) gives "1 file"; any other count, 0 included, gives "0 files", "2 files" and so on.
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

// A round mark drawn for Kestrel: green with a tick (wins all), amber with a
// bar (loses some), red with a cross (loses all). Colours and shapes differ,
// so the marks tell apart without colour too.
QIcon drawMark(const QColor &fill, int glyph)
{
    QIcon icon;
    // Each mark is drawn on a 16-unit grid scaled by s, so the 32-pixel copy has s = 2 and every
    // coordinate doubles.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size / 16.0;
        // The outline is the fill colour darkened by a factor of 140, one scaled pixel wide.
        p.setPen(QPen(fill.darker(140), s));
        p.setBrush(fill);
        p.drawEllipse(QRectF(1 * s, 1 * s, 14 * s, 14 * s));
        p.setPen(QPen(Qt::white, 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        if (glyph == 0) { // tick
            path.moveTo(4.5 * s, 8.5 * s);
            path.lineTo(7 * s, 11 * s);
            path.lineTo(11.5 * s, 5.5 * s);
        } else if (glyph == 1) { // bar
            path.moveTo(4.5 * s, 8 * s);
            path.lineTo(11.5 * s, 8 * s);
        } else { // cross
            path.moveTo(5 * s, 5 * s);
            path.lineTo(11 * s, 11 * s);
            path.moveTo(11 * s, 5 * s);
            path.lineTo(5 * s, 11 * s);
        }
        // Without clearing the brush, the open tick path would be filled as a triangle in the
        // circle's colour.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.end();
        // The same picture on a selected row: a greyed mark would hide its colour.
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
    return icon;
}

// Where the file at path of mod lies for the preview; false, with the pane
// told why, while no game folder is known.
bool locate(const catalogue::GameFolders &folders, const catalogue::KestrelMod &mod, const QString &path,
            preview::Source &source, preview::PreviewPane *pane)
{
    // An empty custom path counts as an unknown game folder; the pane gets the reason and source
    // is left untouched.
    if (folders.FCustomPath.isEmpty()) {
        pane->showMessage(QStringLiteral("Kestrel does not know the game folder yet, so it cannot open the mod: "
                                         "choose the folder under Settings and open this list again."));
        return false;
    }
    source.modPath = catalogue::modLocation(folders, mod);
    source.isPackage = !mod.IsFolder;
    source.path = path;
    return true;
}

// The path of the selected row of a list, or empty.
QString selectedPath(const QTreeWidget *tree, int column, int role)
{
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    // Both dialogs use single selection, so the first selected item is the only one.
    return selected.isEmpty() ? QString() : selected.first()->data(column, role).toString();
}

} // namespace

QIcon conflictIcon(catalogue::ConflictState state)
{
    using catalogue::ConflictState;
    switch (state) {
    case ConflictState::None:
        // A mod without conflicts gets a null icon, so its row shows no mark.
        return {};
    case ConflictState::WinsAll: {
        // The function-local static draws each mark once, on first use, and every later call
        // returns that same icon; the first call needs a running GUI application for QPixmap.
        static const QIcon icon = drawMark(QColor(0x2e, 0x9e, 0x4f), 0);
        return icon;
    }
    case ConflictState::LosesSome: {
        static const QIcon icon = drawMark(QColor(0xe0, 0x9a, 0x1a), 1);
        return icon;
    }
    case ConflictState::LosesAll: {
        static const QIcon icon = drawMark(QColor(0xc8, 0x32, 0x32), 2);
        return icon;
    }
    }
    return {};
}

QString conflictTip(const catalogue::ModConflicts &entry)
{
    using catalogue::ConflictState;
    // The count adds both lists, so 2 overridden mods and 1 overriding mod read as "3 other mods".
    const int mods = static_cast<int>(entry.overrides.size() + entry.overriddenBy.size());
    const QString others = mods == 1 ? QStringLiteral("1 other mod") : QStringLiteral("%1 other mods").arg(mods);
    switch (entry.state) {
    case ConflictState::None:
        return {};
    case ConflictState::WinsAll:
        return QStringLiteral("Wins all its conflicts: the game takes all %1 it shares with %2 from this mod.")
            .arg(files(entry.filesWon), others);
    case ConflictState::LosesSome:
        // QString::arg fills the lowest free placeholder first: filesLost 4 fills %1, then
        // files(filesWon) and others fill %2 and %3, giving "4 of its files ... 1 file it shares
        // with 2 other mods".
        return QStringLiteral("Loses some conflicts: %1 of its files come from mods earlier in the load order; "
                              "%2 it shares with %3 come from this mod.")
            .arg(entry.filesLost)
            .arg(files(entry.filesWon), others);
    case ConflictState::LosesAll:
        return QStringLiteral("Loses all its conflicts: the game takes every one of its %1 from mods earlier in the "
                              "load order, so this mod changes nothing in game.")
            .arg(files(entry.filesLost));
    }
    return {};
}

QString overlapList(const QList<catalogue::ModOverlap> &overlaps)
{
    QStringList parts;
    for (const catalogue::ModOverlap &overlap : overlaps)
        parts << QStringLiteral("%1 (%2)").arg(core::cappedForDisplay(overlap.mod->Name, 80), files(overlap.files));
    return parts.join(QStringLiteral(", "));
}

ModContentsBox::ModContentsBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ModContentsBox"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("ConflictsText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setContentsMargins(4, 4, 4, 4);
    m_text->setAccessibleName(QStringLiteral("Load order and conflicts"));
    // Each entry holds a reference to a member pointer, so the loop below creates the button
    // straight into m_files, m_conflicts, m_earlier or m_later.
    const struct {
        QPushButton *&button;
        const char *name;
        const char *caption;
        void (ModContentsBox::*signal)();
    } buttons[] = {
        {m_files, "FilesBut", "Files...", &ModContentsBox::filesClicked},
        {m_conflicts, "ConflictsBut", "Conflicts...", &ModContentsBox::conflictsClicked},
        {m_earlier, "LoadEarlierBut", "Load earlier", &ModContentsBox::loadEarlierClicked},
        {m_later, "LoadLaterBut", "Load later", &ModContentsBox::loadLaterClicked},
    };
    auto *grid = new QGridLayout;
    grid->setContentsMargins(2, 0, 2, 2);
    grid->setSpacing(2);
    int i = 0;
    for (const auto &b : buttons) {
        b.button = new QPushButton(QString::fromLatin1(b.caption), this);
        b.button->setObjectName(QString::fromLatin1(b.name));
        // The accessible name drops the dots, so "Files..." is read as "Files".
        b.button->setAccessibleName(QString::fromLatin1(b.caption).remove(QStringLiteral("...")));
        connect(b.button, &QPushButton::clicked, this, b.signal);
        // i / 2 and i % 2 lay the four buttons out in a 2×2 grid: Files and Conflicts on the first
        // row, Load earlier and Load later on the second.
        grid->addWidget(b.button, i / 2, i % 2);
        ++i;
    }
    m_earlier->setToolTip(QStringLiteral("Rename the mod so that the game loads it before the mod above it"));
    m_later->setToolTip(QStringLiteral("Rename the mod so that the game loads it after the mod below it"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text);
    layout->addLayout(grid);
    // The box stays hidden until showMod fills it; clear hides it again.
    hide();
}

void ModContentsBox::showMod(const catalogue::KestrelMod &mod, const catalogue::BackgroundIndex &index, int loaded)
{
    const catalogue::ModContents *contents = index.index().contents(mod);
    const catalogue::ModConflicts *entry = index.conflictsOf(mod);
    QStringList lines;
    // The first line tells how the game treats the mod, checked in this order: disabled, then
    // outside the order, else for example "Load order: 3 of 12".
    if (!mod.Enabled)
        lines << QStringLiteral("Disabled: the game does not load it.");
    else if (mod.LoadOrder <= 0)
        lines << QStringLiteral("Not in the load order: the game does not load it.");
    else
        lines << QStringLiteral("Load order: %1 of %2").arg(mod.LoadOrder).arg(loaded);
    // A read error replaces the conflict lines and is capped at 500 characters.
    if (contents && !contents->error.isEmpty()) {
        lines << core::cappedForDisplay(contents->error, 500);
    } else if (!contents) {
        // While contents are unknown and the index is idle, an empty line is added here and
        // removed below, so the box then shows only the first line.
        lines << (index.busy() ? QStringLiteral("Looking inside the mods...") : QString());
    } else if (mod.Enabled && entry) {
        if (!entry->overrides.isEmpty())
            lines << QStringLiteral("Overrides: ") + overlapList(entry->overrides);
        if (!entry->overriddenBy.isEmpty())
            lines << QStringLiteral("Overridden by: ") + overlapList(entry->overriddenBy);
        if (entry->state == catalogue::ConflictState::None)
            lines << QStringLiteral("Shares no files with other enabled mods.");
    }
    // Removing the empty strings keeps the join from leaving blank lines.
    lines.removeAll(QString());
    m_text->setText(lines.join(u'\n'));
    // Files needs contents that were read without error; Conflicts needs an entry whose state is
    // not None.
    m_files->setEnabled(contents && contents->error.isEmpty());
    m_conflicts->setEnabled(entry && entry->state != catalogue::ConflictState::None);
    // hasLoadOrderNeighbour decides each move button, with true asking about the neighbour before
    // the mod and false about the one after it.
    m_earlier->setEnabled(catalogue::hasLoadOrderNeighbour(mod, true, loaded));
    m_later->setEnabled(catalogue::hasLoadOrderNeighbour(mod, false, loaded));
    show();
}

void ModContentsBox::clear()
{
    m_text->clear();
    hide();
}

QString ModContentsBox::text() const
{
    return m_text->text();
}

ConflictFilesDialog::ConflictFilesDialog(const catalogue::KestrelMod &mod, const catalogue::ConflictReport &report,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConflictFilesDialog"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ConflictSummary"));
    m_summary->setAccessibleName(QStringLiteral("Conflicts summary"));
    m_summary->setWordWrap(true);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("ConflictFilter"));
    m_filter->setAccessibleName(QStringLiteral("Filter conflicting files"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by file or mod name"));
    m_filter->setClearButtonEnabled(true);
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("ConflictTable"));
    m_table->setAccessibleName(QStringLiteral("Conflicting files"));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Taken from"), QStringLiteral("Also in")});
    // Sorting can reorder the rows, so each row's place in m_files is kept in its UserRole data
    // and not taken from its position.
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setColumnWidth(1, 160);
    m_table->setColumnWidth(2, 160);

    // The version the game takes on the left, the one it hides on the right.
    m_taken = new preview::PreviewPane(this);
    m_taken->setObjectName(QStringLiteral("TakenPreview"));
    m_hidden = new preview::PreviewPane(this);
    m_hidden->setObjectName(QStringLiteral("HiddenPreview"));
    auto *sides = new QSplitter(Qt::Horizontal, this);
    sides->setObjectName(QStringLiteral("ConflictPreviews"));
    sides->setChildrenCollapsible(false);
    sides->addWidget(m_taken);
    sides->addWidget(m_hidden);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("ConflictSplitter"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_table);
    split->addWidget(sides);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("ConflictButtons"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("ConflictCloseBut"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close conflicts"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each keystroke in the filter re-runs applyFilter over all rows.
    connect(m_filter, &QLineEdit::textChanged, this, &ConflictFilesDialog::applyFilter);
    connect(m_table, &QTreeWidget::itemSelectionChanged, this, &ConflictFilesDialog::showSelected);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_filter);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    resize(980, 720);
    // The constructor fills the table and previews at once, with empty game folders until
    // setGameFolders is called.
    showMod(mod, report);
}

void ConflictFilesDialog::setGameFolders(const catalogue::GameFolders &folders)
{
    // The previews run again with the new folders, so a dialog that showed the "no game folder"
    // message can now show the file.
    m_folders = folders;
    showSelected();
}

void ConflictFilesDialog::showMod(const catalogue::KestrelMod &mod, const catalogue::ConflictReport &report)
{
    m_modName = mod.Name;
    setWindowTitle(QStringLiteral("Conflicts of ") + core::cappedForDisplay(mod.Name, 80));
    // The same files the panel's counts come from; the records of the report
    // may be older than the list's, so filesOf matches the mod by name.
    QList<QTreeWidgetItem *> items;
    QFont bold = font();
    bold.setBold(true);
    // The selection is remembered by the File column text, so the same file is selected again
    // after the rebuild.
    const QString selected = selectedPath(m_table, 0, Qt::DisplayRole);
    QTreeWidgetItem *reselect = nullptr;
    // Each row's UserRole holds its index i into this new m_files.
    m_files = report.filesOf(mod);
    for (int i = 0; i < m_files.size(); ++i) {
        const catalogue::ConflictingFile &file = m_files.at(i);
        QStringList losers;
        for (const catalogue::KestrelModPtr &loser : file.losers)
            losers << loser->Name;
        auto *item = new QTreeWidgetItem({file.path, file.winner->Name, losers.join(QStringLiteral(", "))});
        item->setData(0, Qt::UserRole, i);
        // Where this mod wins, its name stands out; where it loses, the winner does not.
        if (file.winner->Name == mod.Name)
            item->setFont(1, bold);
        if (file.path == selected)
            reselect = item;
        items << item;
    }
    {
        // The previews follow once the rows stand, read once.
        const QSignalBlocker blocker(m_table);
        // clear deletes the previous items; the blocker keeps this and setCurrentItem from calling
        // showSelected on a half-built table.
        m_table->clear();
        m_table->addTopLevelItems(items);
        if (reselect)
            m_table->setCurrentItem(reselect);
    }
    // New items start visible, so the current filter text is applied to them again.
    applyFilter(m_filter->text());
    showSelected();
    m_summary->setText(
        QStringLiteral("%1 shared with other enabled mods. The game takes each file from the first mod in its load "
                       "order that has it.")
            .arg(files(static_cast<int>(items.size()))));
}

void ConflictFilesDialog::showSelected()
{
    const QList<QTreeWidgetItem *> selected = m_table->selectedItems();
    // With no selection the row is -1; the bound check also catches a row index that does not fit
    // m_files.
    const int row = selected.isEmpty() ? -1 : selected.first()->data(0, Qt::UserRole).toInt();
    if (row < 0 || row >= m_files.size()) {
        m_taken->setTitle(QStringLiteral("Taken by the game"));
        m_hidden->setTitle(QStringLiteral("Hidden"));
        const QString hint = QStringLiteral("Select a file to see the version the game takes beside one it hides.");
        m_taken->showMessage(hint);
        m_hidden->showMessage(QString());
        return;
    }
    const catalogue::ConflictingFile &file = m_files.at(row);
    // This mod's own version where it loses; where it wins, the one the game
    // would take next, from the first mod after it in the load order.
    catalogue::KestrelModPtr hidden = file.losers.isEmpty() ? nullptr : file.losers.first();
    for (const catalogue::KestrelModPtr &loser : file.losers)
        if (loser->Name == m_modName)
            hidden = loser;
    m_taken->setTitle(QStringLiteral("Taken from ") + core::cappedForDisplay(file.winner->Name, 80));
    preview::Source source;
    if (locate(m_folders, *file.winner, file.path, source, m_taken))
        m_taken->showFile(source);
    if (!hidden) {
        m_hidden->setTitle(QStringLiteral("Hidden"));
        m_hidden->showMessage(QStringLiteral("No other mod holds this file now."));
        return;
    }
    // more counts the losers not shown: with 3 losers the title reads "Hidden: name (and 2 more)".
    const qsizetype more = file.losers.size() - 1;
    m_hidden->setTitle(
        more > 0 ? QStringLiteral("Hidden: %1 (and %2 more)").arg(core::cappedForDisplay(hidden->Name, 80)).arg(more)
                 : QStringLiteral("Hidden: ") + core::cappedForDisplay(hidden->Name, 80));
    // The same source is reused for the hidden side, since a successful locate overwrites all
    // three of its fields.
    if (locate(m_folders, *hidden, file.path, source, m_hidden))
        m_hidden->showFile(source);
}

void ConflictFilesDialog::applyFilter(const QString &text)
{
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_table->topLevelItem(i);
        // An empty filter shows every row; otherwise a row stays visible if any of its three
        // columns contains the text in any case, so "MAT" matches "materials/a.vmt".
        bool match = text.isEmpty();
        for (int c = 0; c < 3 && !match; ++c)
            match = item->text(c).contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
    }
}

int ConflictFilesDialog::shownRows() const
{
    int shown = 0;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i)
        shown += m_table->topLevelItem(i)->isHidden() ? 0 : 1;
    return shown;
}

ModFilesDialog::ModFilesDialog(const catalogue::KestrelMod &mod, const catalogue::ModContents *contents,
                               QWidget *parent)
    : QDialog(parent), m_mod(mod)
{
    setObjectName(QStringLiteral("ModFilesDialog"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ModFilesSummary"));
    m_summary->setAccessibleName(QStringLiteral("Files summary"));
    m_summary->setWordWrap(true);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("ModFilesTree"));
    m_tree->setAccessibleName(QStringLiteral("Files of the mod"));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setUniformRowHeights(true);
    m_tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Files")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setColumnWidth(1, 50);
    m_preview = new preview::PreviewPane(this);
    m_preview->setObjectName(QStringLiteral("FilePreview"));
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("ModFilesSplitter"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_tree);
    split->addWidget(m_preview);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("ModFilesButtons"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("ModFilesCloseBut"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close files"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &ModFilesDialog::showSelected);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    resize(900, 560);
    showMod(mod, contents);
}

void ModFilesDialog::setGameFolders(const catalogue::GameFolders &folders)
{
    m_folders = folders;
    showSelected();
}

QTreeWidgetItem *ModFilesDialog::fileItem(const QString &path) const
{
    // The search walks every item in the tree, folders included, and returns the first item whose
    // UserRole holds path.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == path)
            return *it;
    return nullptr;
}

void ModFilesDialog::showSelected()
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    if (selected.isEmpty()) {
        m_preview->showMessage(QStringLiteral("Select a file to see it here."));
        return;
    }
    const QString path = selected.first()->data(0, Qt::UserRole).toString();
    // Folder items get no UserRole data, so an empty path marks a folder, and its file count is
    // read from column 1.
    if (path.isEmpty()) {
        m_preview->showMessage(QStringLiteral("A folder with %1. Select a file to see it here.")
                                   .arg(files(selected.first()->text(1).toInt())));
        return;
    }
    preview::Source source;
    if (locate(m_folders, m_mod, path, source, m_preview))
        m_preview->showFile(source);
}

void ModFilesDialog::showMod(const catalogue::KestrelMod &mod, const catalogue::ModContents *contents)
{
    m_modName = mod.Name;
    // The record is copied so that later previews locate files in this mod even after the caller's
    // record changes.
    m_mod = mod;
    setWindowTitle(QStringLiteral("Files of ") + core::cappedForDisplay(mod.Name, 80));
    // The selection is remembered by full path so the same file can be selected again in the new
    // tree.
    const QString selected = selectedPath(m_tree, 0, Qt::UserRole);
    // The preview follows once the tree stands, read once.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);

    // The paths are sorted, so each folder is made once, before its files;
    // the counts are added up once the tree stands.
    QHash<QString, QTreeWidgetItem *> folders;
    QHash<QTreeWidgetItem *, int> counts;
    // With no contents the tree stays empty and the summary reads "Not read yet."
    const QStringList paths = contents ? contents->paths : QStringList();
    for (const QString &path : paths) {
        QTreeWidgetItem *parentItem = nullptr;
        qsizetype start = 0;
        // For "a/b/c.txt" the loop stops at slash 1 with folder "a" and at slash 3 with folder
        // "a/b"; the key is the whole prefix, so folders with the same name under different
        // parents stay apart, while the item shows only its own part.
        for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', start)) {
            const QString folder = path.left(slash);
            QTreeWidgetItem *&item = folders[folder];
            if (!item) {
                item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
                item->setText(0, path.mid(start, slash - start));
                item->setIcon(0, folderIcon);
            }
            // Each file adds one to every folder above it, so "a/b/c.txt" counts once for "a" and
            // once for "a/b".
            ++counts[item];
            parentItem = item;
            start = slash + 1;
        }
        // A path without a slash leaves parentItem null, so that file sits at the top level.
        auto *file = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        file->setText(0, path.mid(start));
        file->setIcon(0, fileIcon);
        file->setData(0, Qt::UserRole, path);
        if (path == selected) {
            // The folders above the remembered file are expanded so that it can be seen once it is
            // selected again.
            for (QTreeWidgetItem *up = parentItem; up; up = up->parent())
                up->setExpanded(true);
            m_tree->setCurrentItem(file);
        }
    }
    // Each folder's count is written once here, after all paths have been added, so the order of
    // the hash does not matter.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        it.key()->setText(1, QString::number(it.value()));
        it.key()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_summary->setText(
        contents && contents->error.isEmpty()
            ? QStringLiteral("%1, as the game looks them up (lower case).").arg(files(static_cast<int>(paths.size())))
            : (contents ? contents->error : QStringLiteral("Not read yet.")));
    // The blocker is still in scope, so the preview is refreshed by this direct call and not by a
    // selection signal.
    showSelected();
}

} // namespace listview
