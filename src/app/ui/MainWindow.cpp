#include "app/ui/MainWindow.h"

#include "app/CommandLine.h"
#include "app/ui/MainListPage.h"
#include "app/ui/Subsystems.h"
#include "app/ui/Themes.h"
#include "install/ui/InstallManagerPage.h"
#include "online/ModSiteCapture.h"

#include "KestrelVersion.h"
#include "catalogue/ModFolderOps.h"
#include "catalogue/ModScan.h"
#include "catalogue/MoveJournal.h"
#include "catalogue/SplitPackage.h"
#include "core/FileOps.h"
#include "core/HandlerGuard.h"
#include "core/KestrelError.h"
#include "core/TextFile.h"
#include "core/ui/QtPrompter.h"
#include "listview/ui/ModDetailsPanel.h"
#include "platform/Platform.h"
#include "platform/SteamLibraries.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

const QString kMainPage = QStringLiteral("MainPage");
const QString kEditPage = QStringLiteral("TagEditPage");
const QString kInstPage = QStringLiteral("InstPage");
const QString kSitePage = QStringLiteral("ModSitePage");
const QString kSetPage = QStringLiteral("SetPage");

// The first size, where the screen has room for it.
const QSize kDesignedSize(890, 580);
// The smallest window: with a title bar and frame it fits a 1280x800 screen
// at 150 % scaling (853x533 logical pixels), the Steam Deck's usual setting.
const QSize kSmallestSize(820, 500);

// The available area of the screen showing most of place (the primary screen
// when none shows 100x100 pixels of it); empty without screens.
QRect screenAreaFor(const QRect &place, bool *onAScreen = nullptr)
{
    QRect best;
    int bestSeen = 0;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect seen = s->availableGeometry().intersected(place);
        if (seen.width() >= 100 && seen.height() >= 100 && seen.width() * seen.height() > bestSeen) {
            bestSeen = seen.width() * seen.height();
            best = s->availableGeometry();
        }
    }
    if (onAScreen)
        *onAScreen = bestSeen > 0;
    if (best.isEmpty() && QGuiApplication::primaryScreen())
        best = QGuiApplication::primaryScreen()->availableGeometry();
    return best;
}

} // namespace

