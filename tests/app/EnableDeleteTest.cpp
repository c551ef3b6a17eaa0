#include "app/ui/GameBar.h"
#include "app/ui/MainListPage.h"
#include "app/ui/MainWindow.h"
#include "catalogue/BackgroundIndex.h"
#include "core/FileOps.h"
#include "listview/ModSort.h"
#include "listview/ui/ModContentsViews.h"
#include "listview/ui/ModDetailsPanel.h"
#include "listview/ui/ModListView.h"
#include "preview/ui/PreviewPane.h"

#include "FakeTrash.h"
#include "FileTree.h"
#include "IndexWait.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;
using namespace listview;
using namespace app;

namespace {

struct MainListFixture : ::testing::Test {
    TempGame game;
    TempGame home;
    FakeTrash trash;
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

    list().view()->clearSelection(); // the rescan kept the three selected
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

// A check box whose move the file system refuses says so; while the game
// runs (as the page's game bar finds it) the message names the game.
TEST_F(MainListFixture, ARefusedMoveNamesTheGameWhileItRuns)
{
    game.mkdir("tf/custom/a/cfg");
    scan();
    ASSERT_NE(row("a"), nullptr);
    ASSERT_TRUE(QDir(game.disabled()).removeRecursively());
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        prompter.shown.clear();
        window->mainList().gameBar()->setRunningCheck([running] { return running; });
        list().setChecked(row("a"), false);
        EXPECT_TRUE(game.exists("tf/custom/a/cfg"));
        ASSERT_EQ(prompter.textsOf("error").size(), 1u);
        EXPECT_EQ(prompter.textsOf("error")[0].contains("is in use by Team Fortress 2; close the game and try again"),
                  running);
    }
}

// "Launch TF2" on the page's button row asks Steam to start the game.
TEST_F(MainListFixture, LaunchButtonOpensSteam)
{
    QList<QUrl> opened;
    window->mainList().gameBar()->setUrlOpener([&](const QUrl &url, std::function<void(const QString &)> done) {
        opened << url;
        done({});
    });
    window->button("LaunchBut")->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl("steam://rungameid/440")}));
    EXPECT_TRUE(prompter.shown.empty());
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
    EXPECT_EQ(prompter.shown[0].text, "Delete HUD Pack\n\nIt goes to the trash.");
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Ok | Prompter::Cancel);
    EXPECT_TRUE(game.exists("tf/custom/hud"));

    window->mainList().SelectAllActExecute();
    prompter.answers = {Prompter::Ok};
    window->mainList().DelButClick();
    EXPECT_EQ(prompter.shown[1].text, "Delete 3 files?\n\nThey go to the trash.");
    EXPECT_FALSE(game.exists("tf/custom/hud"));
    EXPECT_FALSE(game.exists("tf/custom/a.vpk"));
    EXPECT_EQ(entriesOf(trash.files()), QStringList({"a.vpk", "b.vpk", "hud"}));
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
    list().view()->clearSelection(); // the rescan kept Clash selected
    select({"Other"});
    window->mainList().FileListViewClick();
    auto *button = window->mainList().filePanel()->findChild<QPushButton *>("FixNamesBut");
    ASSERT_TRUE(button);
    ASSERT_FALSE(button->isHidden());
    button->click();
    EXPECT_TRUE(game.exists("tf/custom/other/x.res"));
    EXPECT_FALSE(game.exists("tf/custom/Other"));
}

// Ctrl+F goes to the filter, Escape clears it, and Select All then Delete act
// only on the mods the filter shows.
TEST_F(MainListFixture, TheFilterDecidesWhatSelectAllReaches)
{
    game.mkdir("tf/custom/hud_one/resource");
    game.mkdir("tf/custom/hud_two/resource");
    game.mkdir("tf/custom/sounds/sound");
    scan();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit *filter = window->mainList().filterEdit();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(filter->hasFocus());
    QTest::keyClicks(filter, "HUD_");
    window->mainList().SelectAllActExecute();
    EXPECT_EQ(list().selectedMods().size(), 2);
    prompter.answers = {Prompter::Ok};
    window->mainList().DelButClick();
    EXPECT_FALSE(game.exists("tf/custom/hud_one"));
    EXPECT_FALSE(game.exists("tf/custom/hud_two"));
    EXPECT_TRUE(game.exists("tf/custom/sounds"));
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(filter->text().isEmpty());
    EXPECT_EQ(list().view()->model()->rowCount(), 1);
}

