#include "app/ui/MainWindow.h"
#include "app/CommandLine.h"
#include "app/ui/MainListPage.h"
#include "listview/ui/ModContentsViews.h"
#include "listview/ui/ModDetailsPanel.h"
#include "listview/ui/ModListView.h"
#include "online/ui/WebEngineSetup.h"

#include "FakeTrash.h"
#include "IndexWait.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "WindowOptions.h"
#include "catalogue/ModFolderOps.h"
#include "catalogue/ModRename.h"
#include "core/KestrelError.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLockFile>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace core;
using namespace catalogue;
using namespace app;

namespace {

// Records the commands the window hands to the other subsystems, and the
// mod-site page's home requests.
struct RecordedCommands : NoInstallCommands, NoToolCommands, NoUpdateCommands {
    QStringList installed;
    QList<QStringList> batches;
    QString failingSuffix; // an install of a path ending so throws (a batch holding one)
    int updateChecks = 0;
    int homes = 0;
    QList<QList<SelectedMod>> conversions;

    void InstallFile(const QString &path) override
    {
        installed << path;
        if (!failingSuffix.isEmpty() && path.endsWith(failingSuffix))
            throw KestrelError("broken archive");
    }
    void InstallFiles(const QStringList &paths) override
    {
        batches << paths;
        for (const QString &path : paths)
            if (!failingSuffix.isEmpty() && path.endsWith(failingSuffix))
                throw KestrelError("broken archive");
    }
    void CheckUpdateAtStart() override { ++updateChecks; }
    void convertMods(const QList<SelectedMod> &selected) override { conversions.append(selected); }
};

struct WindowFixture : ::testing::Test {
    TempGame game;
    TempGame home; // data folder base and working folder
    ScriptedPrompter prompter;
    RecordedCommands commands;
    std::unique_ptr<MainWindow> window;

    QString settingsPath() const { return home.path("data/Kestrel/Kestrel.cfg"); }
    void writeSettings(const QByteArray &text) { home.write("data/Kestrel/Kestrel.cfg", text); }

    MainWindow &open(QStringList args = {}, QString steam = "-")
    {
        MainWindow::Options o = testWindowOptions(prompter, home);
        o.arguments = args;
        o.steamPath = steam;
        window = std::make_unique<MainWindow>(o);
        window->setCommands(commands, commands, commands);
        QObject::connect(window.get(), &MainWindow::modSiteHomeRequested, [this] { ++commands.homes; });
        return *window;
    }
};

} // namespace

TEST_F(WindowFixture, CreationBuildsTheWindowAsDesigned)
{
    MainWindow &w = open();
    EXPECT_EQ(w.windowTitle(), "Kestrel v." + MainWindow::GetVersionText());
    EXPECT_EQ(w.versionInfo()->text(), "v." + MainWindow::GetVersionText());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(MainWindow::GetVersionText()).hasMatch());
    // The designed size where the screen has room for it; the window can
    // grow and be maximised.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(w.size(), QSize(890, 580).boundedTo(screen));
    EXPECT_EQ(w.minimumSize(), QSize(820, 500).boundedTo(screen));
    EXPECT_GT(w.maximumWidth(), 5000);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList tabs;
    for (int i = 0; i < w.pager()->count(); ++i)
        tabs << w.pager()->tabText(i);
    EXPECT_EQ(tabs.mid(0, 3), QStringList({"Modifications List", "ModEditor", "Install Manager"}));
    EXPECT_EQ(tabs.last(), "Settings");
    EXPECT_FALSE(w.pager()->isTabVisible(1));
    for (const char *b :
         {"RefBut", "InsBut", "ExportBut", "DelBut", "ConvBut", "PatchBut", "LaunchBut", "RestoreLocBut"})
        EXPECT_NE(w.button(b), nullptr) << b;
    EXPECT_TRUE(w.refCheckBox()->isChecked());
    EXPECT_TRUE(w.updCheckBox()->isChecked());
    EXPECT_FALSE(w.groupCheckBox()->isChecked());
    EXPECT_TRUE(w.groupRadio(1)->isChecked());
    EXPECT_FALSE(w.groupRadio(1)->isEnabled());
    EXPECT_TRUE(QFileInfo(home.path("data/Kestrel")).isDir());
    // No settings file: nothing read yet.
    EXPECT_FALSE(w.settingsLoaded());
    EXPECT_TRUE(prompter.shown.empty());
}

