/*
 * Drives the mod-sets dialog end to end in a temporary game folder, with enabled mods in tf/custom
 * and one disabled mod in tf/custom_disabled, while a second temporary folder holds the settings
 * file that points the main window at that game. Buttons are pressed by object name, and saved
 * sets are checked as text files under data/Kestrel/sets. The scripted prompter answers the name
 * prompt and records each message shown.
 */
#include "app/ui/ModSetsDialog.h"
#include "app/ui/MainListPage.h"
#include "app/ui/MainWindow.h"
#include "listview/ui/ModListView.h"

#include "FileTree.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "WindowOptions.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace app;

namespace {

KestrelModPtr rowOf(listview::ModListView &list, const QString &title)
{
    for (const auto &m : list.modsInRowOrder())
        if (m->Title == title)
            return m;
    return nullptr;
}

// Looks the button up by object name among all descendants of the parent, and streams the name
// into the failure message.
void click(QWidget &parent, const char *name)
{
    auto *b = parent.findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

} // namespace

// The whole way round: the button row opens the dialog, the mods enabled now
// are saved as a set, check boxes change, and switching back brings the
// folders (and the list's check boxes) to what was saved.
TEST(ModSetsDialog, SaveChangeAndSwitchBack)
{
    TempGame game;
    TempGame home;
    game.mkdir("tf/custom/hud/resource");
    game.write("tf/custom/hitsound.vpk", "v");
    game.write("tf/custom/pack_dir.vpk", "d");
    game.write("tf/custom/pack_000.vpk", "0");
    game.mkdir("tf/custom_disabled/casual/cfg");
    home.write("data/Kestrel/Kestrel.cfg", "Path=" + game.root().toUtf8() + "\r\n");
    ScriptedPrompter prompter;
    MainWindow window(testWindowOptions(prompter, home));
    window.mainList().ScanModFolders(true);
    // Drops the messages the scan showed, so the count of one checked later covers only the
    // switch.
    prompter.shown.clear();
    listview::ModListView &list = *window.fileListView();
    const QStringList customBefore = entriesOf(game.custom());

    click(window.mainList(), "SetsBut");
    auto *dialog = window.mainList().findChild<ModSetsDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    prompter.textAnswers = {"Competitive"};
    click(*dialog, "SaveSetBut");
    // Only enabled entries are saved, each on a CRLF line, and the split pack is saved by its _dir
    // file alone.
    EXPECT_EQ(QString::fromUtf8(home.read("data/Kestrel/sets/Competitive.txt")),
              "hitsound.vpk\r\nhud\r\npack_dir.vpk\r\n");
    EXPECT_EQ(dialog->selectedSet(), "Competitive");

    list.setChecked(rowOf(list, "hud"), false);
    list.setChecked(rowOf(list, "pack"), false);
    list.setChecked(rowOf(list, "casual"), true);
    ASSERT_EQ(entriesOf(game.custom()), QStringList({"casual", "hitsound.vpk"}));

    prompter.shown.clear();
    click(*dialog, "SwitchSetBut");
    EXPECT_EQ(entriesOf(game.custom()), customBefore);
    EXPECT_EQ(entriesOf(game.disabled()), QStringList{"casual"});
    EXPECT_TRUE(list.isChecked(rowOf(list, "hud")));
    EXPECT_TRUE(list.isChecked(rowOf(list, "pack")));
    EXPECT_FALSE(list.isChecked(rowOf(list, "casual")));
    ASSERT_EQ(prompter.shown.size(), 1u); // one summary, nothing else
    EXPECT_EQ(prompter.shown[0].kind, "notice");
    // Two mods were enabled (hud and pack) and one was disabled (casual), so the switch touched
    // exactly the three rows changed above.
    EXPECT_EQ(prompter.shown[0].text, "Enabled 2 and disabled 1 mods.");

    // The page keeps one dialog; reopened, it lists the sets afresh.
    home.write("data/Kestrel/sets/Casual.txt", "casual\r\n");
    click(window.mainList(), "SetsBut");
    EXPECT_EQ(window.mainList().findChildren<ModSetsDialog *>().size(), 1);
    const auto *sets = dialog->findChild<QListWidget *>("SetList");
    ASSERT_EQ(sets->count(), 2);
    EXPECT_EQ(sets->item(0)->text(), "Casual");
}
