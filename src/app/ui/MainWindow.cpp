#include "app/ui/MainWindow.h"

#include "app/ui/Subsystems.h"
#include "app/ui/Themes.h"
#include "install/ui/InstallManagerPage.h"
#include "online/ModSiteCapture.h"
#include "online/UpdateCheck.h"

#include "KestrelVersion.h"
#include "core/FileOps.h"
#include "catalogue/ModFolderOps.h"
#include "catalogue/ModScan.h"
#include "catalogue/SplitPackage.h"
#include "core/KestrelError.h"
#include "core/HandlerGuard.h"
#include "core/TextFile.h"
#include "core/ui/QtPrompter.h"
#include "listview/ui/ModDetailsPanel.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kMainPage = QStringLiteral("MainPage");
const QString kEditPage = QStringLiteral("TagEditPage");
const QString kInstPage = QStringLiteral("InstPage");
const QString kSitePage = QStringLiteral("ModSitePage");
const QString kSetPage = QStringLiteral("SetPage");

const QString kDonateUrl1 = QStringLiteral("https://ko-fi.com/kestrelmods");
const QString kDonateUrl2 = QStringLiteral("https://www.paypal.com/donate/?hosted_button_id=KESTREL");

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setIconSize(QSize(25, 25));
    return b;
}

} // namespace

