#include "listview/ui/ModContentsViews.h"

#include "core/TextFile.h"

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
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace listview {

namespace {

QString files(int count)
{
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

// A round mark drawn for Kestrel: green with a tick (wins all), amber with a
// bar (loses some), red with a cross (loses all). Colours and shapes differ,
// so the marks tell apart without colour too.
QIcon drawMark(const QColor &fill, int glyph)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size / 16.0;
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
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.end();
        // The same picture on a selected row: a greyed mark would hide its colour.
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
    return icon;
}

} // namespace

QIcon conflictIcon(catalogue::ConflictState state)
{
    using catalogue::ConflictState;
    switch (state) {
    case ConflictState::None:
        return {};
    case ConflictState::WinsAll: {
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
    const int mods = static_cast<int>(entry.overrides.size() + entry.overriddenBy.size());
    const QString others = mods == 1 ? QStringLiteral("1 other mod") : QStringLiteral("%1 other mods").arg(mods);
    switch (entry.state) {
    case ConflictState::None:
        return {};
    case ConflictState::WinsAll:
        return QStringLiteral("Wins all its conflicts: the game takes all %1 it shares with %2 from this mod.")
            .arg(files(entry.filesWon), others);
    case ConflictState::LosesSome:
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
        connect(b.button, &QPushButton::clicked, this, b.signal);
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
    hide();
}

void ModContentsBox::showMod(const catalogue::KestrelMod &mod, const catalogue::BackgroundIndex &index, int loaded)
{
    const catalogue::ModContents *contents = index.index().contents(mod);
    const catalogue::ModConflicts *entry = index.conflictsOf(mod);
    QStringList lines;
    if (!mod.Enabled)
        lines << QStringLiteral("Disabled: the game does not load it.");
    else if (mod.LoadOrder <= 0)
        lines << QStringLiteral("Not in the load order: the game does not load it.");
    else
        lines << QStringLiteral("Load order: %1 of %2").arg(mod.LoadOrder).arg(loaded);
    if (contents && !contents->error.isEmpty()) {
        lines << core::cappedForDisplay(contents->error, 500);
    } else if (!contents) {
        lines << (index.busy() ? QStringLiteral("Looking inside the mods...") : QString());
    } else if (mod.Enabled && entry) {
        if (!entry->overrides.isEmpty())
            lines << QStringLiteral("Overrides: ") + overlapList(entry->overrides);
        if (!entry->overriddenBy.isEmpty())
            lines << QStringLiteral("Overridden by: ") + overlapList(entry->overriddenBy);
        if (entry->state == catalogue::ConflictState::None)
            lines << QStringLiteral("Shares no files with other enabled mods.");
    }
    lines.removeAll(QString());
    m_text->setText(lines.join(u'\n'));
    m_files->setEnabled(contents && contents->error.isEmpty());
    m_conflicts->setEnabled(entry && entry->state != catalogue::ConflictState::None);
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
    m_summary->setWordWrap(true);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("ConflictFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by file or mod name"));
    m_filter->setClearButtonEnabled(true);
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("ConflictTable"));
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Taken from"), QStringLiteral("Also in")});
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setColumnWidth(1, 160);
    m_table->setColumnWidth(2, 160);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_filter, &QLineEdit::textChanged, this, &ConflictFilesDialog::applyFilter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_filter);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(720, 460);
    showMod(mod, report);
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
    for (const catalogue::ConflictingFile &file : report.filesOf(mod)) {
        QStringList losers;
        for (const catalogue::KestrelModPtr &loser : file.losers)
            losers << loser->Name;
        auto *item = new QTreeWidgetItem({file.path, file.winner->Name, losers.join(QStringLiteral(", "))});
        // Where this mod wins, its name stands out; where it loses, the winner does not.
        if (file.winner->Name == mod.Name)
            item->setFont(1, bold);
        items << item;
    }
    m_table->clear();
    m_table->addTopLevelItems(items);
    applyFilter(m_filter->text());
    m_summary->setText(
        QStringLiteral("%1 shared with other enabled mods. The game takes each file from the first mod in its load "
                       "order that has it.")
            .arg(files(static_cast<int>(items.size()))));
}

void ConflictFilesDialog::applyFilter(const QString &text)
{
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_table->topLevelItem(i);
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
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ModFilesDialog"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ModFilesSummary"));
    m_summary->setWordWrap(true);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("ModFilesTree"));
    m_tree->setUniformRowHeights(true);
    m_tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Files")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->setColumnWidth(1, 70);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(520, 520);
    showMod(mod, contents);
}

void ModFilesDialog::showMod(const catalogue::KestrelMod &mod, const catalogue::ModContents *contents)
{
    m_modName = mod.Name;
    setWindowTitle(QStringLiteral("Files of ") + core::cappedForDisplay(mod.Name, 80));
    m_tree->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);

    // The paths are sorted, so each folder is made once, before its files;
    // the counts are added up once the tree stands.
    QHash<QString, QTreeWidgetItem *> folders;
    QHash<QTreeWidgetItem *, int> counts;
    const QStringList paths = contents ? contents->paths : QStringList();
    for (const QString &path : paths) {
        QTreeWidgetItem *parentItem = nullptr;
        qsizetype start = 0;
        for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', start)) {
            const QString folder = path.left(slash);
            QTreeWidgetItem *&item = folders[folder];
            if (!item) {
                item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
                item->setText(0, path.mid(start, slash - start));
                item->setIcon(0, folderIcon);
            }
            ++counts[item];
            parentItem = item;
            start = slash + 1;
        }
        auto *file = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        file->setText(0, path.mid(start));
        file->setIcon(0, fileIcon);
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        it.key()->setText(1, QString::number(it.value()));
        it.key()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_summary->setText(
        contents && contents->error.isEmpty()
            ? QStringLiteral("%1, as the game looks them up (lower case).").arg(files(static_cast<int>(paths.size())))
            : (contents ? contents->error : QStringLiteral("Not read yet.")));
}

} // namespace listview
