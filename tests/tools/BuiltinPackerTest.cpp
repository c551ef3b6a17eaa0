/*
 * Runs the tool layer's convert and combine actions with a game-packer rule that answers false for
 * every path, so the built-in VPK library does all the work. It checks that a folder survives a
 * round trip through a package byte for byte, that info files follow the mod with the title suffix
 * changed, that the busy flag goes on then off even when a package is damaged, and that a split
 * package is combined while numbered files missing their directory file are refused.
 */
#include "ToolsTestSupport.h"

#include "core/KestrelError.h"
#include "core/TextFile.h"

#include <QDir>

#include <atomic>

#include "SplitVpk.h"
#include "catalogue/ModScan.h"

#include <gtest/gtest.h>

// Conversions and combining with Kestrel's own VPK library (the packer used
// wherever the game ships none) on real packages.

using namespace core;
using namespace tools;

namespace {

using Files = QMap<QString, QByteArray>;

// Records every setBusy call in order, so a test can see the flag went on once and off once.
// progressCalls counts the progress callbacks.
struct CountingHost : FakeToolsHost {
    std::atomic<int> progressCalls = 0;
    QList<bool> busy;
    void setBusy(bool on) override { busy.append(on); }
};

struct Builtin : ::testing::Test, ToolsFixtureBase {
    CountingHost counting;
    // The base ToolsFixtureBase is initialised before this member, so state and prompter exist
    // when tools takes them. counting is declared first, so it exists too.
    ModTools tools{state, prompter, counting};
    void SetUp() override
    {
        // Answering false for every path means the game's packer is never chosen.
        tools.setGamePackerRule([](const QString &) { return false; });
        // Called with each progress snapshot. It counts the call and never asks to cancel.
        counting.runner.cancelWhen = [this](const core::SharedJobControl::Snapshot &) {
            ++counting.progressCalls;
            return false;
        };
    }
};

// The files include a non-ASCII name, a 70000-byte file, nested folders and an empty file at the
// root. The round trip therefore covers names, size and empty content.
const Files kHud = {{"resource/ui/hudplayerhealth.res", "health"},
                    {"materials/vgui/replay/thumbnails/ünïcode.vtf", QByteArray(70000, 'x')},
                    {"scripts/hudlayout.res", "layout"},
                    {"info.txt", ""}};

} // namespace

TEST_F(Builtin, FolderToPackageAndBackGivesTheSameFiles)
{
    writeFiles(game.custom() + "hud", kHud);
    writeInfo("hud", {"Title=My HUD", "Category=HUD"});
    counting.selection = {mod("hud", true, true)};

    tools.convertMods(counting.rows());

    ASSERT_TRUE(QFileInfo(game.custom() + "hud.vpk").isFile());
    // Converting renames the info file to match the package. " VPK" is added to the title and the
    // category is kept.
    EXPECT_EQ(readTextLines(state.FInfoPath + "hud.vpk.txt"), QStringList({"Title=My HUD VPK", "Category=HUD"}));
    EXPECT_GT(counting.progressCalls, 0);
    EXPECT_EQ(counting.busy, QList<bool>({true, false}));

    // The folder is removed, so the unpacked folder can only come from the package.
    QDir(game.custom() + "hud").removeRecursively();
    counting.selection = {mod("hud.vpk", false, true)};
    tools.convertMods(counting.rows());

    EXPECT_EQ(filesBelow(game.custom() + "hud"), kHud);
    // Unpacking swaps the title suffix to " Folder". The package itself is kept, as the next check
    // shows.
    EXPECT_EQ(readTextLines(state.FInfoPath + "hud.txt"), QStringList({"Title=My HUD Folder", "Category=HUD"}));
    EXPECT_TRUE(QFileInfo(game.custom() + "hud.vpk").isFile());
}

TEST_F(Builtin, DamagedPackageIsReportedAndCopiesNothing)
{
    // Bytes that are not a package.
    game.write("tf/custom/bad.vpk", "this is not a package");
    writeInfo("bad.vpk", {"Title=Bad"});
    counting.selection = {mod("bad.vpk", false, true)};

    // The error is thrown out of convertMods, but no folder or info file is created.
    EXPECT_THROW(tools.convertMods(counting.rows()), KestrelError);

    EXPECT_FALSE(game.exists("tf/custom/bad"));
    EXPECT_FALSE(game.exists("tf/custom_info/bad.txt"));
    EXPECT_EQ(counting.scans.size(), 1); // what was converted before is shown
    // Busy is still switched off after the throw.
    EXPECT_EQ(counting.busy, QList<bool>({true, false}));
}