MainWindow::MainWindow(Options options, QWidget *parent)
    : QMainWindow(parent), m_options(std::move(options))
{
    if (m_options.prompter) {
        m_prompter = m_options.prompter;
    } else {
        m_ownPrompter = std::make_unique<QtPrompter>(this);
        m_prompter = m_ownPrompter.get();
    }
    if (m_options.workingDir.isEmpty())
        m_options.workingDir = QDir::currentPath();
    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::guarded(const std::function<void()> &handler)
{
    runGuarded(*m_prompter, handler);
}

QString MainWindow::GetVersionText()
{
    return QString::fromLatin1(KESTREL_VERSION_TEXT);
}

QString MainWindow::GetCommandLinePath() const
{
    return m_options.arguments.join(QString());
}

void MainWindow::FormCreate()
{
    m_state.FChangelogText = QStringLiteral("Kestrel v.") + GetVersionText()
                             + QStringLiteral("\nChangelog:\n-TF_English.txt patcher\n-A lot of bug fixes");
    m_state.FUpdateUrl = QString::fromLatin1(DefaultUpdateUrl);
    const QString base = m_options.dataFolderBase.isEmpty() ? platform::dataFolderBase() : m_options.dataFolderBase;
    m_state.FDataFolder = base + QStringLiteral("/Kestrel/");
    m_state.FSettingsPath = m_state.FDataFolder + QStringLiteral("Kestrel.cfg");
    QDir().mkdir(m_state.FDataFolder);
    m_state.FExePath = QCoreApplication::applicationFilePath();

    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Kestrel"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(9);
    setFont(f);

    m_pager = new QTabWidget(this);
    m_pager->setObjectName(QStringLiteral("MainPager"));
    m_pager->setDocumentMode(true);
    setCentralWidget(m_pager);
    const struct {
        const QString &name;
        const char *caption;
    } pages[] = {{kMainPage, "Modifications List"}, {kEditPage, "ModEditor"}, {kInstPage, "Install Manager"},
                 {kSitePage, "Mod Site"}, {kSetPage, "Settings"}};
    for (const auto &p : pages) {
        auto *w = new QWidget;
        w->setObjectName(p.name);
        m_pager->addTab(w, QString::fromLatin1(p.caption));
    }
    buildMainPage(page(kMainPage));
    buildSettingsPage(page(kSetPage));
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
    if (m_options.withSubsystems) {
        m_subsystems = std::make_unique<Subsystems>(*this);
        m_commands = m_subsystems.get();
    }
    buildThemes();

    m_state.FSetupPromptCount = 0;
    m_pager->setCurrentIndex(0);
    m_state.FCommandLinePending = true;
    m_state.FSettingsLoaded = false;

    setFixedSize(890, 580);
    m_versionInfo->setText(QStringLiteral("v.") + GetVersionText());
    setWindowTitle(windowTitle() + QStringLiteral(" v.") + GetVersionText());
    setPageVisible(kEditPage, false);
    setAcceptDrops(true);

    connect(m_pager->tabBar(), &QTabBar::tabBarClicked, this, [this](int i) { guarded([&] { MainPagerTabClick(i); }); });
    connect(m_pager, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);

    if (QFileInfo::exists(m_state.FSettingsPath))
        guarded([this] { LoadSettings(); });
    m_state.FInstalling = false;
}

void MainWindow::buildMainPage(QWidget *pageWidget)
{
    m_fileList = new ModListView(m_state, m_state.FModList, pageWidget);
    m_fileList->setObjectName(QStringLiteral("FileListView"));
    m_filePanel = new ModDetailsPanel(pageWidget);
    m_filePanel->setObjectName(QStringLiteral("FilePanel"));
    m_filePanel->setFixedHeight(448);

    auto *top = new QHBoxLayout;
    top->addWidget(m_fileList, 1);
    top->addWidget(m_filePanel, 0, Qt::AlignTop);

    auto *buttons = new QHBoxLayout;
    const struct {
        const char *name;
        const char *caption;
        std::function<void()> handler;
    } cmds[] = {
        {"RefBut", "Refresh", [this] { RefButClick(); }},
        {"InsBut", "Install new Mod", [this] { m_commands->insButClick(); }},
        {"ExportBut", "Export ZIP package", [this] { m_commands->exportButClick(selectedRows()); }},
        {"DelBut", "Delete selected", [this] { DelButClick(); }},
        {"ConvBut", "Convert/Extract VPK", [this] { m_commands->convButClick(selectedRows()); }},
        {"PatchBut", "Patch", [this] { m_commands->patchButClick(selectedRows()); }},
    };
    for (const auto &c : cmds) {
        auto *b = makeButton(QString::fromLatin1(c.name), QString::fromLatin1(c.caption), pageWidget);
        connect(b, &QPushButton::clicked, this, [this, h = c.handler] { guarded(h); });
        buttons->addWidget(b);
    }

    auto *grouping = new QHBoxLayout;
    m_groupCheck = new QCheckBox(QStringLiteral("Enable Grouping"), pageWidget);
    m_groupCheck->setObjectName(QStringLiteral("GroupCheckBox"));
    grouping->addWidget(m_groupCheck);
    const char *radioNames[] = {"EnabledRadioBut", "TypeRadioBut", "CategRadioBut"};
    const char *radioCaptions[] = {"Group by Enabled/Disabled", "Group by Type", "Group by Category"};
    for (int i = 0; i < 3; ++i) {
        m_groupRadios[i] = new QRadioButton(QString::fromLatin1(radioCaptions[i]), pageWidget);
        m_groupRadios[i]->setObjectName(QString::fromLatin1(radioNames[i]));
        m_groupRadios[i]->setEnabled(false);
        grouping->addWidget(m_groupRadios[i]);
        connect(m_groupRadios[i], &QRadioButton::clicked, this, [this] { guarded([this] { ApplyGrouping(); }); });
    }
    m_groupRadios[0]->setChecked(true);
    grouping->addStretch(1);
    m_versionInfo = new QLabel(pageWidget);
    m_versionInfo->setObjectName(QStringLiteral("VersionInfo"));
    grouping->addWidget(m_versionInfo);
    connect(m_groupCheck, &QCheckBox::clicked, this, [this] { guarded([this] { GroupCheckBoxClick(); }); });

    auto *layout = new QVBoxLayout(pageWidget);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addLayout(grouping);

    // List events.
    connect(m_fileList, &ModListView::modChecked, this, [this](const KestrelModPtr &mod, bool checked) {
        guarded([&] { FileListViewItemChecked(mod, checked); });
    });
    connect(m_fileList, &ModListView::selectionChanged, this, [this] { guarded([this] { FileListViewClick(); }); });
    connect(m_fileList, &ModListView::modDoubleClicked, this, [this] { guarded([this] { FileListViewDblClick(); }); });
    connect(m_fileList, &ModListView::contextMenuRequested, this, &MainWindow::showMainPopupMenu);
    connect(m_fileList, &ModListView::modDropped, this, [this](const KestrelModPtr &a, const KestrelModPtr &b) {
        guarded([&] { m_commands->combineMods(row(a), row(b)); });
    });
    connect(m_filePanel, &ModDetailsPanel::doubleClicked, this, [this] { guarded([this] { FilePanelDblClick(); }); });
    connect(m_filePanel, &ModDetailsPanel::pictureDoubleClicked, this, [this] { guarded([this] { ModIMGDblClick(); }); });
    connect(m_filePanel, &ModDetailsPanel::pictureContextMenu, this, &MainWindow::showThumbPopupMenu);

    // Actions of the main list: Ctrl+A anywhere in the window; Del and Ctrl+E
    // only while the list has the focus; Ctrl+P and Ctrl+R anywhere.
    m_selectAllAct = new QAction(QStringLiteral("Select All"), this);
    m_selectAllAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    m_selectAllAct->setShortcutContext(Qt::WindowShortcut);
    addAction(m_selectAllAct);
    connect(m_selectAllAct, &QAction::triggered, this, [this] { guarded([this] { SelectAllActExecute(); }); });

    m_deleteAct = new QAction(QStringLiteral("Delete selected"), this);
    m_deleteAct->setShortcut(QKeySequence(Qt::Key_Delete));
    m_deleteAct->setShortcutContext(Qt::WidgetShortcut);
    m_fileList->view()->addAction(m_deleteAct);
    connect(m_deleteAct, &QAction::triggered, this, [this] { guarded([this] { DeleteActExecute(); }); });

    m_convertAct = new QAction(QStringLiteral("Convert/Extract VPK"), this);
    m_convertAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_convertAct->setShortcutContext(Qt::WidgetShortcut);
    m_fileList->view()->addAction(m_convertAct);
    connect(m_convertAct, &QAction::triggered, this, [this] {
        guarded([this] { CovertActExecute(); });
    });

    m_patchAct = new QAction(QStringLiteral("Patch"), this);
    m_patchAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_patchAct->setShortcutContext(Qt::WindowShortcut);
    addAction(m_patchAct);
    connect(m_patchAct, &QAction::triggered, this, [this] { guarded([this] { m_commands->patchButClick(selectedRows()); }); });

    auto *refresh = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(refresh, &QShortcut::activated, this, [this] { guarded([this] { RefButClick(); }); });
}

void MainWindow::buildSettingsPage(QWidget *pageWidget)
{
    auto *layout = new QVBoxLayout(pageWidget);

    auto *folderBox = new QGroupBox(pageWidget);
    auto *fl = new QVBoxLayout(folderBox);
    fl->addWidget(new QLabel(QStringLiteral("\"Team Fortress 2\" directory:"), folderBox));
    auto *row = new QHBoxLayout;
    m_foldEdit = new QLineEdit(folderBox);
    m_foldEdit->setObjectName(QStringLiteral("FoldEdit"));
    connect(m_foldEdit, &QLineEdit::textChanged, this, [this](const QString &t) { m_state.GameFolder = t; });
    auto *open = makeButton(QStringLiteral("OpenFoldBut"), QStringLiteral("Change folder"), folderBox);
    connect(open, &QPushButton::clicked, this, [this] { guarded([this] { OpenFoldButClick(); }); });
    row->addWidget(m_foldEdit, 1);
    row->addWidget(open);
    fl->addLayout(row);
    m_refCheck = new QCheckBox(QStringLiteral("Auto Refresh"), folderBox);
    m_refCheck->setObjectName(QStringLiteral("RefCheckBox"));
    m_refCheck->setChecked(true);
    m_updCheck = new QCheckBox(QStringLiteral("Check for update on the program start"), folderBox);
    m_updCheck->setObjectName(QStringLiteral("UpdCheckBox"));
    m_updCheck->setChecked(true);
    fl->addWidget(m_refCheck);
    fl->addWidget(m_updCheck);

    auto *middle = new QHBoxLayout;
    auto *themes = new QGroupBox(QStringLiteral("Themes:"), pageWidget);
    themes->setObjectName(QStringLiteral("Panel3"));
    m_themePanel = themes;
    auto *update = new QGroupBox(QStringLiteral("Update:"), pageWidget);
    update->setObjectName(QStringLiteral("UpdatePanel"));
    m_updateSlot = update;
    new QVBoxLayout(update);
    middle->addWidget(themes, 1);
    middle->addWidget(update, 2);

    auto *about = new QGroupBox(QStringLiteral("About:"), pageWidget);
    about->setObjectName(QStringLiteral("AboutPanel"));
    auto *al = new QHBoxLayout(about);
    auto *textCol = new QVBoxLayout;
    auto *product = new QLabel(QStringLiteral("Kestrel"), about);
    QFont big = product->font();
    big.setPointSize(26);
    big.setBold(true);
    product->setFont(big);
    auto *credits = new QLabel(about);
    credits->setTextFormat(Qt::RichText);
    credits->setOpenExternalLinks(true);
    credits->setWordWrap(true);
    credits->setText(QStringLiteral(
        "A mod manager for Team Fortress 2, made with "
        "<a href=\"https://www.qt.io\">Qt</a> and "
        "<a href=\"https://www.libarchive.org\">libarchive</a>.<br>"
        "Team Fortress 2 is a trademark of Valve Corporation; Kestrel is not affiliated with Valve."));
    textCol->addWidget(product);
    textCol->addWidget(credits);
    al->addLayout(textCol, 1);
    const struct {
        const char *name;
        const char *icon;
        const QString &url;
    } donations[] = {{"DonateImage1", ":/icons/about/coffee.svg", kDonateUrl1},
                     {"DonateImage2", ":/icons/about/heart.svg", kDonateUrl2}};
    for (const auto &d : donations) {
        auto *img = new QToolButton(about);
        img->setObjectName(QString::fromLatin1(d.name));
        img->setIcon(QIcon(QString::fromLatin1(d.icon)));
        img->setIconSize(QSize(64, 64));
        img->setAutoRaise(true);
        img->setCursor(Qt::PointingHandCursor);
        img->setToolTip(d.url);
        connect(img, &QToolButton::clicked, this, [url = d.url] { QDesktopServices::openUrl(QUrl(url)); });
        al->addWidget(img);
    }

    layout->addWidget(folderBox);
    layout->addLayout(middle, 1);
    layout->addWidget(about);
}

QRadioButton *MainWindow::groupRadio(int mode) const
{
    return (mode >= 1 && mode <= 3) ? m_groupRadios[mode - 1] : nullptr;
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
    if (!m_state.FSettingsLoaded)
        LoadSettings();
    ScanModFolders(true);
    if (m_state.FUpdated)
        ShowChangelog();
    m_state.FUpdated = false;
    if (m_state.FStartupCheckPending) {
        if (m_updCheck->isChecked())
            m_commands->checkUpdateAtStart();
        m_state.FStartupCheckPending = false;
    }
    const QString file = GetCommandLinePath();
    if (!file.isEmpty() && m_state.FCommandLinePending) {
        // Cleared first: a failed install is reported by the installer and
        // must not repeat on every return to the page.
        m_state.FCommandLinePending = false;
        m_commands->installFile(file);
    }
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::HandOver(const QString &file)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (file.isEmpty())
        return;
    qInfo("Kestrel: a later start handed over \"%s\"", qPrintable(QDir::toNativeSeparators(file)));
    installHandedOver(file);
}

void MainWindow::installHandedOver(const QString &file)
{
    // Never inside another dialog or an installation under way: wait for it.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(500, this, [this, file] { installHandedOver(file); });
        return;
    }
    guarded([&] { m_commands->installFile(file); });
}