namespace {

// The Order column's mark and tip of a listed mod (grouping off).
std::pair<bool, QString> orderMark(ModListView &list, const QString &name)
{
    QAbstractItemModel *model = list.view()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex cell = model->index(r, kOrderColumn);
        if (list.modsInRowOrder()[r]->Name == name)
            return {!model->data(cell, Qt::DecorationRole).value<QIcon>().isNull(),
                    model->data(cell, Qt::ToolTipRole).toString()};
    }
    ADD_FAILURE() << "no row " << name.toStdString();
    return {};
}

} // namespace

// Three HUDs share a file; the list marks who wins, the panel names the
// overrides, and the conflicts dialog lists the files with their winner.
TEST_F(MainListFixture, ConflictsShowInTheListThePanelAndTheirDialog)
{
    for (const char *hud : {"ahud", "bhud", "chud"})
        game.write(QStringLiteral("tf/custom/%1/resource/clientscheme.res").arg(hud), hud);
    game.write("tf/custom/bhud/resource/ui/hud.res", "b");
    game.write("tf/custom/chud/resource/ui/hud.res", "c");
    game.write("tf/custom/lonely/cfg/x.cfg");
    game.write("tf/custom/broken.vpk", QByteArray(64, 'x'));
    scan();
    // The list is there at once; what the mods hold comes when the worker is
    // done (its results are taken in by the event loop).
    select({"bhud"});
    window->mainList().FileListViewClick();
    auto *box = window->mainList().filePanel()->contentsBox();
    EXPECT_EQ(box->text(), "Load order: 2 of 5\nLooking inside the mods...");
    ASSERT_TRUE(waitForIndex(*window->mainList().contentIndex()));

    const auto a = orderMark(list(), "ahud"), b = orderMark(list(), "bhud"), c = orderMark(list(), "chud");
    EXPECT_TRUE(a.first);
    EXPECT_TRUE(a.second.startsWith("Wins all its conflicts: the game takes all 1 file it shares with 2 other mods"))
        << a.second.toStdString();
    EXPECT_TRUE(b.second.startsWith("Loses some conflicts: 1 of its files")) << b.second.toStdString();
    EXPECT_TRUE(c.second.startsWith("Loses all its conflicts: the game takes every one of its 2 files"))
        << c.second.toStdString();
    EXPECT_EQ(orderMark(list(), "lonely"), std::make_pair(false, QString()));
    const auto broken = orderMark(list(), "broken.vpk");
    EXPECT_TRUE(broken.first);
    EXPECT_TRUE(broken.second.contains("broken.vpk")) << broken.second.toStdString();

    EXPECT_EQ(box->text(), "Load order: 2 of 5\nOverrides: chud (1 file)\nOverridden by: ahud (1 file)");
    box->conflictsButton()->click();
    auto *dialog = window->mainList().findChild<ConflictFilesDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->table()->topLevelItemCount(), 2);
    const QTreeWidgetItem *first = dialog->table()->topLevelItem(0);
    EXPECT_EQ(QStringList({first->text(0), first->text(1), first->text(2)}),
              QStringList({"resource/clientscheme.res", "ahud", "bhud, chud"}));
    dialog->filterEdit()->setText("UI/");
    EXPECT_EQ(dialog->shownRows(), 1);
    dialog->filterEdit()->setText("nothing like it");
    EXPECT_EQ(dialog->shownRows(), 0);
    dialog->close();

    // The files dialog shows the mod's tree, folders collapsed with their counts.
    box->filesButton()->click();
    auto *files = window->mainList().findChild<ModFilesDialog *>();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->tree()->topLevelItemCount(), 1);
    const QTreeWidgetItem *resource = files->tree()->topLevelItem(0);
    EXPECT_EQ(resource->text(0), "resource");
    EXPECT_EQ(resource->text(1), "2");
    EXPECT_FALSE(resource->isExpanded());
    EXPECT_EQ(resource->childCount(), 2); // "ui" and clientscheme.res

    // A file selected there is shown from the game folder the window uses.
    QTreeWidgetItem *scheme = nullptr;
    for (int i = 0; i < resource->childCount(); ++i)
        if (resource->child(i)->text(0) == "clientscheme.res")
            scheme = resource->child(i);
    ASSERT_TRUE(scheme);
    files->tree()->setCurrentItem(scheme);
    QTRY_VERIFY(!files->preview()->loading());
    EXPECT_EQ(files->preview()->shown().kind, preview::Kind::Text) << files->preview()->shown().message.toStdString();
    EXPECT_EQ(files->preview()->textView()->toPlainText(), game.read("tf/custom/bhud/resource/clientscheme.res"));
}

