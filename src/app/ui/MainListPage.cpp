/*
 * Builds the main page and wires every widget signal, button and shortcut to a handler. The page
 * holds the filtered mod list with its details panel, a grid of command buttons that rearranges
 * with the width, the grouping row, and the game and folder bars. Each handler runs through
 * guarded, inside core::runGuarded with the page's prompter. Changes go through the shared
 * AppState: the catalogue's changed signal refills the list and restarts the background content
 * index, whose updated signal redraws the contents box and any open files or conflicts dialogs.
 * After acting on mods, the page rescans either always or when the auto refresh function says so.
 */
#include "app/ui/MainListPage.h"

#include "app/ui/GameBar.h"
#include "app/ui/ModSetsDialog.h"
#include "app/ui/Themes.h"
#include "catalogue/BackgroundIndex.h"
#include "catalogue/LinuxNames.h"
#include "catalogue/LoadOrder.h"
#include "catalogue/ModCatalogue.h"
#include "catalogue/ModFolderOps.h"
#include "catalogue/ModRename.h"
#include "catalogue/ModScan.h"
#include "catalogue/SplitPackage.h"
#include "core/HandlerGuard.h"
#include "core/KestrelError.h"
#include "core/Prompter.h"
#include "listview/ui/ModContentsViews.h"
#include "listview/ui/ModDetailsPanel.h"
#include "listview/ui/ModListView.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {

// How many mods the game loads (the last place in its order).
int enabledCount(const catalogue::AppState &state)
{
    // The mods are copied into a QList for loadedModCount; the count it returns is the last place
    // in the game's load order.
    return catalogue::loadedModCount(QList<catalogue::KestrelModPtr>(state.FModList.begin(), state.FModList.end()));
}

} // namespace

QPushButton *makePageButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    b->setIconSize(QSize(25, 25));
    return b;
}