void MainWindow::ShowChangelog()
{
    m_prompter->notice(m_state.FChangelogText);
}

void MainWindow::MainPagerTabClick(int index)
{
    QWidget *site = page(kSitePage);
    if (index < 0 || m_pager->widget(index) != site)
        return;
    if (modSiteTabGoesHome(m_state, m_pager->currentWidget() == site))
        m_commands->navigateModSiteHome();
}

void MainWindow::RefButClick()
{
    ScanModFolders(true);
}

void MainWindow::HandleDropFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        guarded([&] { m_commands->installFile(path); });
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
        if (m_prompter->confirm(QStringLiteral("Finish installation"),
                                QStringLiteral("Installing process is not finished.\nDo you want to finish installing?"))) {
            RemoveFolderTree(m_state.stagingRoot());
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
    if (!given.trimmed().isEmpty())
        useGameFolder(given);
}

bool MainWindow::useGameFolder(const QString &given)
{
    // Never an unrelated or empty folder: it would be scanned, and staging
    // would write into it.
    const GameFolderCheck check = checkGameFolder(given);
    if (!check.problem.isEmpty()) {
        m_prompter->ask(QStringLiteral("Game folder"), check.problem, Prompter::Ok, Prompter::Icon::Warning);
        return false;
    }
    const QString folder = check.folder;
    m_foldEdit->setText(folder);
    m_state.GameFolder = folder;
    setGameFolders(m_state, folder);
    // One level each: a folder without tf stays as it is.
    for (const QString &p : {m_state.FCustomPath, m_state.FDisabledPath, m_state.FInfoPath})
        QDir().mkdir(p);
    // Once per game folder and run: what an interrupted run left behind goes
    // (a half-unpacked package, a half-written one, a staging folder nothing
    // waits for any more) before anything is scanned or staged.
    if (m_cleanedGameFolder != folder) {
        m_cleanedGameFolder = folder;
        for (const QString &p : {m_state.FCustomPath, m_state.FDisabledPath, m_state.FInfoPath})
            cleanLeftovers(p);
        if (!m_state.FInstalling)
            RemoveFolderTree(m_state.stagingRoot());
    }
    return true;
}