// Load earlier renames the mod past its neighbour, its info file and
// thumbnail along; a Rename onto a taken name changes nothing.
TEST_F(MainListFixture, LoadEarlierAndRenameKeepInfoAndThumbnailWithTheMod)
{
    for (const char *hud : {"ahud", "bhud", "chud"})
        game.write(QStringLiteral("tf/custom/%1/resource/clientscheme.res").arg(hud), hud);
    game.write("tf/custom_disabled/zhud/cfg/x.cfg");
    scan();
    game.write("tf/custom_info/chud.png", "png");
    ASSERT_TRUE(game.exists("tf/custom_info/chud.txt"));

    prompter.answers.push_back(core::Prompter::Yes);
    prompter.shown.clear();
    window->mainList().LoadEarlierActExecute(row("chud"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("loads it before bhud")) << prompter.shown[0].text.toStdString();
    QStringList order;
    for (const KestrelModPtr &mod : loadOrder(list().modsInRowOrder()))
        order << mod->Name;
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(order[0], "ahud");
    EXPECT_EQ(order[2], "bhud");
    const QString moved = order[1];
    EXPECT_TRUE(moved.endsWith("chud")) << moved.toStdString();
    EXPECT_TRUE(game.exists("tf/custom/" + moved + "/resource/clientscheme.res"));
    EXPECT_TRUE(game.exists("tf/custom_info/" + moved + ".txt"));
    EXPECT_EQ(game.read("tf/custom_info/" + moved + ".png"), "png");
    EXPECT_FALSE(game.exists("tf/custom_info/chud.png"));
    EXPECT_EQ(list().selectedMods().value(0)->Name, moved);

    // The first mod cannot go earlier; a disabled one has no place.
    prompter.shown.clear();
    window->mainList().LoadEarlierActExecute(row("ahud"));
    window->mainList().LoadLaterActExecute(row("zhud"));
    EXPECT_EQ(prompter.textsOf("notice"), QStringList({"ahud is the first mod the game loads.",
                                                       "Only enabled mods have a place in the game's load order."}));

    // Rename from the context menu: a name taken in the other folder is
    // refused, and nothing moves.
    const auto rename = [&](const QString &answer) {
        list().view()->clearSelection();
        select({"ahud"});
        QMenu menu;
        window->mainList().fillMainPopupMenu(menu);
        QAction *action = menuItem(menu, "Rename...");
        ASSERT_TRUE(action);
        prompter.textAnswers.push_back(answer);
        action->trigger();
    };
    prompter.shown.clear();
    rename("zhud");
    ASSERT_EQ(prompter.textsOf("error").size(), 1u);
    EXPECT_TRUE(prompter.textsOf("error")[0].startsWith("\"zhud\" is taken"))
        << prompter.textsOf("error")[0].toStdString();
    EXPECT_TRUE(game.exists("tf/custom/ahud/resource/clientscheme.res"));
    EXPECT_TRUE(game.exists("tf/custom_disabled/zhud/cfg/x.cfg"));
    rename("my hud");
    EXPECT_TRUE(game.exists("tf/custom/my hud/resource/clientscheme.res"));
    EXPECT_TRUE(game.exists("tf/custom_info/my hud.txt"));
}

namespace {

QStringList namesOf(const QList<KestrelModPtr> &mods)
{
    QStringList names;
    for (const KestrelModPtr &mod : mods)
        names << mod->Name;
    return names;
}

} // namespace

// A check box changed from the keyboard: the mod stays selected and current
// (Space toggles it back), the panel tells its new state, and the rows keep
// their height whichever rows carry a conflict mark.
TEST_F(MainListFixture, AToggleKeepsSelectionPanelAndRowsInStep)
{
    for (const char *hud : {"ahud", "bhud"}) {
        game.write(QStringLiteral("tf/custom/%1/info.vdf").arg(hud), hud);
        game.write(QStringLiteral("tf/custom/%1/resource/ui/hudplayerhealth.res").arg(hud), hud);
    }
    game.write("tf/custom/sounds/sound/sound.cache", "cache");
    game.write("tf/custom/sounds/sound/ui/hitsound.wav", "wav");
    scan();
    window->show();
    ASSERT_TRUE(waitForIndex(*window->mainList().contentIndex()));
    QTreeView *view = list().view();
    view->setFocus();
    select({"ahud"});
    view->setCurrentIndex(view->selectionModel()->selectedRows(0).value(0));
    const auto panelText = [&] { return window->filePanel()->contentsBox()->text(); };
    ASSERT_TRUE(panelText().startsWith("Load order: 1 of 3")) << panelText().toStdString();
    const int rowHeight = view->visualRect(view->currentIndex()).height();
    ASSERT_GT(rowHeight, 0);

    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(game.exists("tf/custom_disabled/ahud/info.vdf"));
    EXPECT_EQ(namesOf(list().selectedMods()), QStringList{"ahud"});
    EXPECT_TRUE(window->filePanel()->leftText().startsWith("File: ahud"));
    EXPECT_TRUE(panelText().startsWith("Disabled: the game does not load it.")) << panelText().toStdString();
    ASSERT_TRUE(waitForIndex(*window->mainList().contentIndex()));
    for (int r = 0; r < view->model()->rowCount(); ++r)
        EXPECT_EQ(view->visualRect(view->model()->index(r, 0)).height(), rowHeight) << r;

    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(game.exists("tf/custom/ahud/info.vdf"));
    EXPECT_EQ(namesOf(list().selectedMods()), QStringList{"ahud"});
    EXPECT_TRUE(panelText().startsWith("Load order: 1 of 3")) << panelText().toStdString();
}

// An open Conflicts or Files dialog follows its mod: opened while the index
// still holds what it read before a change, it shows the change once the
// read ends.
TEST_F(MainListFixture, OpenDialogsFollowTheirModThroughAChange)
{
    for (const char *hud : {"ahud", "bhud"}) {
        game.write(QStringLiteral("tf/custom/%1/info.vdf").arg(hud), hud);
        game.write(QStringLiteral("tf/custom/%1/resource/ui/hudplayerhealth.res").arg(hud), hud);
    }
    scan();
    ASSERT_TRUE(waitForIndex(*window->mainList().contentIndex()));
    game.write("tf/custom/ahud/cfg/hud.cfg", "cfg");
    select({"ahud"});
    list().setChecked(row("bhud"), false);
    auto *box = window->filePanel()->contentsBox();
    box->conflictsButton()->click();
    box->filesButton()->click();
    auto *conflicts = window->mainList().findChild<ConflictFilesDialog *>();
    auto *files = window->mainList().findChild<ModFilesDialog *>();
    ASSERT_TRUE(conflicts && files);
    ASSERT_EQ(conflicts->table()->topLevelItemCount(), 1);
    ASSERT_EQ(files->tree()->topLevelItemCount(), 2); // info.vdf and resource: as read before the change

    ASSERT_TRUE(waitForIndex(*window->mainList().contentIndex()));
    EXPECT_EQ(conflicts->table()->topLevelItemCount(), 0);
    QStringList top;
    for (int i = 0; i < files->tree()->topLevelItemCount(); ++i)
        top << files->tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(top, QStringList({"cfg", "info.vdf", "resource"}));
}