// autoRefresh is asked after a change whether to rescan at once. build() must run here, as it sets
// every widget and action member.
MainListPage::MainListPage(catalogue::AppState &state, core::Prompter &prompter, std::function<bool()> autoRefresh,
                           QWidget *parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_autoRefresh(std::move(autoRefresh))
{
    setObjectName(QStringLiteral("MainPage"));
    build();
}

// Every handler of the page goes through here, so each runs inside core::runGuarded with this
// page's prompter.
void MainListPage::guarded(const std::function<void()> &handler)
{
    core::runGuarded(m_prompter, handler);
}

void MainListPage::build()
{
    // The list view works on the shared mod list in m_state, not on a copy.
    m_fileList = new listview::ModListView(m_state.FModList, this);
    m_fileList->setObjectName(QStringLiteral("FileListView"));
    m_contentIndex = new catalogue::BackgroundIndex(this);
    m_fileList->setContentIndex(m_contentIndex);
    // When the worker's read ends, the contents box and any open files or conflicts dialogs are
    // redrawn from the new index.
    connect(m_contentIndex, &catalogue::BackgroundIndex::updated, this, [this] {
        guarded([this] {
            showContents();
            refreshDialogs();
        });
    });
    m_catalogue = new catalogue::ModCatalogue(m_state, this);
    // A change in the catalogue refills the list, restarts the index read and redraws the panel
    // and dialogs.
    connect(m_catalogue, &catalogue::ModCatalogue::changed, this, [this] { guarded([this] { refreshViews(); }); });
    m_filePanel = new listview::ModDetailsPanel(this);
    m_filePanel->setObjectName(QStringLiteral("FilePanel"));
    m_filePanel->setAccessibleName(QStringLiteral("Mod Info"));

    // The filter sits above the list it narrows.
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("FilterEdit"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Filter by title, file name or category (Ctrl+F)"));
    m_filterEdit->setAccessibleName(QStringLiteral("Filter"));
    m_filterEdit->setClearButtonEnabled(true);
    // Down goes on into the list below, as in a search field over a list.
    m_filterEdit->installEventFilter(this);
    connect(m_filterEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { guarded([&] { m_fileList->setFilterText(text); }); });
    // Escape clears the filter only while the filter box has the focus, as the shortcut is tied to
    // that widget.
    auto *clearFilter = new QAction(m_filterEdit);
    clearFilter->setShortcut(QKeySequence(Qt::Key_Escape));
    clearFilter->setShortcutContext(Qt::WidgetShortcut);
    m_filterEdit->addAction(clearFilter);
    connect(clearFilter, &QAction::triggered, m_filterEdit, &QLineEdit::clear);
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(m_filterEdit);
    listColumn->addWidget(m_fileList, 1);

    auto *top = new QHBoxLayout;
    top->addLayout(listColumn, 1);
    top->addWidget(m_filePanel, 0);

    m_buttonGrid = new QGridLayout;
    // The order of this table is the order of the buttons in the grid and in the tab chain. The
    // handlers read m_install, m_tools and m_gameBar when clicked, not when the table is built.
    const struct {
        const char *name;
        const char *caption;
        std::function<void()> handler;
    } cmds[] = {
        {"RefBut", "Refresh", [this] { RefButClick(); }},
        {"InsBut", "Install new Mod", [this] { m_install->pickAndInstall(); }},
        {"ExportBut", "Export ZIP package", [this] { m_tools->exportToZip(selectedRows()); }},
        {"DelBut", "Delete selected", [this] { DelButClick(); }},
        {"ConvBut", "Convert/Extract VPK", [this] { m_tools->convertMods(selectedRows()); }},
        {"PatchBut", "Patch", [this] { m_tools->applyPatches(selectedRows()); }},
        {"LaunchBut", "Launch TF2", [this] { m_gameBar->LaunchButClick(); }},
        {"SetsBut", "Mod sets", [this] { ModSetsDialog::showFor(*this, m_state, m_prompter); }},
    };
    for (const auto &c : cmds) {
        auto *b = makePageButton(QString::fromLatin1(c.name), QString::fromLatin1(c.caption), this);
        // The handler is copied into the slot because the table is a local array that is gone once
        // build returns.
        connect(b, &QPushButton::clicked, this, [this, h = c.handler] { guarded(h); });
        m_buttons << b;
    }
    // A first arrangement, made before the page's layout exists; resizeEvent arranges again
    // whenever the width changes.
    arrangeButtons();

    auto *grouping = new QHBoxLayout;
    m_groupCheck = new QCheckBox(QStringLiteral("Enable Grouping"), this);
    m_groupCheck->setObjectName(QStringLiteral("GroupCheckBox"));
    grouping->addWidget(m_groupCheck);
    const char *radioNames[] = {"EnabledRadioBut", "TypeRadioBut", "CategRadioBut"};
    const char *radioCaptions[] = {"Group by Enabled/Disabled", "Group by Type", "Group by Category"};
    for (int i = 0; i < 3; ++i) {
        m_groupRadios[i] = new QRadioButton(QString::fromLatin1(radioCaptions[i]), this);
        m_groupRadios[i]->setObjectName(QString::fromLatin1(radioNames[i]));
        // The radios stay disabled until grouping is switched on; the first is preselected, so
        // switching on alone groups by Enabled/Disabled.
        m_groupRadios[i]->setEnabled(false);
        grouping->addWidget(m_groupRadios[i]);
        connect(m_groupRadios[i], &QRadioButton::clicked, this, [this] { guarded([this] { ApplyGrouping(); }); });
    }
    m_groupRadios[0]->setChecked(true);
    grouping->addStretch(1);
    m_versionInfo = new QLabel(this);
    m_versionInfo->setObjectName(QStringLiteral("VersionInfo"));
    grouping->addWidget(m_versionInfo);
    connect(m_groupCheck, &QCheckBox::clicked, this, [this] { guarded([this] { GroupCheckBoxClick(); }); });

    // The bar watches this page, so its checks for the game run only while this page is shown.
    m_gameBar = new GameBar(this, m_prompter);
    m_folderBar = new QFrame(this);
    m_folderBar->setObjectName(QStringLiteral("FolderBar"));
    m_folderBar->setAccessibleName(QStringLiteral("Game folder not available"));
    m_folderBar->setFrameShape(QFrame::StyledPanel);
    m_folderText = new QLabel(m_folderBar);
    m_folderText->setObjectName(QStringLiteral("FolderBarText"));
    m_folderText->setWordWrap(true);
    m_folderText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = makePageButton(QStringLiteral("FolderRetryBut"), QStringLiteral("Retry"), m_folderBar);
    auto *change = makePageButton(QStringLiteral("FolderChangeBut"), QStringLiteral("Change folder"), m_folderBar);
    // Retry and Change folder are only passed on as signals; the page itself does nothing with the
    // folder.
    connect(retry, &QPushButton::clicked, this, &MainListPage::retryFolderRequested);
    connect(change, &QPushButton::clicked, this, &MainListPage::changeFolderRequested);
    auto *folderRow = new QHBoxLayout(m_folderBar);
    folderRow->addWidget(m_folderText, 1);
    folderRow->addWidget(retry);
    folderRow->addWidget(change);
    // Hidden until showFolderUnavailable is given a non-empty folder.
    m_folderBar->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_gameBar);
    layout->addWidget(m_folderBar);
    layout->addLayout(top, 1);
    layout->addLayout(m_buttonGrid);
    layout->addLayout(grouping);

    // List events.
    connect(m_fileList, &listview::ModListView::modChecked, this,
            [this](const catalogue::KestrelModPtr &mod, bool checked) {
                guarded([&] { FileListViewItemChecked(mod, checked); });
            });
    connect(m_fileList, &listview::ModListView::selectionChanged, this,
            [this] { guarded([this] { FileListViewClick(); }); });
    connect(m_fileList, &listview::ModListView::modDoubleClicked, this,
            [this] { guarded([this] { FileListViewDblClick(); }); });
    connect(m_fileList, &listview::ModListView::contextMenuRequested, this, &MainListPage::showMainPopupMenu);
    // A mod dropped on another is combined with it; each is paired with its current check state
    // through row().
    connect(m_fileList, &listview::ModListView::modDropped, this,
            [this](const catalogue::KestrelModPtr &a, const catalogue::KestrelModPtr &b) {
                guarded([&] { m_tools->combineMods(row(a), row(b)); });
            });
    connect(m_filePanel, &listview::ModDetailsPanel::doubleClicked, this,
            [this] { guarded([this] { FilePanelDblClick(); }); });
    connect(m_filePanel, &listview::ModDetailsPanel::pictureDoubleClicked, this,
            [this] { guarded([this] { ModIMGDblClick(); }); });
    connect(m_filePanel, &listview::ModDetailsPanel::pictureContextMenu, this, &MainListPage::showThumbPopupMenu);
    // The panel's buttons act on the mod it shows.
    const auto onShown = [this](auto handler) {
        return [this, handler] {
            guarded([this, &handler] {
                if (const catalogue::KestrelModPtr mod = shownMod())
                    handler(mod);
            });
        };
    };
    connect(m_filePanel, &listview::ModDetailsPanel::fixNamesClicked, this,
            onShown([this](const catalogue::KestrelModPtr &mod) { FixNamesActExecute({mod}); }));
    listview::ModContentsBox *box = m_filePanel->contentsBox();
    connect(box, &listview::ModContentsBox::filesClicked, this,
            onShown([this](const catalogue::KestrelModPtr &mod) { showModFiles(mod); }));
    connect(box, &listview::ModContentsBox::conflictsClicked, this,
            onShown([this](const catalogue::KestrelModPtr &mod) { showModConflicts(mod); }));
    connect(box, &listview::ModContentsBox::loadEarlierClicked, this,
            onShown([this](const catalogue::KestrelModPtr &mod) { LoadEarlierActExecute(mod); }));
    connect(box, &listview::ModContentsBox::loadLaterClicked, this,
            onShown([this](const catalogue::KestrelModPtr &mod) { LoadLaterActExecute(mod); }));

    // Actions of the main list: Ctrl+A, Ctrl+P and Ctrl+R anywhere in the
    // window (see windowActions); Del and Ctrl+E only while the list has the
    // focus.
    auto action = [this](const char *caption, const QKeySequence &keys, Qt::ShortcutContext context,
                         std::function<void()> handler) {
        auto *a = new QAction(QString::fromLatin1(caption), this);
        a->setShortcut(keys);
        a->setShortcutContext(context);
        connect(a, &QAction::triggered, this, [this, h = std::move(handler)] { guarded(h); });
        return a;
    };
    m_selectAllAct =
        action("Select All", QKeySequence(Qt::CTRL | Qt::Key_A), Qt::WindowShortcut, [this] { SelectAllActExecute(); });
    m_deleteAct =
        action("Delete selected", QKeySequence(Qt::Key_Delete), Qt::WidgetShortcut, [this] { DeleteActExecute(); });
    m_convertAct = action("Convert/Extract VPK", QKeySequence(Qt::CTRL | Qt::Key_E), Qt::WidgetShortcut,
                          [this] { CovertActExecute(); });
    m_patchAct = action("Patch", QKeySequence(Qt::CTRL | Qt::Key_P), Qt::WindowShortcut,
                        [this] { m_tools->applyPatches(selectedRows()); });
    m_refreshAct = action("Refresh", QKeySequence(Qt::CTRL | Qt::Key_R), Qt::WindowShortcut, [this] { RefButClick(); });
    // Refresh answers both Ctrl+R and F5.
    m_refreshAct->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)});
    // F2 and Enter act on the list's selection while the list has the focus.
    m_renameAct = action("Rename...", QKeySequence(Qt::Key_F2), Qt::WidgetShortcut, [this] {
        const QList<catalogue::KestrelModPtr> selected = m_fileList->selectedMods();
        if (selected.size() == 1)
            RenameActExecute(selected.first());
    });
    // Return and Enter act like a double click: they show the first selected mod in the file
    // manager.
    m_openFolderAct =
        action("Open folder", QKeySequence(Qt::Key_Return), Qt::WidgetShortcut, [this] { FileListViewDblClick(); });
    m_openFolderAct->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    m_findAct = action("Filter", QKeySequence(Qt::CTRL | Qt::Key_F), Qt::WindowShortcut, [this] {
        m_filterEdit->setFocus(Qt::ShortcutFocusReason);
        m_filterEdit->selectAll();
    });
    // The four widget-shortcut actions are added to the list's view, so their keys work only while
    // it has the focus.
    m_fileList->view()->addAction(m_deleteAct);
    m_fileList->view()->addAction(m_convertAct);
    m_fileList->view()->addAction(m_renameAct);
    m_fileList->view()->addAction(m_openFolderAct);

    // Tab goes from the filter through the list, the details panel's links
    // and buttons, the command buttons and the grouping row, as they read.
    QList<QWidget *> chain = {m_filterEdit, m_fileList->view()};
    chain += m_filePanel->focusChain();
    for (QPushButton *b : std::as_const(m_buttons))
        chain << b;
    chain << m_groupCheck << m_groupRadios[0] << m_groupRadios[1] << m_groupRadios[2];
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Only Down with no modifier key is taken; Shift+Down and the other keys still reach the filter
// box. Returning true keeps the key from the box.
bool MainListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        m_fileList->enterFromAbove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Lays the buttons out in the fewest rows whose width fits the page. For example, 8 buttons each
// 100 wide with spacing 6 need 842 in one row; with 500 of room, two rows of 4 need 418 and fit,
// so 4 columns are used.
void MainListPage::arrangeButtons()
{
    const int count = static_cast<int>(m_buttons.size());
    // At least 6, also when the grid reports no spacing of its own.
    const int spacing = std::max(6, m_buttonGrid->horizontalSpacing());
    // No margins while the page has no layout yet, as during build.
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int room = width() - margins.left() - margins.right();
    // A grid of the given columns is as wide as its widest button of each column.
    const auto widthOf = [&](int columns) {
        // Column c holds buttons c, c+columns, c+2·columns and so on, so its width is that of its
        // widest button.
        int total = spacing * (columns - 1);
        for (int c = 0; c < columns; ++c) {
            int widest = 0;
            for (int i = c; i < count; i += columns)
                widest = std::max(widest, m_buttons[i]->sizeHint().width());
            total += widest;
        }
        return total;
    };
    // The fewest rows that fit: one on a wide window, more on a narrow one.
    int columns = count;
    for (int rows = 1; rows <= count; ++rows) {
        // Rows rounded up to whole columns: 8 buttons in 3 rows give 3 columns. When nothing fits,
        // the loop ends at one column.
        columns = (count + rows - 1) / rows;
        if (widthOf(columns) <= room)
            break;
    }
    // An unchanged column count leaves the grid alone, so a resize does not take every button out
    // and put it back.
    if (columns == m_buttonColumns)
        return;
    m_buttonColumns = columns;
    for (QPushButton *b : std::as_const(m_buttons))
        m_buttonGrid->removeWidget(b);
    // Buttons go in reading order: with 3 columns, button 4 lands in row 1, column 1.
    for (int i = 0; i < count; ++i)
        m_buttonGrid->addWidget(m_buttons[i], i / columns, i % columns);
}

void MainListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeButtons();
}

// An empty folder hides the bar; any other folder shows it with that folder named in the text.
void MainListPage::showFolderUnavailable(const QString &folder)
{
    m_folderBar->setVisible(!folder.isEmpty());
    if (folder.isEmpty())
        return;
    m_folderText->setText(QStringLiteral("The game folder \"%1\" is not available. If it is on a drive or SD card, "
                                         "connect it and press Retry, or choose another folder.")
                              .arg(QDir::toNativeSeparators(folder)));
}

// The four window-wide actions. They are added to no widget here, and their shortcuts work only
// once added to a widget of the window.
QList<QAction *> MainListPage::windowActions() const
{
    return {m_selectAllAct, m_patchAct, m_refreshAct, m_findAct};
}

// Null for any mode outside 1 to 3.
QRadioButton *MainListPage::groupRadio(int mode) const
{
    return (mode >= 1 && mode <= 3) ? m_groupRadios[mode - 1] : nullptr;
}

void MainListPage::RefButClick()
{
    // The button always scans, whatever Auto Refresh says.
    ScanModFolders(true);
}

// Callers pass the Auto Refresh setting here, so false means the list stays as it is until the
// next scan.
void MainListPage::ScanModFolders(bool doScan)
{
    if (!doScan)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList problems = m_catalogue->rescan();
    QApplication::restoreOverrideCursor();
    // Each problem is told once per run, not at every rescan.
    QStringList fresh;
    // m_reportedScanProblems keeps growing for the whole run, so a problem that was already shown
    // is not shown again.
    for (const QString &problem : problems)
        if (!m_reportedScanProblems.contains(problem))
            fresh << problem;
    if (!fresh.isEmpty()) {
        m_reportedScanProblems += fresh;
        // At most 20 problems are listed, then "..."; with 25 new ones, 20 are shown, yet all 25
        // are marked as reported.
        m_prompter.ask(QStringLiteral("Mod info files"),
                       QStringLiteral("Some mod info files could not be used; those mods are listed under their "
                                      "file names.\n\n") +
                           fresh.mid(0, 20).join(u'\n') + (fresh.size() > 20 ? QStringLiteral("\n...") : QString()),
                       core::Prompter::Ok, core::Prompter::Icon::Warning);
    }
}