void MainWindow::setAutoRefresh(bool on) { m_refCheck->setChecked(on); }
void MainWindow::setAutoUpdate(bool on) { m_updCheck->setChecked(on); }
void MainWindow::setUpdatedFlag() { m_state.FUpdated = true; }

void MainWindow::selectGrouping(int mode)
{
    if (mode < 1 || mode > 3)
        return;
    m_groupCheck->setChecked(true);
    GroupCheckBoxClick();
    m_groupRadios[mode - 1]->setChecked(true);
    ApplyGrouping();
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
    const std::pair<const char *, int> icons[] = {{"RefBut", 3}, {"InsBut", 1}, {"DelBut", 2}, {"ConvBut", 0},
                                                  {"ExportBut", 5}, {"PatchBut", 4}};
    for (const auto &[name, index] : icons)
        w.buttons.append({button(QString::fromLatin1(name)), index});
    w.panelColour.append([panel = m_filePanel](const QColor &c) { panel->setAccentColor(c); });
    if (m_subsystems) {
        InstallManagerPage *inst = m_subsystems->installPage();
        w.buttons.append({inst->instSelBut(), 1});
        w.buttons.append({inst->cancelBut(), 2});
        w.panelColour.append([panel = inst->instPanel()](const QColor &c) { panel->setAccentColor(c); });
    }
    auto *layout = new QVBoxLayout(m_themePanel);
    const struct {
        const char *name;
        const char *caption;
        bool visible;
        QRadioButton **slot;
    } radios[] = {{"ERadioButton", "Cobalt", true, &w.eRadio}, {"LRadioButton", "Light", true, &w.lRadio},
                  {"WRadioButton", "Windows", false, &w.wRadio}, {"GRadioButton", "Gray", false, &w.gRadio}};
    for (const auto &r : radios) {
        auto *radio = new QRadioButton(QString::fromLatin1(r.caption), m_themePanel);
        radio->setObjectName(QString::fromLatin1(r.name));
        radio->setVisible(r.visible);
        layout->addWidget(radio);
        *r.slot = radio;
    }
    layout->addStretch(1);
    m_themes->setWidgets(w);
    // Until a theme is applied the buttons show the light set and the panels
    // are silver, whatever style is active.
    for (const auto &b : w.buttons)
        b.button->setIcon(ThemeManager::buttonIcon(b.iconIndex, false));
    for (const auto &set : w.panelColour)
        set(ThemeManager::SilverPanelColour);
}