TEST_F(Builtin, CombinePackageWithFolder)
{
    const Files a = {{"materials/a.vtf", "A-vtf"}, {"cfg/autoexec.cfg", "A-cfg"}};
    const Files b = {{"cfg/autoexec.cfg", "B-cfg"}, {"models/m.mdl", "B-mdl"}};
    writeFiles(game.custom() + "A", a);
    counting.selection = {mod("A", true, true)};
    // Converting A first produces A.vpk, which becomes the package side of the combine.
    tools.convertMods(counting.rows());
    QDir(game.custom() + "A").removeRecursively();
    writeFiles(game.disabled() + "B", b);
    const auto pkg = mod("A.vpk", false, true);
    const auto folder = mod("B", true, false);
    // Confirms the combine question.
    prompter.answers.push_back(Prompter::Ok);

    tools.combineMods(counting.row(pkg), counting.row(folder));

    // The result is an enabled package. B's autoexec.cfg wins, and the disabled folder B and the
    // temporary "A + B" folder are gone, while A.vpk stays.
    ASSERT_TRUE(QFileInfo(game.custom() + "A + B.vpk").isFile());
    EXPECT_FALSE(game.exists("tf/custom/A + B"));
    EXPECT_FALSE(game.exists("tf/custom/A"));
    EXPECT_FALSE(game.exists("tf/custom_disabled/B"));
    EXPECT_TRUE(game.exists("tf/custom/A.vpk"));

    // Unpack the combined package to look inside.
    counting.selection = {mod("A + B.vpk", false, true)};
    tools.convertMods(counting.rows());
    EXPECT_EQ(filesBelow(game.custom() + "A + B"),
              Files({{"materials/a.vtf", "A-vtf"}, {"cfg/autoexec.cfg", "B-cfg"}, {"models/m.mdl", "B-mdl"}}));
}

TEST_F(Builtin, CombineSplitPackageWithFolder)
{
    const Files a = {{"materials/a.vtf", "A-vtf"}, {"cfg/autoexec.cfg", "A-cfg"}};
    const Files b = {{"cfg/autoexec.cfg", "B-cfg"}, {"models/m.mdl", "B-mdl"}};
    // Two entries give Pak_dir.vpk, Pak_000.vpk and Pak_001.vpk.
    writeSplitVpk(game.custom(), "Pak", a);
    writeFiles(game.custom() + "B", b);
    writeSplitVpk(game.custom(), "Lost", a);
    // Removing the directory file leaves only Lost's numbered files. The scan still lists a
    // Lost_dir.vpk record, which the assertion relies on.
    QFile::remove(game.custom() + "Lost_dir.vpk");
    ScanModFolders(state);
    const auto split = state.FModList.FindMod("Pak_dir.vpk");
    const auto folder = state.FModList.FindMod("B");
    const auto lost = state.FModList.FindMod("Lost_dir.vpk");
    ASSERT_TRUE(split && folder && lost);

    // Numbered files without their directory file: refused before the question.
    EXPECT_THROW(tools.combineMods(counting.row(lost), counting.row(folder)), KestrelError);
    EXPECT_TRUE(prompter.shown.empty());

    prompter.answers.push_back(Prompter::Ok);
    // The combined name is built from the stem of the directory file, giving "Pak_dir + B.vpk".
    tools.combineMods(counting.row(split), counting.row(folder));

    ASSERT_TRUE(QFileInfo(game.custom() + "Pak_dir + B.vpk").isFile());
    EXPECT_FALSE(game.exists("tf/custom/Pak_dir"));
    // All three files of the split package are left in place.
    for (const char *name : {"Pak_dir.vpk", "Pak_000.vpk", "Pak_001.vpk"})
        EXPECT_TRUE(QFileInfo(game.custom() + name).isFile()) << name;
    counting.selection = {mod("Pak_dir + B.vpk", false, true)};
    tools.convertMods(counting.rows());
    EXPECT_EQ(filesBelow(game.custom() + "Pak_dir + B"),
              Files({{"materials/a.vtf", "A-vtf"}, {"cfg/autoexec.cfg", "B-cfg"}, {"models/m.mdl", "B-mdl"}}));
}