// No command button's caption is cut: in the page of the smallest window
// they take two rows, on a wide screen one.
TEST_F(WindowFixture, CommandButtonsFitAtAnySize)
{
    MainWindow &w = open();
    w.show();
    MainListPage &page = w.mainList();
    const char *names[] = {"RefBut", "InsBut", "ExportBut", "DelBut", "ConvBut", "PatchBut", "LaunchBut", "SetsBut"};
    for (const int width : {872, 1900}) {
        page.resize(width, 560);
        page.layout()->activate();
        QList<int> middles;
        for (const char *name : names) {
            QPushButton *b = w.button(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_GE(b->width(), b->sizeHint().width()) << name << " at " << width;
            middles << b->geometry().center().y();
        }
        std::sort(middles.begin(), middles.end());
        int rows = 1; // buttons of one row differ in height by their icons, not in their middles
        for (int i = 1; i < middles.size(); ++i)
            rows += middles[i] - middles[i - 1] > 10 ? 1 : 0;
        EXPECT_EQ(rows, width < 1000 ? 2 : 1) << width;
    }
}

TEST_F(WindowFixture, SettingsFileAppliesAtCreationAndSavesBack)
{
    writeSettings("[Settings]\r\nPath=" + game.root().toUtf8() +
                  "\r\nTheme=Light\r\nAutoRefresh=0\r\nAutoUpdate=1\r\nUpdated=1\r\nGrouping=3\r\n");
    MainWindow &w = open();
    EXPECT_TRUE(w.settingsLoaded());
    EXPECT_EQ(w.foldEdit()->text(), game.root());
    EXPECT_EQ(w.state().FCustomPath, game.root() + "/tf/custom/");
    EXPECT_FALSE(w.refCheckBox()->isChecked());
    EXPECT_TRUE(w.updatedFlag());
    EXPECT_TRUE(w.groupCheckBox()->isChecked());
    EXPECT_TRUE(w.groupRadio(3)->isChecked());
    EXPECT_TRUE(w.groupRadio(3)->isEnabled());
    EXPECT_EQ(w.activeStyleName(), "Light");

    w.MainPageEnter(); // shows the changelog once: Updated is saved as 0 from now on
    w.resize(1000, 700);
    w.SaveSettings();
    const QRect g = w.normalGeometry();
    EXPECT_EQ(
        home.read("data/Kestrel/Kestrel.cfg"),
        "[Settings]\r\nPath=" + game.root().toUtf8() +
            "\r\nTheme=Light\r\nAutoRefresh=0\r\nAutoUpdate=1\r\nUpdated=0\r\nGrouping=3\r\n" +
            QString("LowerCaseNames=1\r\nWindow=%1,%2,1000,700\r\nMaximized=0\r\n").arg(g.x()).arg(g.y()).toUtf8());
}

// A game folder that is not there at start (an SD card not mounted) stays the
// setting: no question, a line over the list with Retry, and the settings file
// keeps it (and the window's place) through the load and the next save. A theme
// applied from the file saves nothing half-read either.
TEST_F(WindowFixture, AGameFolderNotThereAtStartIsKept)
{
    const QString card = home.path("media/deck/SteamLibrary/steamapps/common/Team Fortress 2");
    const QByteArray file = "[Settings]\r\nPath=" + card.toUtf8() +
                            "\r\nTheme=Light\r\nAutoRefresh=1\r\nAutoUpdate=0\r\nUpdated=0\r\nGrouping=0\r\n"
                            "LowerCaseNames=1\r\nWindow=0,30,800,600\r\nMaximized=0\r\n";
    writeSettings(file);
    MainWindow &w = open();
    EXPECT_EQ(home.read("data/Kestrel/Kestrel.cfg"), file);
    EXPECT_TRUE(prompter.shown.empty()) << prompter.texts().join(" | ").toStdString();
    QFrame *bar = w.findChild<QFrame *>("FolderBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(bar->findChild<QLabel *>("FolderBarText")->text().contains(card));
    EXPECT_TRUE(w.state().FCustomPath.isEmpty());

    w.SaveSettings();
    EXPECT_TRUE(home.read("data/Kestrel/Kestrel.cfg").contains("Path=" + card.toUtf8() + "\r\n"));
    EXPECT_TRUE(home.read("data/Kestrel/Kestrel.cfg").contains("Window=0,30,800,600\r\n"));

    // Retry while it is still missing says so and keeps it; once it is there the list uses it.
    QPushButton *retry = bar->findChild<QPushButton *>("FolderRetryBut");
    retry->click();
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_FALSE(bar->isHidden());
    QDir().mkpath(card + "/tf/custom/hud");
    retry->click();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(w.state().FCustomPath, card + "/tf/custom/");
    EXPECT_EQ(w.state().FModList.Count(), 1);
}

// The window comes back where it was left, as long as that place is on a
// screen; its size is never below the smallest one, and all of it is on
// the screen.
TEST_F(WindowFixture, TheWindowsPlaceAndSizeComeBack)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize smallest = QSize(820, 500).boundedTo(screen.size());
    // A place that fits: 20 pixels in from the left where the screen is wider than the smallest window.
    const QSize fits = (screen.size() - QSize(40, 40)).expandedTo(smallest);
    const QPoint savedAt = screen.topLeft() + QPoint((screen.width() - fits.width()) / 2, 30);
    const QByteArray at = QByteArray::number(savedAt.x()) + "," + QByteArray::number(savedAt.y());
    const QByteArray inside = at + "," + QByteArray::number(fits.width()) + "," + QByteArray::number(fits.height());
    // Saved at 100 % scaling and read back at 150 %: bigger than the screen and above its top-left corner.
    const QByteArray tooBig = QByteArray::number(screen.x() - 27) + "," + QByteArray::number(screen.y() - 35) + "," +
                              QByteArray::number(screen.width() + 55) + "," + QByteArray::number(screen.height() + 70);
    const struct {
        const char *name;
        QByteArray lines;
        QSize size;
        bool atSavedPlace;
        bool maximized;
    } cases[] = {
        {"on the screen", "Window=" + inside + "\r\nMaximized=0\r\n", fits, true, false},
        {"maximised", "Window=" + inside + "\r\nMaximized=1\r\n", fits, true, true},
        {"too small", "Window=" + at + ",400,300\r\n", smallest, true, false},
        {"bigger than the screen and off its corner", "Window=" + tooBig + "\r\n", screen.size(), false, false},
        {"on a screen that is gone", "Window=90000,90000,700,450\r\n", QSize(700, 450).expandedTo(smallest), false,
         false},
        {"damaged", "Window=20,30\r\nMaximized=1\r\n", QSize(890, 580).boundedTo(screen.size()), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("[Settings]\r\nPath=\r\n" + c.lines);
        MainWindow &w = open();
        EXPECT_EQ(w.size(), c.size);
        EXPECT_EQ(w.geometry().topLeft() == savedAt, c.atSavedPlace);
        EXPECT_TRUE(c.maximized || screen.contains(w.frameGeometry()))
            << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
            << w.frameGeometry().height();
        EXPECT_EQ(bool(w.windowState() & Qt::WindowMaximized), c.maximized);
    }
}

// A place that does not fit its screen (the Steam Deck's 1280x800 at 150 %
// is 853x533) comes back inside it, title bar and frame included.
TEST(WindowPlace, APlaceThatDoesNotFitComesBackInsideTheArea)
{
    const QRect deck(0, 0, 853, 533);
    const QRect right(1280, 0, 853, 533); // a screen to the right of another
    const QMargins frame(1, 30, 1, 1);
    const struct {
        const char *name;
        QRect client;
        QRect area;
        QRect expected;
    } cases[] = {
        {"fits: kept", {10, 40, 820, 480}, deck, {10, 40, 820, 480}},
        {"saved at 100 %", {-27, -35, 1335, 870}, deck, {1, 30, 851, 502}},
        {"off the right and bottom", {500, 300, 820, 500}, deck, {32, 32, 820, 500}},
        {"title bar above the top", {10, 5, 820, 480}, deck, {10, 30, 820, 480}},
        {"saved at 100 % on the right screen", {1253, -35, 1335, 870}, right, {1281, 30, 851, 502}},
        {"no screen: kept", {-27, -35, 1335, 870}, QRect(), {-27, -35, 1335, 870}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = fitWindowInto(c.client, frame, c.area);
        EXPECT_EQ(placed, c.expected);
        if (!c.area.isEmpty()) {
            EXPECT_TRUE(c.area.contains(placed.marginsAdded(frame)));
        }
    }
}

// The window fits the Steam Deck's screen at 150 % scaling (853x533 logical
// pixels, less a title bar and frame of about 33 and 10), and at that size
// and at its smallest every page, with the real subsystems' pages, shows all
// its controls whole, without scrolling.
TEST_F(WindowFixture, TheWindowFitsTheDeckAndShowsEveryControl)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\nAutoUpdate=0\r\n");
    for (const char *mod : {"tf/custom/a_hud/resource/ui/hud.res", "tf/custom/b_sounds/sound/hit.wav",
                            "tf/custom/c_sounds/sound/hit.wav"})
        game.write(mod, "x");
    online::prepareWebEngineEnvironment(); // the mod-site page holds a browser
    MainWindow::Options o = testWindowOptions(prompter, home);
    o.withSubsystems = true;
    window = std::make_unique<MainWindow>(o);
    MainWindow &w = *window;
    const QSize deck = QSize(853, 533) - QSize(10, 33);
    EXPECT_LE(w.minimumWidth(), deck.width());
    EXPECT_LE(w.minimumHeight(), deck.height());
    w.show();
    QCoreApplication::processEvents();
    w.mainList().ScanModFolders(true);
    // A mod shown in the details panel with its contents and buttons: its tallest state.
    ASSERT_TRUE(waitForIndex(*w.mainList().contentIndex()));
    w.fileListView()->selectMod(w.fileListView()->modsInRowOrder().at(1));
    ASSERT_TRUE(w.filePanel()->contentsBox()->isVisible());

    auto *scroller = w.findChild<QScrollArea *>("PagerScroll");
    ASSERT_NE(scroller, nullptr);
    QTabWidget *pager = w.pager();
    for (const QSize size : {deck, w.minimumSize()}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        w.resize(size);
        for (int i = 0; i < pager->count(); ++i) {
            if (!pager->isTabVisible(i))
                continue;
            pager->setCurrentIndex(i);
            QWidget *page = pager->widget(i);
            SCOPED_TRACE(page->objectName().toStdString());
            QCoreApplication::processEvents();
            w.layout()->activate();
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
            EXPECT_TRUE(pager->tabBar()->rect().contains(pager->tabBar()->tabRect(i)));
            const QRect shown(scroller->viewport()->mapTo(&w, QPoint(0, 0)), scroller->viewport()->size());
            for (QWidget *c : page->findChildren<QWidget *>()) {
                if (!c->isVisible() || !(qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c)))
                    continue;
                const QRect at(c->mapTo(&w, QPoint(0, 0)), c->size());
                EXPECT_TRUE(shown.contains(at)) << c->objectName().toStdString() << " at " << at.x() << "," << at.y()
                                                << " " << at.width() << "x" << at.height();
                if (qobject_cast<QPushButton *>(c)) {
                    EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString();
                }
            }
        }
    }
    // The list keeps room for several rows.
    pager->setCurrentIndex(0);
    QTreeView *list = w.fileListView()->view();
    EXPECT_GE(list->viewport()->height(), 5 * list->sizeHintForRow(0));
}

TEST_F(WindowFixture, AHugeSettingsValueIsCutAndTheOtherSettingsApply)
{
    writeSettings("[Settings]\r\nPath=" + game.root().toUtf8() + "\r\nTheme=" + QByteArray(5 << 20, 'x') +
                  "\r\nAutoRefresh=0\r\n");
    MainWindow &w = open();
    EXPECT_TRUE(w.settingsLoaded());
    EXPECT_EQ(w.foldEdit()->text(), game.root());
    for (const auto &shown : prompter.shown)
        EXPECT_LT(shown.text.size(), 100000) << "a message box got the whole value";
}

TEST_F(WindowFixture, OnlyGameFoldersAreTakenWhereverTheFolderIsSet)
{
    TempGame other;
    other.mkdir("Documents");
    TempGame exeOnly;
    exeOnly.write("hl2.sh", "#!/bin/sh\n");
    const struct {
        const char *label;
        QString given;
        QString expected; // empty: refused
    } cases[] = {
        {"game folder", game.root(), game.root()},
        {"its tf folder", game.root() + "/tf/", game.root()},
        {"a folder with the game's program only", exeOnly.root(), exeOnly.root()},
        {"an unrelated folder", other.path("Documents"), {}},
        {"a missing folder", other.path("nowhere"), {}},
        {"nothing", "", {}},
    };
    MainWindow &w = open();
    for (const auto &c : cases) {
        for (const char *where : {"picker", "settings file", "typed"}) {
            prompter.shown.clear();
            QFile::remove(settingsPath());
            AppState &st = w.state();
            st.GameFolder.clear(), st.FCustomPath.clear(), st.FDisabledPath.clear(), st.FInfoPath.clear();
            w.foldEdit()->clear();
            if (where == std::string("picker")) {
                prompter.paths = {c.given.isEmpty() ? QString() : c.given};
                w.OpenFoldButClick();
            } else if (where == std::string("settings file")) {
                writeSettings("[Settings]\r\nPath=" + c.given.toUtf8() + "\r\n");
                prompter.answers = {Prompter::Ok};
                w.LoadSettings();
            } else {
                w.foldEdit()->setText(c.given);
                w.SetPageExit();
            }
            const std::string label = std::string(c.label) + " by " + where;
            if (c.expected.isEmpty()) {
                EXPECT_TRUE(w.state().FCustomPath.isEmpty()) << label;
                EXPECT_TRUE(w.state().FInfoPath.isEmpty()) << label;
                const bool told = std::any_of(prompter.shown.begin(), prompter.shown.end(),
                                              [](const auto &s) { return s.caption == "Game folder"; });
                // A missing folder read from the settings file is kept and shown
                // over the list instead (and typing it again adds nothing to that).
                const bool kept = !c.given.isEmpty() && !QFileInfo::exists(c.given) && where != std::string("picker");
                EXPECT_EQ(told, !c.given.isEmpty() && !kept) << label;
                if (kept) {
                    EXPECT_FALSE(w.findChild<QFrame *>("FolderBar")->isHidden()) << label;
                }
            } else {
                EXPECT_EQ(w.state().GameFolder, c.expected) << label;
                EXPECT_EQ(w.state().FCustomPath, c.expected + "/tf/custom/") << label;
            }
        }
    }
    EXPECT_TRUE(QDir(other.path("Documents")).isEmpty()) << "nothing was made in a refused folder";
}

TEST_F(WindowFixture, TheWindowStartsInTheMiddleOfTheScreen)
{
    MainWindow &w = open();
    w.centreOnScreen();
    const QPoint centre = w.screen()->availableGeometry().center();
    EXPECT_LE((w.frameGeometry().center() - centre).manhattanLength(), 2);
}

// What a crash left in the staging root goes at the next start, without
// reaching through a link to anything outside it; a package half unpacked
// goes too, and the only copy of a mod that was being replaced comes back.
TEST_F(WindowFixture, LeftoversOfAnInterruptedRunAreCleanedAtStart)
{
    FakeTrash trash;
    home.write("outside/precious.txt", "keep me");
    game.write("tf/custom_info/unzip/pack/Mod/cfg/a.cfg", "staged");
    ASSERT_TRUE(QFile::link(home.path("outside/precious.txt"), game.path("tf/custom_info/unzip/pack/Mod/link.txt")));
    ASSERT_TRUE(QFile::link(home.path("outside"), game.path("tf/custom_info/unzip/pack/outside")));
    game.write("tf/custom/hud.kestrel-unpack/resource/a.res", "half");
    game.write("tf/custom/sounds.kestrel-old/sound/a.wav", "the only copy");
    writeSettings("[Settings]\r\nPath=" + game.root().toUtf8() + "\r\n");
    open();
    EXPECT_FALSE(QFileInfo::exists(game.path("tf/custom_info/unzip")));
    EXPECT_EQ(home.read("outside/precious.txt"), "keep me");
    EXPECT_FALSE(QFileInfo::exists(game.path("tf/custom/hud.kestrel-unpack")));
    EXPECT_TRUE(QFileInfo::exists(trash.files() + "hud.kestrel-unpack/resource/a.res"));
    EXPECT_EQ(game.read("tf/custom/sounds/sound/a.wav"), "the only copy");
}

// A rename (the mod, its info file and thumbnail) and a split package moved to
// the other folder are several moves each. A Kestrel killed after any one of
// them leaves a record, and the next start puts the change back whole: one
// mod under one name, its info file and thumbnail beside it, nothing listed twice.
TEST_F(WindowFixture, ChangesCutShortByAKillArePutBackAtTheNextStart)
{
    FakeTrash trash;
    const QStringList parts = {"sounds_000.vpk", "sounds_001.vpk", "sounds_dir.vpk"};
    const auto layOut = [&] {
        QDir(game.path("tf")).removeRecursively();
        game.write("tf/custom/budhud/resource/ui/hudplayerhealth.res", "ui");
        game.write("tf/custom_info/budhud.txt", "Title=BudHUD\r\nDescription=mine\r\n");
        game.write("tf/custom_info/budhud.png", "png");
        for (const QString &part : parts)
            game.write("tf/custom/" + part, part.toUtf8());
        QDir().mkpath(game.disabled());
    };
    const auto namesIn = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    const struct {
        const char *label;
        std::function<QString(const AppState &)> change;
    } changes[] = {
        {"rename",
         [](const AppState &st) {
             return renameMod(st, KestrelMod("budhud", {}, 0, true, true), "hud2").status.why();
         }},
        {"split package disabled",
         [](const AppState &st) {
             KestrelMod pack("sounds_dir.vpk", {}, 0, false, true);
             pack.Parts = {"sounds_000.vpk", "sounds_001.vpk"};
             return moveModFiles(st, pack, false).why();
         }},
    };
    writeSettings("[Settings]\r\nPath=" + game.root().toUtf8() + "\r\n");
    for (const auto &c : changes) {
        for (int killAfter = 1; killAfter <= 7; ++killAfter) {
            SCOPED_TRACE(std::string(c.label) + " killed after move " + std::to_string(killAfter));
            layOut();
            const pid_t child = ::fork();
            if (child == 0) {
                qputenv("KESTREL_KILL_AFTER_MOVES", QByteArray::number(killAfter));
                AppState st;
                setGameFolders(st, game.root());
                ::_exit(c.change(st).isEmpty() ? 0 : 1);
            }
            ASSERT_GT(child, 0);
            int status = 0;
            ::waitpid(child, &status, 0);
            const bool killed = WIFEXITED(status) && WEXITSTATUS(status) == 137;
            ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

            open();
            window.reset();
            QStringList custom = namesIn(game.custom());
            const QStringList disabled = namesIn(game.disabled());
            const QStringList info = namesIn(game.info());
            // Nothing of the change's own is left: no record, no name aside.
            for (const QString &name : custom + disabled + info)
                EXPECT_FALSE(name.contains(".kestrel-")) << name.toStdString();
            if (std::string(c.label) == "rename") {
                const QString name = killed ? "budhud" : "hud2";
                EXPECT_EQ(custom, (QStringList{name} + parts));
                EXPECT_TRUE(info.contains(name + ".txt") && info.contains(name + ".png"))
                    << info.join(' ').toStdString();
                EXPECT_TRUE(game.read("tf/custom_info/" + name + ".txt").contains("Description=mine"));
                EXPECT_EQ(game.read("tf/custom/" + name + "/resource/ui/hudplayerhealth.res"), "ui");
            } else {
                custom.removeAll("budhud");
                // Whole in one folder: where it was when killed, where it went when done.
                EXPECT_EQ(custom, killed ? parts : QStringList());
                EXPECT_EQ(disabled, killed ? QStringList() : parts);
            }
        }
    }
}

// Only the holder of the staging lock cleans: a second Kestrel on the same
// game folder (a first one busy for a while) leaves the first one's staging
// folder and work under way alone.
TEST_F(WindowFixture, StagingInUseByAnotherKestrelIsLeftAlone)
{
    FakeTrash trash;
    game.write("tf/custom_info/unzip/pack/hud/a.res", "staged by the first");
    game.write("tf/custom/big.vpk.kestrel-1.part", "being written by the first");
    QLockFile first(game.path("tf/custom_info/unzip.lock"));
    first.setStaleLockTime(0);
    ASSERT_TRUE(first.tryLock(0));
    writeSettings("[Settings]\r\nPath=" + game.root().toUtf8() + "\r\n");
    open();
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/hud/a.res"), "staged by the first");
    EXPECT_TRUE(game.exists("tf/custom/big.vpk.kestrel-1.part"));
    window.reset();
    first.unlock();
    open();
    EXPECT_FALSE(game.exists("tf/custom_info/unzip"));
    EXPECT_FALSE(game.exists("tf/custom/big.vpk.kestrel-1.part"));
}

TEST_F(WindowFixture, ApplyGameFolderCreatesOneLevelOnly)
{
    MainWindow &w = open();
    TempGame bare;
    w.ApplyGameFolder(bare.root() + "/no-tf-here");
    EXPECT_FALSE(QFileInfo::exists(bare.root() + "/no-tf-here/tf/custom"));
    QDir(game.root()).removeRecursively();
    QDir().mkpath(game.root() + "/tf");
    w.ApplyGameFolder(game.root());
    for (const char *sub : {"tf/custom", "tf/custom_disabled", "tf/custom_info"})
        EXPECT_TRUE(QFileInfo(game.path(sub)).isDir()) << sub;
}

TEST_F(WindowFixture, DiscoveryAsksThenRemindsFiveTimesThenGoesQuiet)
{
    TempGame steam;
    steam.write("steamapps/common/Team Fortress 2/hl2.sh", "#!/bin/sh\n");
    MainWindow &w = open({}, steam.root());
    for (int i = 0; i < 7; ++i)
        prompter.answers.push_back(Prompter::No);
    for (int i = 0; i < 7; ++i) {
        prompter.answers.push_front(Prompter::No);
        w.LoadSettings();
    }
    const QString question = "Is this TF2 folder?\n" + steam.root() + "/steamapps/common/Team Fortress 2/";
    QStringList reminders;
    int questions = 0, pickers = 0;
    for (const auto &s : prompter.shown) {
        if (s.kind == "ask" && s.caption == "TF2 folder found") {
            ++questions;
            EXPECT_EQ(s.text, question);
            EXPECT_EQ(s.buttons, Prompter::Yes | Prompter::No);
        } else if (s.kind == "ask" && s.caption == "First-time setup") {
            reminders << s.text;
            EXPECT_EQ(s.icon, Prompter::Icon::Warning);
        } else if (s.kind == "folder") {
            ++pickers;
        }
    }
    EXPECT_EQ(questions, 7);
    EXPECT_EQ(pickers, 7);
    const QString first = "You haven't set up a program yet!\nSelect your \"Team Fortress 2\" folder.";
    EXPECT_EQ(reminders, QStringList({first, first, "Seriously? It won't work if you wouldn't set it up!",
                                      "COME ON! Can you do it for me? Please?", "Okey I get it..."}));
    EXPECT_EQ(w.pager()->currentWidget(), w.page("SetPage"));
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
}

// Yes applies the folder and saves it at once, so the question does not come
// back at the next return to the list.
TEST_F(WindowFixture, DiscoveryYesAppliesAndSavesTheCandidate)
{
    TempGame steam;
    steam.write("steamapps/common/Team Fortress 2/hl2.exe");
    MainWindow &w = open({}, steam.root());
    prompter.answers = {Prompter::Yes};
    w.LoadSettings();
    EXPECT_EQ(w.foldEdit()->text(), steam.root() + "/steamapps/common/Team Fortress 2");
    EXPECT_EQ(w.state().FCustomPath, steam.root() + "/steamapps/common/Team Fortress 2/tf/custom/");
    EXPECT_TRUE(home.read("data/Kestrel/Kestrel.cfg")
                    .contains("Path=" + steam.root().toUtf8() + "/steamapps/common/Team Fortress 2\r\n"));
    prompter.shown.clear();
    w.LoadSettings();
    for (const auto &shown : prompter.shown)
        EXPECT_TRUE(shown.caption != "TF2 folder found" && shown.kind != "folder") << shown.caption.toStdString();
    EXPECT_EQ(w.foldEdit()->text(), steam.root() + "/steamapps/common/Team Fortress 2");
}

// The game in a second Steam library (an SD card, a second drive) is found
// through Steam's list of libraries; two libraries holding it are offered in
// the list's order, and the picker opens where Steam keeps its games.
TEST_F(WindowFixture, DiscoveryOffersEveryLibraryHoldingTheGameInSteamsOrder)
{
    TempGame steam;
    TempGame card;
    TempGame drive;
    steam.mkdir("steamapps/common");
    steam.write("steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n"
                                                "  \"0\" { \"path\" \"" +
                                                    steam.root().toUtf8() +
                                                    "\" }\n"
                                                    "  \"1\" { \"path\" \"" +
                                                    card.root().toUtf8() +
                                                    "\" }\n"
                                                    "  \"2\" { \"path\" \"" +
                                                    drive.root().toUtf8() + "\" }\n}\n");
    for (const TempGame *library : {&card, &drive}) {
        library->write("steamapps/appmanifest_440.acf",
                       "\"AppState\"\n{\n\t\"appid\"\t\"440\"\n\t\"installdir\"\t\"Team Fortress 2\"\n}\n");
        library->write("steamapps/common/Team Fortress 2/hl2.sh", "#!/bin/sh\n");
        library->mkdir("steamapps/common/Team Fortress 2/tf");
    }
    MainWindow &w = open({}, steam.root());
    prompter.answers = {Prompter::No, Prompter::Yes};
    w.LoadSettings();
    QStringList asked;
    for (const auto &s : prompter.shown)
        if (s.caption == "TF2 folder found")
            asked << s.text.section('\n', 1);
    EXPECT_EQ(asked, QStringList({card.root() + "/steamapps/common/Team Fortress 2/",
                                  drive.root() + "/steamapps/common/Team Fortress 2/"}));
    EXPECT_EQ(w.foldEdit()->text(), drive.root() + "/steamapps/common/Team Fortress 2");

    // Both refused: the picker opens in the first library with games.
    QFile::remove(settingsPath());
    MainWindow &again = open({}, steam.root());
    prompter.shown.clear();
    prompter.answers = {Prompter::No, Prompter::No};
    again.LoadSettings();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, "folder");
    EXPECT_EQ(prompter.shown.back().text, steam.root() + "/steamapps/common");
}