MainWindow::MainWindow(Options options, QWidget *parent) : QMainWindow(parent), m_options(std::move(options))
{
    if (m_options.prompter) {
        m_prompter = m_options.prompter;
    } else {
        m_ownPrompter = std::make_unique<core::QtPrompter>(this);
        m_prompter = m_ownPrompter.get();
    }
    if (m_options.workingDir.isEmpty())
        m_options.workingDir = QDir::currentPath();
    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::guarded(const std::function<void()> &handler)
{
    core::runGuarded(*m_prompter, handler);
}

QString MainWindow::GetVersionText()
{
    return QString::fromLatin1(KESTREL_VERSION_TEXT);
}

QString MainWindow::GetCommandLinePath() const
{
    return m_options.arguments.join(QString());
}

QStringList MainWindow::commandLineFiles() const
{
    return app::commandLineFiles(m_options.arguments);
}

void MainWindow::FormCreate()
{
    const QString base = m_options.dataFolderBase.isEmpty() ? platform::dataFolderBase() : m_options.dataFolderBase;
    m_state.FDataFolder = base + QStringLiteral("/Kestrel/");
    m_settingsPath = m_state.FDataFolder + QStringLiteral("Kestrel.cfg");
    QDir().mkdir(m_state.FDataFolder);

    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Kestrel"));
    QFont f = font();
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(9);
    setFont(f);

    m_pager = new QTabWidget;
    m_pager->setObjectName(QStringLiteral("MainPager"));
    m_pager->setAccessibleName(QStringLiteral("Pages"));
    m_pager->setDocumentMode(true);
    // On a screen smaller than the smallest window (1280x800 at 200 %) the
    // pages scroll instead of being cut; at any larger size no scroll bar shows.
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("PagerScroll"));
    scroller->setAccessibleName(QStringLiteral("Pages"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(m_pager);
    setCentralWidget(scroller);
    const struct {
        const QString &name;
        const char *caption;
    } pages[] = {{kMainPage, "Modifications List"},
                 {kEditPage, "ModEditor"},
                 {kInstPage, "Install Manager"},
                 {kSitePage, "Mod Site"},
                 {kSetPage, "Settings"}};
    for (const auto &p : pages) {
        QWidget *w = nullptr;
        if (p.name == kMainPage) {
            m_mainList = new MainListPage(m_state, *m_prompter, [this] { return autoRefresh(); });
            addActions(m_mainList->windowActions());
            connect(m_mainList, &MainListPage::retryFolderRequested, this,
                    [this] { guarded([this] { retryUnavailableFolder(); }); });
            connect(m_mainList, &MainListPage::changeFolderRequested, this,
                    [this] { guarded([this] { OpenFoldButClick(); }); });
            w = m_mainList;
        } else if (p.name == kSetPage) {
            m_settings = new SettingsPage(m_state, *m_prompter, [this](const QString &folder) {
                if (!useGameFolder(folder))
                    return false;
                SaveSettings();
                return true;
            });
            connect(m_settings, &SettingsPage::changeFolderRequested, this,
                    [this] { guarded([this] { OpenFoldButClick(); }); });
            w = m_settings;
        } else {
            w = new QWidget;
            w->setObjectName(p.name);
        }
        m_pager->addTab(w, QString::fromLatin1(p.caption));
    }
    auto placeholder = [](QWidget *page, const QString &text) {
        auto *l = new QVBoxLayout(page);
        auto *label = new QLabel(text, page);
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(QStringLiteral("Placeholder"));
        l->addWidget(label);
    };
    placeholder(page(kEditPage), QStringLiteral("Double-click a mod's details to edit it."));
    placeholder(page(kInstPage), QStringLiteral("Nothing is waiting to be installed."));
    placeholder(page(kSitePage), QStringLiteral("The mod site is not available in this build."));
    fileListView()->shareSortOrder(m_listSort);
    if (m_options.withSubsystems) {
        m_subsystems = std::make_unique<Subsystems>(*this);
        m_subsystems->installPage()->instListView()->shareSortOrder(m_listSort);
    }
    buildThemes();
    m_pager->setCurrentIndex(0);

    // The designed size comes first where the screen has room; the window
    // grows from there, shrinks to the smallest size and comes back where the
    // user left it.
    fitMinimumToScreen(screenAreaFor(geometry()));
    resize(kDesignedSize.boundedTo(screenAreaFor(geometry()).size()).expandedTo(minimumSize()));
    m_mainList->versionInfo()->setText(QStringLiteral("v.") + GetVersionText());
    setWindowTitle(windowTitle() + QStringLiteral(" v.") + GetVersionText());
    setPageVisible(kEditPage, false);
    setAcceptDrops(true);

    connect(m_pager->tabBar(), &QTabBar::tabBarClicked, this,
            [this](int i) { guarded([&] { MainPagerTabClick(i); }); });
    connect(m_pager, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);
    // The tab widget's own Ctrl+Tab would open the hidden editor page, and it
    // has no Ctrl+PgDn: these keys go through the pages the tab bar shows.
    const std::pair<QKeySequence, int> pageKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[keys, step] : pageKeys)
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step] { showNeighbourPage(step); });

    if (QFileInfo::exists(m_settingsPath))
        guarded([this] { LoadSettings(); });
    m_state.FInstalling = false;
}

void MainWindow::setCommands(install::InstallCommands &install, tools::ToolCommands &tools,
                             online::UpdateCommands &updates)
{
    m_install = &install;
    m_updates = &updates;
    m_mainList->setCommands(install, tools);
    m_settings->setCommands(tools);
}

