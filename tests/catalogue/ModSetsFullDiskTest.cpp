#include "catalogue/ModSets.h"

#include "catalogue/ModFolderOps.h"
#include "core/KestrelError.h"

#include "ScriptedPrompter.h"
#include "SmallDisk.h"
#include "TempGame.h"

#include <gtest/gtest.h>

using namespace catalogue;
using namespace core;

// A set saved over an old one on a full disk: the old set stays whole (an
// empty set file would disable every mod when switched to) and the error
// names the system's reason.
TEST(ModSetsFullDisk, ASaveThatDoesNotFitKeepsTheOldSet)
{
    SmallDisk disk(128 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    TempGame game;
    AppState state;
    setGameFolders(state, game.root());
    state.FDataFolder = disk.path("Kestrel") + QStringLiteral("/");
    ScriptedPrompter prompter;
    ASSERT_TRUE(saveModSet(state, "hud", {"a_hud", "b_sounds"}, prompter));
    const QStringList saved = loadModSet(state, "hud").mods;
    ASSERT_EQ(saved.size(), 2);
    ASSERT_TRUE(disk.fill(0));

    prompter.answers.push_back(Prompter::Yes);
    try {
        saveModSet(state, "hud", {"c_skins"}, prompter);
        ADD_FAILURE() << "no error";
    } catch (const KestrelError &e) {
        EXPECT_TRUE(e.message().contains("No space left on device")) << e.message().toStdString();
    }
    EXPECT_EQ(loadModSet(state, "hud").mods, saved);
}