TEST_F(WindowFixture, PickingAFolderAppliesAndSaves)
{
    MainWindow &w = open();
    prompter.paths = {game.root() + "/"};
    w.OpenFoldButClick();
    EXPECT_EQ(w.foldEdit()->text(), game.root());
    EXPECT_TRUE(home.read("data/Kestrel/Kestrel.cfg").contains("Path=" + game.root().toUtf8() + "\r\n"));

    // Leaving the settings page with an empty box writes nothing.
    QFile::remove(settingsPath());
    w.foldEdit()->clear();
    w.SetPageExit();
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
}

TEST_F(WindowFixture, PageEntryRunsItsOneTimeStepsOnce)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\nUpdated=1\r\n");
    game.mkdir("tf/custom/hud/resource");
    MainWindow &w = open({"/tmp/My", "Mods/x.vpk"});
    EXPECT_EQ(w.GetCommandLinePath(), "/tmp/MyMods/x.vpk");
    w.MainPageEnter();
    game.mkdir("tf/custom/second");
    w.MainPageEnter();
    EXPECT_EQ(w.state().FModList.Count(), 2); // rescanned on every entry
    EXPECT_EQ(prompter.textsOf("notice"), QStringList({MainWindow::changelogText()}));
    EXPECT_TRUE(MainWindow::changelogText().startsWith("Kestrel v." + MainWindow::GetVersionText() + "\nChangelog:\n"));
    EXPECT_EQ(commands.updateChecks, 1);
    EXPECT_EQ(commands.installed, QStringList({"/tmp/MyMods/x.vpk"}));
}