void MainListPage::refreshViews()
{
    // The refill keeps the selection by mod name, since the records themselves may have been
    // replaced.
    m_fileList->refill(listview::ModListView::Selection::KeptByName);
    // What the mods hold is read on a worker: the list is usable meanwhile,
    // and the marks appear when the read ends.
    m_contentIndex->refresh(m_state, QList<catalogue::KestrelModPtr>(m_state.FModList.begin(), m_state.FModList.end()));
    // Redraws the panel from the selection kept through the refill.
    FileListViewClick();
    refreshDialogs();
}

void MainListPage::GroupCheckBoxClick()
{
    // The radios are enabled only while grouping is on.
    const bool on = m_groupCheck->isChecked();
    for (QRadioButton *r : m_groupRadios)
        r->setEnabled(on);
    ApplyGrouping();
}

void MainListPage::ApplyGrouping()
{
    using G = listview::ModListView::Grouping;
    // Indexed by groupingMode: 0 is no grouping, 2 is ByType.
    static const G byMode[] = {G::None, G::ByEnabled, G::ByType, G::ByCategory};
    m_fileList->setGrouping(byMode[groupingMode()]);
}

// 0 when grouping is off or no radio is checked, else 1 to 3 in radio order: the numbering
// SettingsTarget::selectGrouping uses.
int MainListPage::groupingMode() const
{
    if (!m_groupCheck->isChecked())
        return 0;
    for (int i = 0; i < 3; ++i)
        if (m_groupRadios[i]->isChecked())
            return i + 1;
    return 0;
}