QString MainWindow::discoveryCandidate() const
{
    const QString steam = m_options.steamPath == u"-" ? QString()
                          : m_options.steamPath.isEmpty() ? platform::steamPath() : m_options.steamPath;
    return steam + QStringLiteral("/steamapps/common/Team Fortress 2/");
}

void MainWindow::LoadSettings()
{
    migrateSettingsFile(m_options.workingDir, m_state.FSettingsPath);
    const bool exists = QFileInfo::exists(m_state.FSettingsPath);
    if (exists) {
        // Only its start is read: a huge value (an edited or damaged file) is cut, never parsed whole.
        applySettingsLines(readTextLinesHead(m_state.FSettingsPath, 64 * 1024), *this);
        m_state.FSettingsLoaded = true;
        if (!m_foldEdit->text().isEmpty())
            return;
    }
    const QString candidate = discoveryCandidate();
    bool found = false;
    for (const QString &exe : platform::gameExecutableNames())
        found = found || QFileInfo(candidate + exe).isFile();
    if (found
        && m_prompter->ask(QStringLiteral("TF2 folder found"), QStringLiteral("Is this TF2 folder?\n") + candidate,
                           Prompter::Yes | Prompter::No, Prompter::Icon::Warning) == Prompter::Yes) {
        applyGameFolder(candidate);
        return;
    }
    static const char *reminders[] = {
        "You haven't set up a program yet!\nSelect your \"Team Fortress 2\" folder.",
        "You haven't set up a program yet!\nSelect your \"Team Fortress 2\" folder.",
        "Seriously? It won't work if you wouldn't set it up!",
        "COME ON! Can you do it for me? Please?",
        "Okey I get it...",
    };
    if (m_state.FSetupPromptCount < 5) {
        m_prompter->ask(QStringLiteral("First-time setup"), QString::fromUtf8(reminders[m_state.FSetupPromptCount]),
                        Prompter::Ok, Prompter::Icon::Warning);
        ++m_state.FSetupPromptCount;
    }
    showPage(kSetPage);
    OpenFoldButClick();
}