// Files given on the command line, or handed over by a later start, install
// as one batch when each is a file; a name a launcher split at its spaces is
// one file again.
TEST_F(WindowFixture, SeveralGivenFilesInstallAsOneBatch)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\nAutoUpdate=0\r\n");
    TempGame downloads;
    const QString hud = downloads.write("hud.zip", "zip");
    const QString sounds = downloads.write("sounds/hitsound.vpk", "vpk");
    const QString spaced = downloads.write("My Mods/pack_dir.vpk", "vpk");
    const struct {
        QStringList arguments;
        QStringList installed;
        QList<QStringList> batches;
    } cases[] = {
        {{hud, sounds}, {}, {{hud, sounds}}},
        {{downloads.path("My"), "Mods/pack_dir.vpk"}, {spaced}, {}},
        {{sounds}, {sounds}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(" | ").toStdString());
        commands = RecordedCommands();
        MainWindow &w = open(c.arguments);
        w.MainPageEnter();
        EXPECT_EQ(commands.installed, c.installed);
        EXPECT_EQ(commands.batches, c.batches);

        commands = RecordedCommands();
        w.HandOver(commandLineFiles(c.arguments));
        EXPECT_EQ(commands.installed, c.installed);
        EXPECT_EQ(commands.batches, c.batches);
    }
}