// Modes outside 1 to 3 are ignored. GroupCheckBoxClick applies the radio checked before, then the
// chosen radio is checked and applied. setChecked emits no clicked signal, which is why
// ApplyGrouping is called here directly.
void MainListPage::selectGrouping(int mode)
{
    if (mode < 1 || mode > 3)
        return;
    m_groupCheck->setChecked(true);
    GroupCheckBoxClick();
    m_groupRadios[mode - 1]->setChecked(true);
    ApplyGrouping();
}

void MainListPage::FileListViewItemChecked(const catalogue::KestrelModPtr &mod, bool checked)
{
    // Check changes that the list makes itself while it fills, and a null mod, move nothing.
    if (m_fileList->filling() || !mod)
        return;
    // The folders were set when the game folder was applied: an emptied or
    // edited box moves nothing until it is applied.
    const QStringList errors = catalogue::moveMods(m_state, catalogue::modsActedOn(mod, m_fileList->selectedMods()),
                                                   checked, m_gameBar->runningCheck());
    // The errors are thrown only after the rescan, so the list already matches the disk when the
    // error reaches guarded.
    ScanModFolders(m_autoRefresh());
    if (!errors.isEmpty())
        throw core::KestrelError(errors.join(u'\n'));
}

void MainListPage::SelectAllActExecute()
{
    m_fileList->selectAll();
}

QString MainListPage::folderOf(const catalogue::KestrelModPtr &mod) const
{
    // The check box, not the mod's record, picks the enabled or disabled folder.
    return m_fileList->isChecked(mod) ? m_state.FCustomPath : m_state.FDisabledPath;
}

void MainListPage::FileListViewDblClick()
{
    const catalogue::KestrelModPtr mod = m_fileList->firstSelectedMod();
    if (!mod)
        return;
    // value(0) gives an empty name for a mod with no file names, so the path is then the folder
    // itself.
    const QString path = folderOf(mod) + catalogue::modFileNames(*mod).value(0);
    // m_showInFolder replaces the file manager when it is set; otherwise the platform's file
    // manager is used.
    if (m_showInFolder)
        m_showInFolder(path);
    else
        platform::showInFileManager(path);
}

