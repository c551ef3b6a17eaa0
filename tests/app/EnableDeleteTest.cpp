#include "app/ui/MainListPage.h"
#include "app/ui/MainWindow.h"
#include "core/FileOps.h"
#include "listview/ui/ModDetailsPanel.h"
#include "listview/ui/ModListView.h"

#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include <QTreeView>

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;
using namespace listview;
using namespace app;

namespace {

struct MainListFixture : ::testing::Test {
    TempGame game;
    TempGame home;
    ScriptedPrompter prompter;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        home.write("data/Kestrel/Kestrel.cfg", "Path=" + game.root().toUtf8() + "\r\n");
        window = std::make_unique<MainWindow>(testWindowOptions(prompter, home));
        prompter.shown.clear(); // the settings name no theme: its error box is not what these tests look at
    }
    ModListView &list() { return *window->fileListView(); }
    KestrelModPtr row(const QString &title)
    {
        for (const auto &m : list().modsInRowOrder())
            if (m->Title == title)
                return m;
        return nullptr;
    }
    void scan() { window->mainList().ScanModFolders(true); }
    void select(std::initializer_list<const char *> titles)
    {
        for (const char *t : titles)
            list().selectMod(row(t));
    }
};

} // namespace

TEST_F(MainListFixture, UncheckingAnUnselectedRowMovesOnlyThatMod)
{
    game.mkdir("tf/custom/a/cfg");
    game.mkdir("tf/custom/b/cfg");
    scan();
    select({"b"});
    list().setChecked(row("a"), false);
    EXPECT_TRUE(game.exists("tf/custom_disabled/a/cfg"));
    EXPECT_TRUE(game.exists("tf/custom/b"));
    EXPECT_FALSE(row("a")->Enabled); // rescanned with Auto Refresh on
}

TEST_F(MainListFixture, ACheckBoxInTheSelectionMovesEverySelectedMod)
{
    game.mkdir("tf/custom/A");
    game.write("tf/custom_disabled/B.vpk", "vpk");
    game.mkdir("tf/custom/C");
    game.mkdir("tf/custom/D");
    scan();
    select({"A", "B.vpk", "C"});
    list().setChecked(row("A"), false);
    EXPECT_TRUE(game.exists("tf/custom_disabled/A"));
    EXPECT_TRUE(game.exists("tf/custom_disabled/B.vpk"));
    EXPECT_TRUE(game.exists("tf/custom_disabled/C"));
    EXPECT_TRUE(game.exists("tf/custom/D"));

    select({"A", "B.vpk"});
    list().setChecked(row("A"), true);
    EXPECT_TRUE(game.exists("tf/custom/A"));
    EXPECT_TRUE(game.exists("tf/custom/B.vpk"));
    EXPECT_TRUE(game.exists("tf/custom_disabled/C"));
}

TEST_F(MainListFixture, AMoveOntoAnExistingModFailsAndLosesNothing)
{
    game.write("tf/custom/x.vpk", "enabled copy");
    game.write("tf/custom_disabled/x.vpk", "disabled copy");
    game.mkdir("tf/custom/dir/materials");
    game.mkdir("tf/custom_disabled/dir"); // an empty folder of the same name
    scan();
    for (const auto &m : list().modsInRowOrder())
        if (!m->Enabled)
            list().setChecked(m, true);
    EXPECT_EQ(game.read("tf/custom/x.vpk"), "enabled copy");
    EXPECT_EQ(game.read("tf/custom_disabled/x.vpk"), "disabled copy");
    EXPECT_TRUE(game.exists("tf/custom/dir/materials"));
    EXPECT_TRUE(game.exists("tf/custom_disabled/dir"));
}

TEST_F(MainListFixture, AutoRefreshOffKeepsTheOldRows)
{
    game.mkdir("tf/custom/a");
    scan();
    window->refCheckBox()->setChecked(false);
    list().setChecked(row("a"), false);
    EXPECT_TRUE(game.exists("tf/custom_disabled/a"));
    EXPECT_TRUE(row("a")->Enabled);
}