QWidget *MainWindow::page(const QString &objectName) const
{
    for (int i = 0; i < m_pager->count(); ++i)
        if (m_pager->widget(i)->objectName() == objectName)
            return m_pager->widget(i);
    return nullptr;
}

QPushButton *MainWindow::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void MainWindow::setPageWidget(const QString &pageName, QWidget *widget)
{
    QWidget *p = page(pageName);
    if (!p)
        return;
    if (auto *old = p->findChild<QLabel *>(QStringLiteral("Placeholder"), Qt::FindDirectChildrenOnly))
        delete old;
    if (!p->layout())
        new QVBoxLayout(p);
    p->layout()->setContentsMargins(0, 0, 0, 0);
    widget->setParent(p);
    p->layout()->addWidget(widget);
}

void MainWindow::setPageCaption(const QString &pageName, const QString &caption)
{
    if (QWidget *p = page(pageName))
        m_pager->setTabText(m_pager->indexOf(p), caption);
}

void MainWindow::setPageVisible(const QString &pageName, bool visible)
{
    if (QWidget *p = page(pageName))
        m_pager->setTabVisible(m_pager->indexOf(p), visible);
}

void MainWindow::showPage(const QString &pageName)
{
    if (QWidget *p = page(pageName))
        m_pager->setCurrentWidget(p);
}

// ---- page entry, tabs, drops, closing ------------------------------------

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // Once shown the window manager's frame is known: all of it must be on
        // the screen, its title bar above all.
        QTimer::singleShot(0, this, [this] { fitOnScreen(); });
        // The first focus on the window enters the mod list page, unless the
        // settings page was made current during start-up.
        QTimer::singleShot(0, this, [this] {
            if (m_pager->currentWidget() == page(kMainPage))
                guarded([this] { MainPageEnter(); });
        });
    }
}

void MainWindow::onPageChanged(int index)
{
    const int previous = m_previousPage;
    m_previousPage = index;
    if (m_pager->widget(previous) == page(kSetPage) && index != previous)
        guarded([this] { SetPageExit(); });
    if (m_pager->widget(index) == page(kMainPage) && isVisible())
        guarded([this] { MainPageEnter(); });
}

void MainWindow::MainPageEnter()
{
    if (!m_settingsLoaded)
        LoadSettings();
    m_mainList->ScanModFolders(true);
    if (m_updated)
        ShowChangelog();
    m_updated = false;
    if (m_startupCheckPending) {
        if (updCheckBox()->isChecked())
            m_updates->CheckUpdateAtStart();
        m_startupCheckPending = false;
    }
    const QStringList files = commandLineFiles();
    if (!files.isEmpty() && m_commandLinePending) {
        // Cleared first: a failed install is reported by the installer and
        // must not repeat on every return to the page.
        m_commandLinePending = false;
        installGiven(files);
    }
}

void MainWindow::installGiven(const QStringList &files)
{
    if (files.size() == 1)
        m_install->InstallFile(files.first());
    else
        m_install->InstallFiles(files);
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Never partly off a screen smaller than the window: it shrinks to fit.
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    const QRect fitted = fitWindowInto(frame.marginsRemoved(frameMargins()), frameMargins(), area);
    if (fitted.size() == size())
        move(fitted.topLeft() - QPoint(frameMargins().left(), frameMargins().top()));
    else
        setGeometry(fitted);
}

void MainWindow::HandOver(const QStringList &files)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (files.isEmpty())
        return;
    for (const QString &file : files)
        qInfo("Kestrel: a later start handed over \"%s\"", qPrintable(QDir::toNativeSeparators(file)));
    installHandedOver(files);
}

void MainWindow::installHandedOver(const QStringList &files)
{
    // Never inside another dialog or an installation under way: wait for it.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(500, this, [this, files] { installHandedOver(files); });
        return;
    }
    guarded([&] { installGiven(files); });
}

QString MainWindow::changelogText()
{
    return QStringLiteral("Kestrel v.") + GetVersionText() +
           QStringLiteral("\nChangelog:\n-TF_English.txt patcher\n-A lot of bug fixes");
}