void MainListPage::DelButClick()
{
    const QList<catalogue::KestrelModPtr> selected = m_fileList->selectedMods();
    if (selected.isEmpty())
        return;
    // Three selected mods give "Delete 3 files?"; a single one is named by its title.
    const QString question = selected.size() > 1 ? QStringLiteral("Delete ") + QString::number(selected.size()) +
                                                       QStringLiteral(" files?\n\nThey go to the trash.")
                                                 : QStringLiteral("Delete ") + selected.first()->Title +
                                                       QStringLiteral("\n\nIt goes to the trash.");
    if (!m_prompter.confirm(QStringLiteral("Are you sure?"), question))
        return;
    catalogue::deleteMods(m_state, selected, m_prompter);
    // The panel showed one of them; with Auto Refresh off their rows stay
    // until the next scan, but the panel shows no mod that is gone.
    m_filePanel->clear();
    ScanModFolders(m_autoRefresh());
}

void MainListPage::CovertActExecute()
{
    // Runs only while the list view holds the focus.
    if (m_fileList->view()->hasFocus())
        m_tools->convertMods(selectedRows());
}

catalogue::SelectedMod MainListPage::row(const catalogue::KestrelModPtr &mod) const
{
    // Pairs a mod with its current check state; a null mod counts as unchecked.
    return catalogue::SelectedMod{mod, mod && m_fileList->isChecked(mod)};
}

QList<catalogue::SelectedMod> MainListPage::selectedRows() const
{
    QList<catalogue::SelectedMod> rows;
    for (const catalogue::KestrelModPtr &mod : m_fileList->selectedMods())
        rows.append(row(mod));
    return rows;
}

void MainListPage::DeleteActExecute()
{
    if (m_fileList->view()->hasFocus())
        DelButClick();
}

// Used by the panel and its buttons, so neither acts on a mod whose file has gone.
catalogue::KestrelModPtr MainListPage::shownMod() const
{
    // The first selected mod that is still on disk: with Auto Refresh off a
    // deleted mod's row stays until the next scan.
    for (const catalogue::KestrelModPtr &candidate : m_fileList->selectedMods())
        if (QFileInfo::exists(folderOf(candidate) + catalogue::modFileNames(*candidate).value(0)))
            return candidate;
    return nullptr;
}

void MainListPage::FileListViewClick()
{
    const catalogue::KestrelModPtr mod = shownMod();
    if (!mod) {
        m_filePanel->clear();
        return;
    }
    // The last argument is true only while the Cobalt style is active.
    m_filePanel->showMod(*mod, m_fileList->columnTexts(mod), m_state.FInfoPath, false, true,
                         ThemeManager::activeStyleName() == u"Cobalt");
    showContents();
}

void MainListPage::showContents()
{
    // The enabled count is passed as the last place in the load order.
    if (const catalogue::KestrelModPtr mod = shownMod())
        m_filePanel->contentsBox()->showMod(*mod, *m_contentIndex, enabledCount(m_state));
}

void MainListPage::refreshDialogs()
{
    // Finds a mod in the current list by name, so a dialog opened on an older record is matched to
    // the new record.
    const auto listed = [this](const QString &name) -> catalogue::KestrelModPtr {
        for (const catalogue::KestrelModPtr &mod : m_state.FModList)
            if (mod->Name == name)
                return mod;
        return nullptr;
    };
    // Only direct children are looked at, which are the dialogs showModFiles and showModConflicts
    // open with this page as parent. A dialog whose mod is no longer listed is closed.
    for (auto *dialog : findChildren<listview::ConflictFilesDialog *>(Qt::FindDirectChildrenOnly)) {
        const catalogue::KestrelModPtr mod = listed(dialog->modName());
        if (!mod) {
            dialog->close();
            continue;
        }
        // Only a mod the game loads has conflicts; until the index has read the
        // change, a mod just disabled is still in its report.
        static const catalogue::ConflictReport none;
        dialog->setGameFolders(m_state);
        dialog->showMod(*mod, m_contentIndex->conflictsOf(*mod) ? m_contentIndex->conflicts() : none);
    }
    for (auto *dialog : findChildren<listview::ModFilesDialog *>(Qt::FindDirectChildrenOnly)) {
        if (const catalogue::KestrelModPtr mod = listed(dialog->modName())) {
            dialog->setGameFolders(m_state);
            dialog->showMod(*mod, m_contentIndex->index().contents(*mod));
        } else
            dialog->close();
    }
}