TEST_F(MainListFixture, DeleteAsksWithTheTitleOrTheCount)
{
    game.mkdir("tf/custom/hud");
    game.write("tf/custom_info/hud.txt", "Title=HUD Pack\r\n");
    game.write("tf/custom/a.vpk", "a");
    game.write("tf/custom/b.vpk", "b");
    scan();

    select({"HUD Pack"});
    window->mainList().DelButClick(); // no answer queued: Cancel
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Are you sure?");
    EXPECT_EQ(prompter.shown[0].text, "Delete HUD Pack");
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Ok | Prompter::Cancel);
    EXPECT_TRUE(game.exists("tf/custom/hud"));

    window->mainList().SelectAllActExecute();
    prompter.answers = {Prompter::Ok};
    window->mainList().DelButClick();
    EXPECT_EQ(prompter.shown[1].text, "Delete 3 files?");
    EXPECT_FALSE(game.exists("tf/custom/hud"));
    EXPECT_FALSE(game.exists("tf/custom/a.vpk"));
    EXPECT_TRUE(game.exists("tf/custom_info/hud.txt")); // descriptive data stays
    EXPECT_EQ(window->state().FModList.Count(), 0);

    prompter.shown.clear();
    window->mainList().DelButClick(); // nothing selected: no question
    EXPECT_TRUE(prompter.shown.empty());
}

// The details panel never describes a mod that is gone: after a delete with
// Auto Refresh off (the rows stay until the next scan), and when the
// selection empties.
TEST_F(MainListFixture, TheDetailsPanelShowsNoDeletedMod)
{
    game.mkdir("tf/custom/hud");
    game.mkdir("tf/custom/other");
    scan();
    window->refCheckBox()->setChecked(false);
    select({"hud"});
    ASSERT_TRUE(window->filePanel()->leftText().startsWith("File: hud"));
    prompter.answers = {Prompter::Ok};
    window->mainList().DelButClick();
    EXPECT_FALSE(game.exists("tf/custom/hud"));
    EXPECT_TRUE(window->filePanel()->leftText().isEmpty());
    EXPECT_TRUE(window->filePanel()->shownPicture().isEmpty());

    select({"other"});
    ASSERT_TRUE(window->filePanel()->leftText().startsWith("File: other"));
    list().view()->clearSelection();
    EXPECT_TRUE(window->filePanel()->leftText().isEmpty());
}

TEST_F(MainListFixture, DeletingADisabledFolderModRemovesReadOnlyContent)
{
    game.write("tf/custom_disabled/old/materials/a.vtf", "x");
    game.write("tf/custom_disabled/old/.hidden", "h");
    QFile::setPermissions(game.path("tf/custom_disabled/old/materials/a.vtf"), QFile::ReadOwner);
    QFile::setPermissions(game.path("tf/custom_disabled/old/materials"), QFile::ReadOwner | QFile::ExeOwner);
    scan();
    select({"old"});
    prompter.answers = {Prompter::Ok};
    window->mainList().DelButClick();
    EXPECT_FALSE(game.exists("tf/custom_disabled/old"));
}

TEST_F(MainListFixture, ASplitPackageMovesAndIsDeletedWithAllItsNumberedFiles)
{
    for (const char *name : {"Pack_dir.vpk", "Pack_000.vpk", "Pack_001.vpk"})
        game.write(QStringLiteral("tf/custom/") + name, name);
    game.write("tf/custom/Lost_000.vpk", "lost");
    game.write("tf/custom/Lost_001.vpk", "lost");
    scan();
    ASSERT_EQ(list().modsInRowOrder().size(), 2u);

    list().setChecked(row("Pack"), false);
    EXPECT_EQ(QDir(game.disabled()).entryList(QDir::Files, QDir::Name),
              QStringList({"Pack_000.vpk", "Pack_001.vpk", "Pack_dir.vpk"}));
    list().setChecked(row("Pack"), true);
    EXPECT_EQ(game.read("tf/custom/Pack_001.vpk"), "Pack_001.vpk");
    // Numbered files without their directory file move as one group too.
    list().setChecked(row("Lost"), false);
    EXPECT_EQ(QDir(game.disabled()).entryList(QDir::Files), QStringList({"Lost_000.vpk", "Lost_001.vpk"}));
    EXPECT_TRUE(prompter.shown.empty());

    window->mainList().SelectAllActExecute();
    prompter.answers = {Prompter::Ok};
    window->mainList().DelButClick();
    EXPECT_TRUE(QDir(game.custom()).isEmpty());
    EXPECT_TRUE(QDir(game.disabled()).isEmpty());
}