TEST_F(WindowFixture, NoUpdateCheckWhenTheBoxIsOff)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\nAutoUpdate=0\r\n");
    MainWindow &w = open();
    w.MainPageEnter();
    EXPECT_EQ(commands.updateChecks, 0);
    EXPECT_TRUE(commands.installed.isEmpty());
}

// Files dropped together go to installation as one batch in drop order, so
// installation asks once and sums up once; a failure that escapes the batch
// is shown once.
TEST_F(WindowFixture, DroppedFilesInstallAsOneBatchInDropOrder)
{
    MainWindow &w = open();
    commands.failingSuffix = ".zip";
    w.HandleDropFiles({"/a/one.vpk", "/b/two.zip", "/c/three.bsp"});
    EXPECT_EQ(prompter.textsOf("error"), QStringList({"broken archive"}));
    EXPECT_EQ(commands.batches, QList<QStringList>({{"/a/one.vpk", "/b/two.zip", "/c/three.bsp"}}));
    EXPECT_TRUE(commands.installed.isEmpty());

    w.HandleDropFiles({});
    EXPECT_EQ(commands.batches.size(), 1) << "an empty drop installs nothing";
}

TEST_F(WindowFixture, CloseQueryAsksOverAnUnfinishedInstallAndAlwaysSaves)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\n");
    MainWindow &w = open();
    prompter.shown.clear();
    game.write("tf/custom_info/unzip/1/mod/file.txt", "x");
    w.state().FInstalling = true;

    prompter.answers = {Prompter::Cancel};
    QFile::remove(settingsPath());
    EXPECT_FALSE(w.FormCloseQuery());
    EXPECT_TRUE(game.exists("tf/custom_info/unzip/1/mod/file.txt"));
    EXPECT_TRUE(QFileInfo::exists(settingsPath()));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Finish installation");
    EXPECT_EQ(prompter.shown[0].text, "Installing process is not finished.\nDo you want to finish installing?");

    prompter.answers = {Prompter::Ok};
    EXPECT_TRUE(w.FormCloseQuery());
    EXPECT_FALSE(game.exists("tf/custom_info/unzip"));
}