void MainWindow::ShowChangelog()
{
    m_prompter->notice(changelogText());
}

void MainWindow::showNeighbourPage(int step)
{
    const int count = m_pager->count();
    for (int i = 1; i < count; ++i) {
        const int index = ((m_pager->currentIndex() + step * i) % count + count) % count;
        if (m_pager->isTabVisible(index) && m_pager->isTabEnabled(index)) {
            m_pager->setCurrentIndex(index);
            return;
        }
    }
}

void MainWindow::MainPagerTabClick(int index)
{
    QWidget *site = page(kSitePage);
    if (index < 0 || m_pager->widget(index) != site)
        return;
    if (online::modSiteGoesHome(m_modSiteOpened, m_pager->currentWidget() == site))
        emit modSiteHomeRequested();
}

void MainWindow::HandleDropFiles(const QStringList &paths)
{
    // Files dropped together are one batch: one question and one summary.
    if (!paths.isEmpty())
        guarded([&] { m_install->InstallFiles(paths); });
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    HandleDropFiles(paths);
}

bool MainWindow::FormCloseQuery()
{
    bool canClose = true;
    if (m_state.FInstalling) {
        if (m_prompter->confirm(
                QStringLiteral("Finish installation"),
                QStringLiteral("Installing process is not finished.\nDo you want to finish installing?"))) {
            if (!m_stagingLock || m_stagingLock->isLocked())
                core::RemoveFolderTree(m_state.stagingRoot());
        } else {
            canClose = false;
        }
    }
    guarded([this] { SaveSettings(); });
    return canClose;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// ---- settings and game folder ---------------------------------------------

void MainWindow::applyGameFolder(const QString &given)
{
    // An empty Path line is a game folder not chosen yet: nothing to tell.
    if (given.trimmed().isEmpty())
        return;
    // A folder that is not there now (an SD card or drive not mounted) stays
    // the setting: the list says so and offers Retry, and nothing is written
    // over it.
    const GameFolderCheck check = checkGameFolder(given);
    if (!QFileInfo(check.folder).isDir()) {
        m_unavailableFolder = check.folder;
        foldEdit()->setText(check.folder);
        m_mainList->showFolderUnavailable(check.folder);
        qWarning("Kestrel: the game folder \"%s\" is not available",
                 qPrintable(QDir::toNativeSeparators(check.folder)));
        return;
    }
    useGameFolder(given);
}

void MainWindow::retryUnavailableFolder()
{
    if (m_unavailableFolder.isEmpty())
        return;
    if (!QFileInfo(m_unavailableFolder).isDir()) {
        m_prompter->ask(QStringLiteral("Game folder"),
                        QStringLiteral("The game folder \"%1\" is still not available. Connect the drive or SD card "
                                       "that holds it, or choose another folder.")
                            .arg(QDir::toNativeSeparators(m_unavailableFolder)),
                        core::Prompter::Ok, core::Prompter::Icon::Warning);
        return;
    }
    if (useGameFolder(m_unavailableFolder))
        m_mainList->ScanModFolders(true);
}

bool MainWindow::useGameFolder(const QString &given)
{
    // Never an unrelated or empty folder: it would be scanned, and staging
    // would write into it.
    const GameFolderCheck check = checkGameFolder(given);
    if (!check.problem.isEmpty()) {
        m_prompter->ask(QStringLiteral("Game folder"), check.problem, core::Prompter::Ok,
                        core::Prompter::Icon::Warning);
        return false;
    }
    const QString folder = check.folder;
    m_unavailableFolder.clear();
    m_mainList->showFolderUnavailable(QString());
    foldEdit()->setText(folder);
    m_state.GameFolder = folder;
    catalogue::setGameFolders(m_state, folder);
    // One level each: a folder without tf stays as it is.
    for (const QString &p : {m_state.FCustomPath, m_state.FDisabledPath, m_state.FInfoPath})
        QDir().mkdir(p);
    // Once per game folder and run: what an interrupted run left behind goes
    // (a half-unpacked package, a half-written one, a staging folder nothing
    // waits for any more) before anything is scanned or staged.
    if (m_cleanedGameFolder != folder) {
        m_cleanedGameFolder = folder;
        // What a live Kestrel on the same game folder is working on is not
        // left over: only the holder of the staging lock cleans.
        m_stagingLock = std::make_unique<QLockFile>(m_state.FInfoPath + QStringLiteral("unzip.lock"));
        m_stagingLock->setStaleLockTime(0); // a long installation is no sign of a dead Kestrel
        if (m_stagingLock->tryLock(0)) {
            // A change a kill cut short (a rename with its info file, a split
            // package half moved) is put back first; then its leftovers go.
            for (const QString &p : {m_state.FCustomPath, m_state.FDisabledPath, m_state.FInfoPath})
                catalogue::undoInterruptedChanges(p);
            for (const QString &p : {m_state.FCustomPath, m_state.FDisabledPath, m_state.FInfoPath})
                core::cleanLeftovers(p);
            if (!m_state.FInstalling)
                core::RemoveFolderTree(m_state.stagingRoot());
        } else {
            qWarning("Kestrel: another Kestrel uses \"%s\"; its staging folder and leftovers are kept",
                     qPrintable(QDir::toNativeSeparators(folder)));
        }
    }
    return true;
}

QRect fitWindowInto(const QRect &client, const QMargins &frame, const QRect &area)
{
    if (area.isEmpty())
        return client;
    const QRect outer = client.marginsAdded(frame);
    const QSize size = outer.size().boundedTo(area.size());
    const QPoint topLeft(std::clamp(outer.left(), area.left(), area.left() + area.width() - size.width()),
                         std::clamp(outer.top(), area.top(), area.top() + area.height() - size.height()));
    return QRect(topLeft, size).marginsRemoved(frame);
}

QMargins MainWindow::frameMargins() const
{
    const QRect outer = frameGeometry(), inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void MainWindow::fitMinimumToScreen(const QRect &area)
{
    const QMargins frame = frameMargins();
    QSize room = area.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (area.isEmpty())
        room = kSmallestSize;
    setMinimumSize(kSmallestSize.boundedTo(room));
}

void MainWindow::fitOnScreen()
{
    if (isMaximized() || isFullScreen())
        return;
    const QRect area = screenAreaFor(frameGeometry());
    fitMinimumToScreen(area);
    const QRect fitted = fitWindowInto(geometry(), frameMargins(), area);
    if (fitted != geometry())
        setGeometry(fitted);
}

void MainWindow::restoreWindow(const QRect &normalGeometry, bool maximized)
{
    QRect place(normalGeometry.topLeft(), normalGeometry.size());
    // A place on a screen that is gone (a second monitor unplugged) is not
    // used: the window keeps its size and is centred instead. A place partly
    // off its screen (saved at another scaling) comes back inside it.
    bool onAScreen = false;
    const QRect area = screenAreaFor(place, &onAScreen);
    fitMinimumToScreen(area);
    place.setSize(place.size().expandedTo(minimumSize()));
    if (onAScreen) {
        setGeometry(fitWindowInto(place, frameMargins(), area));
    } else {
        resize(place.size().boundedTo(area.isEmpty() ? place.size() : area.size()).expandedTo(minimumSize()));
        centreOnScreen();
    }
    m_restoredPlace = true;
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::placeOnScreen()
{
    if (!m_restoredPlace)
        centreOnScreen();
}

void MainWindow::applyTheme(const QString &name)
{
    m_themes->ApplyTheme(name);
}

QString MainWindow::activeStyleName() const
{
    return ThemeManager::activeStyleName();
}

void MainWindow::buildThemes()
{
    m_themes = std::make_unique<ThemeManager>(*m_prompter, [this] { guarded([this] { SaveSettings(); }); });
    ThemeWidgets w;
    const std::pair<const char *, int> icons[] = {{"RefBut", 3},  {"InsBut", 1},    {"DelBut", 2},
                                                  {"ConvBut", 0}, {"ExportBut", 5}, {"PatchBut", 4}};
    for (const auto &[name, index] : icons)
        w.buttons.append({button(QString::fromLatin1(name)), index});
    w.panelColour.append([panel = m_mainList->filePanel()](const QColor &c) { panel->setAccentColor(c); });
    if (m_subsystems) {
        install::InstallManagerPage *inst = m_subsystems->installPage();
        w.buttons.append({inst->instSelBut(), 1});
        w.buttons.append({inst->cancelBut(), 2});
        w.panelColour.append([panel = inst->instPanel()](const QColor &c) { panel->setAccentColor(c); });
    }
    m_settings->addThemeRadios(w);
    m_themes->setWidgets(w);
    // Until a theme is applied the buttons show the light set and the panels
    // are silver, whatever style is active.
    for (const auto &b : w.buttons)
        b.button->setIcon(ThemeManager::buttonIcon(b.iconIndex, false));
    for (const auto &set : w.panelColour)
        set(ThemeManager::SilverPanelColour);
}

QStringList MainWindow::steamRoots() const
{
    if (m_options.steamPath == u"-")
        return {};
    return m_options.steamPath.isEmpty() ? platform::steamRoots() : QStringList{m_options.steamPath};
}

QStringList MainWindow::discoveryCandidates() const
{
    // Every Steam library that holds the game, in Steam's own order; a
    // folder counts when the game's program is in it.
    QStringList found;
    const QStringList programs = platform::gameExecutableNames();
    for (const QString &folder : platform::gameFolderCandidates(steamRoots()))
        if (std::any_of(programs.begin(), programs.end(),
                        [&](const QString &exe) { return QFileInfo(folder + exe).isFile(); }))
            found << folder;
    return found;
}

void MainWindow::LoadSettings()
{
    migrateSettingsFile(m_options.workingDir, m_settingsPath);
    const bool exists = QFileInfo::exists(m_settingsPath);
    if (exists) {
        // Nothing is saved while the file is applied: a save then (a theme's
        // radio button set) would write the window and folder not yet read.
        m_applyingSettings = true;
        const auto applied = qScopeGuard([this] { m_applyingSettings = false; });
        // Only its start is read: a huge value (an edited or damaged file) is cut, never parsed whole.
        applySettingsLines(core::readTextLinesHead(m_settingsPath, 64 * 1024), *this);
        m_settingsLoaded = true;
        if (!foldEdit()->text().isEmpty())
            return;
    }
    for (const QString &candidate : discoveryCandidates()) {
        if (m_prompter->ask(QStringLiteral("TF2 folder found"), QStringLiteral("Is this TF2 folder?\n") + candidate,
                            core::Prompter::Yes | core::Prompter::No,
                            core::Prompter::Icon::Warning) != core::Prompter::Yes)
            continue;
        // Saved at once: otherwise the question would come back at every
        // return to the list until something else saved the settings.
        if (useGameFolder(candidate))
            SaveSettings();
        return;
    }
    m_settings->remindOfSetup();
    showPage(kSetPage);
    OpenFoldButClick();
}

void MainWindow::SaveSettings()
{
    if (m_applyingSettings)
        return;
    SettingsValues v;
    v.path = foldEdit()->text();
    v.theme = activeStyleName();
    v.autoRefresh = refCheckBox()->isChecked();
    v.autoUpdate = updCheckBox()->isChecked();
    v.updated = m_updated;
    v.grouping = m_mainList->groupingMode();
    v.lowerCaseOnInstall = lowerCaseCheckBox()->isChecked();
    v.window = normalGeometry();
    v.maximized = isMaximized();
    QDir().mkpath(m_state.FDataFolder);
    core::writeKestrelTextFile(m_settingsPath, settingsLines(v));
}

} // namespace app
