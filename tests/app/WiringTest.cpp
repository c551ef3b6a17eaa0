/*
 * These tests drive a fully wired MainWindow built on a temporary game folder, with a separate
 * temporary home whose settings file points at that game. Each test acts through the window's own
 * entry points: dropping files, scanning and double-clicking the details panel, or applying a
 * theme. It then checks the files on disk, the texts the scripted prompter recorded, the list rows
 * and the tab pages. Tests that expect questions queue the prompter's answers before acting.
 */
#include "app/ui/MainListPage.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Subsystems.h"
#include "listview/ui/ModListView.h"
#include "online/ui/WebEngineSetup.h"
#include "tools/ui/ModEditorPage.h"

#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "WindowOptions.h"

#include <QProgressDialog>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;
using namespace online;
using namespace app;

namespace {

// The program's window with every subsystem connected, on a temporary game.
struct WiredFixture : ::testing::Test {
    TempGame game;
    TempGame home;
    ScriptedPrompter prompter;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        prepareWebEngineEnvironment(); // the mod-site page holds a browser
        // The settings file gives the window the temporary game folder and Light as the starting
        // theme, which the theme test checks first; its lines end in CRLF, the form the later
        // check for "Theme=Cobalt\r\n" expects.
        home.write("data/Kestrel/Kestrel.cfg", "Path=" + game.root().toUtf8() + "\r\nTheme=Light\r\nAutoUpdate=0\r\n");
        MainWindow::Options o = testWindowOptions(prompter, home);
        // Connects the subsystems these tests exercise: installing dropped packages, the editor
        // page and themes.
        o.withSubsystems = true;
        window = std::make_unique<MainWindow>(o);
    }
    // Searches the list view's rows by Title rather than by file name and returns nullptr when
    // none matches, so EXPECT_TRUE(row(...)) checks that a row is listed.
    KestrelModPtr row(const QString &title)
    {
        for (const auto &m : window->fileListView()->modsInRowOrder())
            if (m->Title == title)
                return m;
        return nullptr;
    }
};

} // namespace

TEST_F(WiredFixture, ADroppedPackageIsInstalledAndListed)
{
    TempGame downloads;
    const QString vpk = downloads.write("new skin.vpk", "VPK bytes");
    // One answer for the question before installing and one for the report after; the two-file
    // test below shows both texts.
    prompter.answers = {Prompter::Ok, Prompter::Ok};
    window->HandleDropFiles({vpk});
    // The package lands in tf/custom unchanged and keeps its file name, space included.
    EXPECT_EQ(game.read("tf/custom/new skin.vpk"), "VPK bytes");
    EXPECT_TRUE(prompter.textsOf("ask").contains("Installed successfully"));
    EXPECT_TRUE(row("new skin.vpk"));
}

TEST_F(WiredFixture, SeveralDroppedPackagesAreOneBatchWithItsProgressGoneAfterwards)
{
    TempGame downloads;
    const QStringList files = {downloads.write("one.vpk", "1"), downloads.write("two.vpk", "2")};
    prompter.answers = {Prompter::Ok, Prompter::Ok};
    window->HandleDropFiles(files);
    // A batch asks exactly twice, once before and once after, and lists the file names in the
    // order they were dropped.
    EXPECT_EQ(prompter.textsOf("ask"),
              QStringList({"Install these 2 files?\n\none.vpk\ntwo.vpk", "Installed (2):\none.vpk\ntwo.vpk"}));
    EXPECT_TRUE(row("one.vpk"));
    EXPECT_TRUE(row("two.vpk"));
    // findChildren also finds hidden children, so this passes only if the progress dialog was
    // deleted and not merely hidden.
    EXPECT_TRUE(window->findChildren<QProgressDialog *>().isEmpty());
}

TEST_F(WiredFixture, TheDetailsPanelOpensTheEditorTab)
{
    game.mkdir("tf/custom/hud/resource");
    // The rescan makes the new folder "hud" a row that can be selected.
    window->mainList().ScanModFolders(true);
    window->fileListView()->selectMod(row("hud"));
    // With hud selected, the double-click must switch the pager to the editor page, show its tab,
    // title it "<title> - Editor" and hand the editor that same record.
    window->mainList().FilePanelDblClick();
    QTabWidget *pager = window->pager();
    EXPECT_EQ(pager->currentWidget(), window->page("TagEditPage"));
    EXPECT_TRUE(pager->isTabVisible(pager->indexOf(window->page("TagEditPage"))));
    EXPECT_EQ(pager->tabText(pager->currentIndex()), "hud - Editor");
    EXPECT_EQ(window->subsystems()->editorPage()->editedMod(), row("hud"));
}

TEST_F(WiredFixture, ThemesReachTheWindowAndTheSettingsFile)
{
    EXPECT_EQ(window->activeStyleName(), "Light");
    window->applyTheme("Cobalt");
    // Choosing Cobalt saves at once.
    EXPECT_TRUE(home.read("data/Kestrel/Kestrel.cfg").contains("Theme=Cobalt\r\n"));
    window->applyTheme("Turquoise Gray");
    // An unknown style is reported through the prompter and leaves the active style at Cobalt.
    EXPECT_TRUE(prompter.textsOf("ask").contains("Style 'Turquoise Gray' not found"));
    EXPECT_EQ(window->activeStyleName(), "Cobalt");
}