TEST_F(WindowFixture, UnwritableSettingsShowAnErrorAndTheWindowStillCloses)
{
    MainWindow &w = open();
    // The settings path's folder is a file: nothing can be written there.
    QDir(home.path("data/Kestrel")).removeRecursively();
    home.write("data/Kestrel", "not a folder");
    EXPECT_TRUE(w.FormCloseQuery());
    ASSERT_EQ(prompter.textsOf("error").size(), 1);
    EXPECT_TRUE(prompter.textsOf("error")[0].contains("Kestrel.cfg"));
}

// Ctrl+Tab and Ctrl+PgDn go round the pages the tab bar shows, Ctrl+Shift+Tab
// and Ctrl+PgUp the other way; the hidden editor page is passed over.
TEST_F(WindowFixture, PageKeysGoRoundTheShownPagesOnly)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\nAutoUpdate=0\r\n");
    MainWindow &w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTabWidget *pager = w.pager();
    ASSERT_FALSE(pager->isTabVisible(pager->indexOf(w.page("TagEditPage"))));
    const QStringList forward = {"InstPage", "ModSitePage", "SetPage", "MainPage"};
    const QStringList backward = {"SetPage", "ModSitePage", "InstPage", "MainPage"};
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const QStringList &pages;
    } keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, forward},
        {Qt::Key_PageDown, Qt::ControlModifier, forward},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, backward},
        {Qt::Key_PageUp, Qt::ControlModifier, backward},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
        pager->setCurrentIndex(0);
        QStringList visited;
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(pager, k.key, k.modifiers);
            visited << pager->currentWidget()->objectName();
        }
        EXPECT_EQ(visited, k.pages);
    }
}