void MainWindow::SaveSettings()
{
    SettingsValues v;
    v.path = m_foldEdit->text();
    v.theme = activeStyleName();
    v.autoRefresh = m_refCheck->isChecked();
    v.autoUpdate = m_updCheck->isChecked();
    v.updated = m_state.FUpdated;
    if (m_groupCheck->isChecked())
        v.grouping = m_groupRadios[2]->isChecked() ? 3 : m_groupRadios[1]->isChecked() ? 2 : m_groupRadios[0]->isChecked() ? 1 : 0;
    QDir().mkpath(m_state.FDataFolder);
    writeKestrelTextFile(m_state.FSettingsPath, settingsLines(v));
}

void MainWindow::OpenFoldButClick()
{
    const QString picked = m_prompter->pickFolder(QStringLiteral("Select your \"Team Fortress 2\" folder"));
    if (picked.isEmpty())
        return;
    if (useGameFolder(picked))
        SaveSettings();
}

void MainWindow::SetPageExit()
{
    if (m_foldEdit->text().isEmpty())
        return;
    if (useGameFolder(m_foldEdit->text())) {
        SaveSettings();
        return;
    }
    // The folder in use stays.
    const QString inUse = m_state.FCustomPath;
    m_foldEdit->setText(inUse.left(inUse.size() - int(QStringLiteral("/tf/custom/").size())));
}

// ---- the catalogue and the main list --------------------------------------

bool MainWindow::autoRefresh() const
{
    return m_refCheck->isChecked();
}

void MainWindow::ScanModFolders(bool doScan)
{
    if (!doScan)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList problems = ::ScanModFolders(m_state);
    m_fileList->refill();
    ApplyGrouping();
    QApplication::restoreOverrideCursor();
    // Each problem is told once per run, not at every rescan.
    QStringList fresh;
    for (const QString &problem : problems)
        if (!m_reportedScanProblems.contains(problem))
            fresh << problem;
    if (!fresh.isEmpty()) {
        m_reportedScanProblems += fresh;
        prompter().ask(QStringLiteral("Mod info files"),
                       QStringLiteral("Some mod info files could not be used; those mods are listed under their "
                                      "file names.\n\n")
                           + fresh.mid(0, 20).join(u'\n') + (fresh.size() > 20 ? QStringLiteral("\n...") : QString()),
                       Prompter::Ok, Prompter::Icon::Warning);
    }
}

void MainWindow::GroupCheckBoxClick()
{
    const bool on = m_groupCheck->isChecked();
    for (QRadioButton *r : m_groupRadios)
        r->setEnabled(on);
    ApplyGrouping();
}

void MainWindow::ApplyGrouping()
{
    using G = ModListView::Grouping;
    G g = G::None;
    if (m_groupCheck->isChecked()) {
        if (m_groupRadios[0]->isChecked())
            g = G::ByEnabled;
        else if (m_groupRadios[1]->isChecked())
            g = G::ByType;
        else if (m_groupRadios[2]->isChecked())
            g = G::ByCategory;
    }
    m_fileList->setGrouping(g);
}

void MainWindow::FileListViewItemChecked(const KestrelModPtr &mod, bool checked)
{
    if (m_state.FListFilling || !mod)
        return;
    // The folders were set when the game folder was applied: an emptied or
    // edited box moves nothing until it is applied.
    const QStringList errors = moveMods(m_state, modsActedOn(mod, m_fileList->selectedMods()), checked);
    ScanModFolders(autoRefresh());
    if (!errors.isEmpty())
        throw KestrelError(errors.join(u'\n'));
}

void MainWindow::SelectAllActExecute()
{
    m_fileList->selectAll();
}