// The dialog deletes itself when closed, and open() returns at once, so the page stays usable
// beneath it.
void MainListPage::showModFiles(const catalogue::KestrelModPtr &mod)
{
    auto *dialog = new listview::ModFilesDialog(*mod, m_contentIndex->index().contents(*mod), this);
    dialog->setGameFolders(m_state); // where the previews read the files
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainListPage::showModConflicts(const catalogue::KestrelModPtr &mod)
{
    auto *dialog = new listview::ConflictFilesDialog(*mod, m_contentIndex->conflicts(), this);
    dialog->setGameFolders(m_state); // where the previews read the files
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// The panel is cleared first, as the mod it showed may no longer exist under its old name. A name
// that the scan no longer finds leaves the selection as the refill left it.
void MainListPage::rescanAndSelect(const QString &name)
{
    m_filePanel->clear();
    ScanModFolders(true);
    if (const catalogue::KestrelModPtr renamed = m_state.FModList.FindMod(name)) {
        m_fileList->selectMod(renamed);
        FileListViewClick();
    }
}

void MainListPage::LoadEarlierActExecute(const catalogue::KestrelModPtr &mod)
{
    moveInLoadOrder(mod, true);
}

void MainListPage::LoadLaterActExecute(const catalogue::KestrelModPtr &mod)
{
    moveInLoadOrder(mod, false);
}

void MainListPage::moveInLoadOrder(const catalogue::KestrelModPtr &clicked, bool earlier)
{
    // The order is worked out from the disk as it is now: a box ticked or
    // unticked since the last scan changed it.
    ScanModFolders(true);
    // The clicked record dates from before the scan; its name finds the current record, whose
    // Enabled then decides.
    const catalogue::KestrelModPtr mod = m_state.FModList.FindMod(clicked->Name);
    if (!mod || !mod->Enabled) {
        m_prompter.notice(QStringLiteral("Only enabled mods have a place in the game's load order."));
        return;
    }
    const QList<catalogue::KestrelModPtr> all(m_state.FModList.begin(), m_state.FModList.end());
    const QList<catalogue::KestrelModPtr> order = catalogue::loadOrder(all);
    const qsizetype place = order.indexOf(mod);
    const qsizetype neighbourPlace = earlier ? place - 1 : place + 1;
    const QString newBase = earlier ? catalogue::loadEarlierName(*mod, all) : catalogue::loadLaterName(*mod, all);
    // A mod at place 0 moved earlier gives place -1, and the first-mod notice. An empty new name
    // also ends here.
    if (neighbourPlace < 0 || neighbourPlace >= order.size() || newBase.isEmpty()) {
        m_prompter.notice(earlier ? QStringLiteral("%1 is the first mod the game loads.").arg(mod->Name)
                                  : QStringLiteral("%1 is the last mod the game loads.").arg(mod->Name));
        return;
    }
    const QString newName = catalogue::renamedFileName(*mod, newBase);
    // Moving later past X reads "loads it after X, and takes the files both hold from X".
    const QString question =
        QStringLiteral("Rename %1 to %2?\n\nThe game then loads it %3 %4, and takes the files both hold from %5.")
            .arg(mod->Name, newName, earlier ? QStringLiteral("before") : QStringLiteral("after"),
                 order[neighbourPlace]->Name, earlier ? QStringLiteral("it") : order[neighbourPlace]->Name);
    if (m_prompter.ask(earlier ? QStringLiteral("Load earlier") : QStringLiteral("Load later"), question,
                       core::Prompter::Yes | core::Prompter::No, core::Prompter::Icon::Question) != core::Prompter::Yes)
        return;
    const catalogue::ModRename result = catalogue::renameMod(m_state, *mod, newBase);
    // The list is rebuilt and a mod reselected before a failed rename's status is thrown: the new
    // name on success, the old name otherwise.
    rescanAndSelect(result.status ? result.newName : mod->Name);
    result.status.orThrow();
}

void MainListPage::RenameActExecute(const catalogue::KestrelModPtr &mod)
{
    QString base = catalogue::modBaseName(*mod);
    // askText edits base in place; a cancelled dialog renames nothing.
    if (!m_prompter.askText(QStringLiteral("Rename"),
                            mod->IsFolder ? QStringLiteral("New folder name:") : QStringLiteral("New package name:"),
                            base))
        return;
    // The check box says where the mod lies now, whatever the record said at the scan.
    catalogue::KestrelMod now = *mod;
    now.Enabled = m_fileList->isChecked(mod);
    const catalogue::ModRename result = catalogue::renameMod(m_state, now, base.trimmed());
    // A failed rename throws here, before any rescan; on success the list is rebuilt with the new
    // name selected.
    result.status.orThrow();
    rescanAndSelect(result.newName);
}

void MainListPage::FilePanelDblClick()
{
    const catalogue::KestrelModPtr mod = m_fileList->firstSelectedMod();
    if (!mod)
        return;
    // Acts on the first selected mod, even one that is no longer on disk.
    emit editorRequested(mod);
}

void MainListPage::ModIMGDblClick()
{
    const catalogue::KestrelModPtr mod = m_fileList->firstSelectedMod();
    if (!mod)
        return;
    // The picture is the mod's name plus .png in the info folder, and it is opened only when it
    // exists.
    const QString file = m_state.FInfoPath + mod->Name + QStringLiteral(".png");
    if (QFileInfo::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void MainListPage::showMainPopupMenu(const QPoint &globalPos)
{
    // No menu opens without a selected mod.
    if (!m_fileList->firstSelectedMod())
        return;
    QMenu menu(this);
    fillMainPopupMenu(menu);
    menu.exec(globalPos);
}

// fillMainPopupMenu returns before the menu runs, so every slot captures the values it needs by
// copy.
void MainListPage::fillMainPopupMenu(QMenu &menu)
{
    // The menu belongs to the list, so its items act as the list's keys do
    // while it has the focus, whatever holds the focus once the menu closes.
    const struct {
        QAction *like;
        std::function<void()> handler;
    } items[] = {
        {m_selectAllAct, [this] { SelectAllActExecute(); }},
        {m_convertAct, [this] { m_tools->convertMods(selectedRows()); }},
        {m_patchAct, [this] { m_tools->applyPatches(selectedRows()); }},
        {m_deleteAct, [this] { DelButClick(); }},
    };
    for (const auto &item : items) {
        // Each item borrows the caption and keys of a page action but has its own handler, which
        // skips the focus checks of CovertActExecute and DeleteActExecute.
        QAction *a = menu.addAction(item.like->text());
        a->setShortcut(item.like->shortcut()); // shown beside the caption
        connect(a, &QAction::triggered, this, [this, h = item.handler] { guarded(h); });
    }
    // One mod: its place in the load order and its name.
    const QList<catalogue::KestrelModPtr> selected = m_fileList->selectedMods();
    if (selected.size() == 1) {
        const catalogue::KestrelModPtr mod = selected.first();
        menu.addSeparator();
        const struct {
            const char *caption;
            bool enabled;
            void (MainListPage::*handler)(const catalogue::KestrelModPtr &);
        } single[] = {
            {"Load earlier", catalogue::hasLoadOrderNeighbour(*mod, true, enabledCount(m_state)),
             &MainListPage::LoadEarlierActExecute},
            {"Load later", catalogue::hasLoadOrderNeighbour(*mod, false, enabledCount(m_state)),
             &MainListPage::LoadLaterActExecute},
            {"Rename...", true, &MainListPage::RenameActExecute},
        };
        for (const auto &item : single) {
            QAction *a = menu.addAction(QString::fromLatin1(item.caption));
            a->setEnabled(item.enabled);
            // The mod is captured by copy, since selected is gone by the time the item is chosen.
            connect(a, &QAction::triggered, this,
                    [this, mod, h = item.handler] { guarded([this, &mod, h] { (this->*h)(mod); }); });
        }
    }
    // Fix names for Linux appears only when a selected mod has a name problem, and acts on just
    // those mods.
    QList<catalogue::KestrelModPtr> withProblem;
    for (const catalogue::KestrelModPtr &mod : selected)
        if (!mod->LinuxNameProblem.isEmpty())
            withProblem << mod;
    if (withProblem.isEmpty())
        return;
    menu.addSeparator();
    QAction *fix = menu.addAction(QStringLiteral("Fix names for Linux"));
    connect(fix, &QAction::triggered, this,
            [this, withProblem] { guarded([this, &withProblem] { FixNamesActExecute(withProblem); }); });
}

void MainListPage::FixNamesActExecute(const QList<catalogue::KestrelModPtr> &mods)
{
    QList<catalogue::NameFix> fixes;
    for (const catalogue::KestrelModPtr &mod : mods) {
        // A mod whose problem has gone by now is skipped; when no mod is left, nothing is scanned
        // or shown.
        if (mod->LinuxNameProblem.isEmpty())
            continue;
        // The check box says where the mod lies now, whatever the record said at the scan.
        catalogue::KestrelMod now = *mod;
        now.Enabled = m_fileList->isChecked(mod);
        fixes << catalogue::fixNamesForLinux(m_state, now);
    }
    if (fixes.isEmpty())
        return;
    // The old names are gone from the disk: the rows are rebuilt whatever Auto Refresh says.
    m_filePanel->clear();
    ScanModFolders(true);
    // The summary comes after the rescan, so the list already shows the new names.
    m_prompter.ask(QStringLiteral("Fix names for Linux"), catalogue::nameFixSummary(fixes), core::Prompter::Ok,
                   core::Prompter::Icon::Information);
}

void MainListPage::showThumbPopupMenu(const QPoint &globalPos)
{
    if (!m_fileList->firstSelectedMod())
        return;
    QMenu menu(this);
    QAction *import = menu.addAction(QStringLiteral("Import Thumbnail"));
    // exec returns the chosen action, or null when the menu is closed; only Import Thumbnail acts.
    if (menu.exec(globalPos) == import)
        guarded([this] { m_tools->importThumbnail(selectedRows()); });
}

} // namespace app