TEST_F(WindowFixture, ModSiteTabLoadsHomeOnFirstPressAndWhenAlreadyShown)
{
    MainWindow &w = open();
    const int site = w.pager()->indexOf(w.page("ModSitePage"));
    w.MainPagerTabClick(site); // first press: home
    w.pager()->setCurrentIndex(site);
    w.pager()->setCurrentIndex(0);
    w.MainPagerTabClick(site); // switching back: page kept
    w.pager()->setCurrentIndex(site);
    w.MainPagerTabClick(site); // pressed while shown: home again
    w.MainPagerTabClick(0);
    EXPECT_EQ(commands.homes, 2);
}

// The convert button hands the selected rows on with their check boxes; Ctrl+E
// does the same only while the main list has the focus.
TEST_F(WindowFixture, ConvertGetsTheSelectedRowsAndCtrlENeedsTheListFocus)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\n");
    game.mkdir("tf/custom/on/cfg");
    game.mkdir("tf/custom_disabled/off/cfg");
    game.mkdir("tf/custom/unselected/cfg");
    MainWindow &w = open();
    w.mainList().ScanModFolders(true);
    for (const KestrelModPtr &m : w.fileListView()->modsInRowOrder())
        if (m->Name != "unselected")
            w.fileListView()->selectMod(m);

    w.button("ConvBut")->click();
    ASSERT_EQ(commands.conversions.size(), 1);
    QStringList rows;
    for (const SelectedMod &r : commands.conversions.first())
        rows << r.mod->Name + (r.checked ? "+" : "-");
    rows.sort();
    EXPECT_EQ(rows, QStringList({"off-", "on+"}));

    w.mainList().CovertActExecute(); // the list does not have the focus
    EXPECT_EQ(commands.conversions.size(), 1);
}

// A check box moves mods between the folders of the game folder in use: an
// emptied or retyped folder box, not applied yet, never sends them elsewhere
// (the file-system root least of all).
TEST_F(WindowFixture, CheckBoxesMoveInTheGameFolderInUseWhateverTheBoxHolds)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\n");
    game.mkdir("tf/custom/a/cfg");
    MainWindow &w = open();
    w.mainList().ScanModFolders(true);
    const auto rowOf = [&w](const QString &name) {
        for (const KestrelModPtr &m : w.fileListView()->modsInRowOrder())
            if (m->Name == name)
                return m;
        return KestrelModPtr();
    };
    prompter.shown.clear();

    w.foldEdit()->clear();
    w.fileListView()->setChecked(rowOf("a"), false);
    EXPECT_TRUE(game.exists("tf/custom_disabled/a/cfg"));

    w.foldEdit()->setText("/");
    w.fileListView()->setChecked(rowOf("a"), true);
    EXPECT_TRUE(game.exists("tf/custom/a/cfg"));
    EXPECT_FALSE(QFileInfo::exists("/tf/custom/a"));
    EXPECT_TRUE(prompter.shown.empty());
}

// The settings page's lower-case check box drives installing, shows only
// where names are case-sensitive, and is kept in the settings file.
TEST_F(WindowFixture, LowerCaseOnInstallIsASavedSetting)
{
    writeSettings("[Settings]\r\nPath=" + game.root().toUtf8() + "\r\nLowerCaseNames=0\r\n");
    MainWindow &w = open();
    EXPECT_FALSE(w.lowerCaseCheckBox()->isChecked());
    EXPECT_FALSE(w.state().FLowerCaseOnInstall);
    EXPECT_EQ(!w.lowerCaseCheckBox()->isHidden(), platform::namesAreCaseSensitive());
    w.lowerCaseCheckBox()->setChecked(true);
    EXPECT_TRUE(w.state().FLowerCaseOnInstall);
    w.SaveSettings();
    EXPECT_TRUE(home.read("data/Kestrel/Kestrel.cfg").contains("\r\nLowerCaseNames=1\r\n"));
}