void MainWindow::FileListViewDblClick()
{
    const KestrelModPtr mod = m_fileList->firstSelectedMod();
    if (!mod)
        return;
    const QString folder = m_fileList->isChecked(mod) ? m_state.FCustomPath : m_state.FDisabledPath;
    platform::showInFileManager(folder + modFileNames(*mod).value(0));
}

void MainWindow::DelButClick()
{
    const QList<KestrelModPtr> selected = m_fileList->selectedMods();
    if (selected.isEmpty())
        return;
    const QString question = selected.size() > 1
                                 ? QStringLiteral("Delete ") + QString::number(selected.size()) + QStringLiteral(" files?")
                                 : QStringLiteral("Delete ") + selected.first()->Title;
    if (!m_prompter->confirm(QStringLiteral("Are you sure?"), question))
        return;
    for (const KestrelModPtr &mod : selected)
        deleteMod(m_state, *mod);
    // The panel showed one of them; with Auto Refresh off their rows stay
    // until the next scan, but the panel shows no mod that is gone.
    m_filePanel->clear();
    ScanModFolders(autoRefresh());
}

void MainWindow::CovertActExecute()
{
    if (m_fileList->view()->hasFocus())
        m_commands->convButClick(selectedRows());
}

SelectedMod MainWindow::row(const KestrelModPtr &mod) const
{
    return SelectedMod{mod, mod && m_fileList->isChecked(mod)};
}

QList<SelectedMod> MainWindow::selectedRows() const
{
    QList<SelectedMod> rows;
    for (const KestrelModPtr &mod : m_fileList->selectedMods())
        rows.append(row(mod));
    return rows;
}

void MainWindow::DeleteActExecute()
{
    if (m_fileList->view()->hasFocus())
        DelButClick();
}

void MainWindow::FileListViewClick()
{
    // The first selected mod that is still on disk: with Auto Refresh off a
    // deleted mod's row stays until the next scan.
    KestrelModPtr mod;
    for (const KestrelModPtr &candidate : m_fileList->selectedMods()) {
        const QString folder = m_fileList->isChecked(candidate) ? m_state.FCustomPath : m_state.FDisabledPath;
        if (QFileInfo::exists(folder + modFileNames(*candidate).value(0))) {
            mod = candidate;
            break;
        }
    }
    if (!mod) {
        m_filePanel->clear();
        return;
    }
    m_filePanel->showMod(*mod, m_fileList->columnTexts(mod), m_state.FInfoPath, false, true,
                         activeStyleName() == u"Cobalt");
}

void MainWindow::FilePanelDblClick()
{
    const KestrelModPtr mod = m_fileList->firstSelectedMod();
    if (!mod)
        return;
    m_state.FEditedMod = mod;
    m_commands->showModEditor(mod);
}

void MainWindow::ModIMGDblClick()
{
    const KestrelModPtr mod = m_fileList->firstSelectedMod();
    if (!mod)
        return;
    const QString file = m_state.FInfoPath + mod->Name + QStringLiteral(".png");
    if (QFileInfo::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void MainWindow::showMainPopupMenu(const QPoint &globalPos)
{
    if (!m_fileList->firstSelectedMod())
        return;
    // The menu belongs to the list, so its items act as the list's keys do
    // while it has the focus, whatever holds the focus once the menu closes.
    QMenu menu(this);
    const struct {
        QAction *like;
        std::function<void()> handler;
    } items[] = {
        {m_selectAllAct, [this] { SelectAllActExecute(); }},
        {m_convertAct, [this] { m_commands->convButClick(selectedRows()); }},
        {m_patchAct, [this] { m_commands->patchButClick(selectedRows()); }},
        {m_deleteAct, [this] { DelButClick(); }},
    };
    for (const auto &item : items) {
        QAction *a = menu.addAction(item.like->text());
        a->setShortcut(item.like->shortcut()); // shown beside the caption
        connect(a, &QAction::triggered, this, [this, h = item.handler] { guarded(h); });
    }
    menu.exec(globalPos);
}

void MainWindow::showThumbPopupMenu(const QPoint &globalPos)
{
    if (!m_fileList->firstSelectedMod())
        return;
    QMenu menu(this);
    QAction *import = menu.addAction(QStringLiteral("Import Thumbnail"));
    if (menu.exec(globalPos) == import)
        guarded([this] { m_commands->importThumbnail(selectedRows()); });
}