TEST_F(MainListFixture, ASplitPackageThatCannotMoveWholeStaysWholeAndSaysWhy)
{
    for (const char *name : {"Pack_dir.vpk", "Pack_000.vpk", "Pack_001.vpk"})
        game.write(QStringLiteral("tf/custom/") + name, name);
    // The last file's place is taken: the ones moved before it come back.
    game.write("tf/custom_disabled/Pack_001.vpk", "someone else's");
    scan();
    list().setChecked(row("Pack"), false);
    EXPECT_EQ(QDir(game.custom()).entryList(QDir::Files, QDir::Name),
              QStringList({"Pack_000.vpk", "Pack_001.vpk", "Pack_dir.vpk"}));
    EXPECT_EQ(QDir(game.disabled()).entryList(QDir::Files), QStringList{"Pack_001.vpk"});
    EXPECT_EQ(game.read("tf/custom_disabled/Pack_001.vpk"), "someone else's");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "error");
    EXPECT_TRUE(prompter.shown[0].text.contains("Pack_001.vpk")) << prompter.shown[0].text.toStdString();
}

namespace {

QAction *menuItem(QMenu &menu, const QString &caption)
{
    for (QAction *a : menu.actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

} // namespace

// "Fix names for Linux" is offered only for a selection holding a mod the
// game on Linux will not load, acts on every such selected mod (a disabled
// one in its own folder), tells in one message what it fixed and what it
// refused and why, and rescans.
TEST_F(MainListFixture, FixNamesForLinuxActsOnTheSelectedModsWithCapitals)
{
    window->state().FCheckLinuxNames = true;
    game.write("tf/custom/HUD/Resource/UI/x.res", "x");
    game.write("tf/custom_disabled/Pack.vpk", "vpk");
    game.write("tf/custom/clean/cfg/a.cfg");
    game.write("tf/custom/Clash/resource/a.res", "1");
    game.write("tf/custom/Clash/resource/A.res", "2");
    game.write("tf/custom/Other/x.res");
    scan();

    select({"clean"});
    {
        QMenu menu;
        window->mainList().fillMainPopupMenu(menu);
        EXPECT_FALSE(menuItem(menu, "Fix names for Linux"));
    }
    select({"HUD", "Pack.vpk", "Clash"});
    QMenu menu;
    window->mainList().fillMainPopupMenu(menu);
    QAction *fix = menuItem(menu, "Fix names for Linux");
    ASSERT_TRUE(fix);
    prompter.shown.clear();
    fix->trigger();

    EXPECT_TRUE(game.exists("tf/custom/hud/resource/ui/x.res"));
    EXPECT_TRUE(game.exists("tf/custom_info/hud.txt"));
    EXPECT_TRUE(game.exists("tf/custom_disabled/pack.vpk"));
    EXPECT_TRUE(game.exists("tf/custom/clean/cfg/a.cfg"));
    EXPECT_EQ(game.read("tf/custom/Clash/resource/A.res"), "2");
    EXPECT_EQ(game.read("tf/custom/Clash/resource/a.res"), "1");
    EXPECT_TRUE(game.exists("tf/custom/Other/x.res")); // not selected
    ASSERT_EQ(prompter.shown.size(), 1u);
    const QString text = prompter.shown[0].text;
    EXPECT_TRUE(text.contains("Fixed for Linux:\nHUD: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Pack.vpk: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Not fixed:\nClash: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("resource/A.res and resource/a.res")) << text.toStdString();

    // Rescanned: the fixed mods are listed by their new names, without a warning.
    QStringList names;
    for (const KestrelModPtr &m : list().modsInRowOrder())
        if (m->LinuxNameProblem.isEmpty())
            names << m->Name;
    names.sort();
    EXPECT_EQ(names, QStringList({"clean", "hud", "pack.vpk"}));

    // The details panel's button fixes the mod it shows.
    select({"Other"});
    window->mainList().FileListViewClick();
    auto *button = window->mainList().filePanel()->findChild<QPushButton *>("FixNamesBut");
    ASSERT_TRUE(button);
    ASSERT_FALSE(button->isHidden());
    button->click();
    EXPECT_TRUE(game.exists("tf/custom/other/x.res"));
    EXPECT_FALSE(game.exists("tf/custom/Other"));
}