// The list's keys run the commands of its buttons and menu, acting on the
// selected mod: F2 renames, F5 rescans, Enter opens its folder, Delete asks
// before deleting, Space toggles it, and Down in the filter enters the list.
TEST_F(WindowFixture, ListKeysRunTheirCommands)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\nAutoUpdate=0\r\n");
    const struct {
        const char *name;
        Qt::Key key;
        bool fromFilter; // the key is pressed in the filter box with nothing selected
        std::function<void(MainWindow &, const QStringList &opened)> check;
    } cases[] = {
        {"F2 renames", Qt::Key_F2, false,
         [this](MainWindow &, const QStringList &) {
             EXPECT_EQ(prompter.textsOf("text"), QStringList{"New folder name:"});
             EXPECT_TRUE(game.exists("tf/custom/beta_renamed/cfg"));
             EXPECT_FALSE(game.exists("tf/custom/beta"));
         }},
        {"F5 rescans", Qt::Key_F5, false,
         [](MainWindow &w, const QStringList &) {
             QStringList names;
             for (const KestrelModPtr &m : w.fileListView()->modsInRowOrder())
                 names << m->Name;
             EXPECT_TRUE(names.contains("gamma")) << names.join(",").toStdString();
         }},
        {"Return opens the folder", Qt::Key_Return, false,
         [this](MainWindow &, const QStringList &opened) { EXPECT_EQ(opened, QStringList{game.custom() + "beta"}); }},
        {"Enter opens the folder", Qt::Key_Enter, false,
         [this](MainWindow &, const QStringList &opened) { EXPECT_EQ(opened, QStringList{game.custom() + "beta"}); }},
        {"Delete asks first", Qt::Key_Delete, false,
         [this](MainWindow &, const QStringList &) {
             ASSERT_EQ(prompter.shown.size(), 1u);
             EXPECT_EQ(prompter.shown[0].caption, "Are you sure?");
             EXPECT_TRUE(game.exists("tf/custom/beta/cfg")); // the question was not answered yes
         }},
        {"Space toggles", Qt::Key_Space, false,
         [this](MainWindow &, const QStringList &) { EXPECT_TRUE(game.exists("tf/custom_disabled/beta/cfg")); }},
        {"Down from the filter selects the first row", Qt::Key_Down, true,
         [](MainWindow &w, const QStringList &) {
             EXPECT_TRUE(w.fileListView()->view()->hasFocus());
             ASSERT_NE(w.fileListView()->firstSelectedMod(), nullptr);
             EXPECT_EQ(w.fileListView()->firstSelectedMod()->Name, "alpha");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *mod : {"alpha", "beta"})
            game.mkdir(QString("tf/custom/%1/cfg").arg(mod));
        MainWindow &w = open();
        QStringList opened;
        w.mainList().setFolderShower([&opened](const QString &path) { opened << path; });
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QCoreApplication::processEvents(); // the first page entry's scan
        w.mainList().ScanModFolders(true);
        game.mkdir("tf/custom/gamma/cfg"); // found by the next scan only
        prompter.shown.clear();
        prompter.textAnswers = {"beta_renamed"};
        QWidget *target = w.fileListView()->view();
        if (c.fromFilter) {
            target = w.mainList().filterEdit();
        } else {
            for (const KestrelModPtr &m : w.fileListView()->modsInRowOrder())
                if (m->Name == "beta")
                    w.fileListView()->selectMod(m);
            QItemSelectionModel *selection = w.fileListView()->view()->selectionModel();
            selection->setCurrentIndex(selection->selectedIndexes().value(0), QItemSelectionModel::NoUpdate);
        }
        target->setFocus();
        ASSERT_TRUE(target->hasFocus());
        ASSERT_EQ(w.fileListView()->selectedMods().size(), c.fromFilter ? 0 : 1);
        QTest::keyClick(target, c.key);
        c.check(w, opened);
        window.reset();
        for (const char *rest : {"tf/custom", "tf/custom_disabled"})
            QDir(game.path(rest)).removeRecursively();
    }
}

// Tab goes from the filter into the list, on through the details panel's
// links and buttons to the command buttons, as they read.
TEST_F(WindowFixture, TabGoesFromTheFilterThroughTheListAndTheDetailsPanel)
{
    writeSettings("Path=" + game.root().toUtf8() + "\r\nAutoUpdate=0\r\n");
    for (const char *mod : {"a_hud/resource/ui/hud.res", "b_hud/resource/ui/hud.res", "c_hud/resource/ui/hud.res"})
        game.write(QString("tf/custom/") + mod, "x");
    MainWindow &w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.mainList().ScanModFolders(true);
    ASSERT_TRUE(waitForIndex(*w.mainList().contentIndex()));
    // The middle mod: both load-order buttons are enabled.
    w.fileListView()->selectMod(w.fileListView()->modsInRowOrder().at(1));
    ASSERT_TRUE(w.filePanel()->contentsBox()->isVisible());

    w.mainList().filterEdit()->setFocus();
    QStringList stops;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        if (f == w.mainList().filterEdit())
            break;
        stops << (f == w.fileListView()->view() ? QString("list") : f->objectName());
    }
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_EQ(stops.first(), "list");
    const QStringList panel = {"FilesBut", "ConflictsBut", "LoadEarlierBut", "LoadLaterBut"};
    qsizetype previous = 0;
    for (const QString &name : panel) {
        const qsizetype at = stops.indexOf(name);
        EXPECT_GT(at, previous) << name.toStdString() << " in " << stops.join(" ").toStdString();
        previous = at;
    }
    EXPECT_GT(stops.indexOf("RefBut"), previous) << stops.join(" ").toStdString();
}
