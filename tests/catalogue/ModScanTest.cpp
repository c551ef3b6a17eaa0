#include "catalogue/ModInfo.h"
#include "catalogue/ModScan.h"
#include "TempGame.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct ScanFixture : ::testing::Test {
    TempGame game;
    AppState state;
    void SetUp() override
    {
        state.GameFolder = game.root();
        state.FCustomPath = game.custom();
        state.FDisabledPath = game.disabled();
        state.FInfoPath = game.info();
    }
    KestrelModPtr find(const QString &name) { return state.FModList.FindMod(name); }
};

} // namespace

TEST_F(ScanFixture, ListsFoldersAndPackagesOfBothFolders)
{
    game.mkdir("tf/custom/hud1/resource");
    game.mkdir("tf/custom/hud1/materials");
    game.write("tf/custom/hud1/resource/ui.res", QByteArray(100, 'x'));
    game.write("tf/custom/skins.vpk", QByteArray(300, 'v'));
    game.write("tf/custom/readme.txt", "hi");
    game.write("tf/custom/upper.VPK", "x");
    game.mkdir("tf/custom_disabled/hud1/resource");
    game.write("tf/custom/empty.vpk");

    ScanModFolders(state);

    ASSERT_EQ(state.FModList.Count(), 4);
    // Enabled folder first, then disabled.
    EXPECT_TRUE(state.FModList[0]->Enabled);
    EXPECT_FALSE(state.FModList[3]->Enabled);
    EXPECT_EQ(state.FModList[3]->Name, "hud1");

    auto hud = find("hud1");
    EXPECT_TRUE(hud->IsFolder);
    EXPECT_EQ(hud->Category, "HUD");
    EXPECT_EQ(hud->Size, 100);
    auto vpk = find("skins.vpk");
    EXPECT_FALSE(vpk->IsFolder);
    EXPECT_EQ(vpk->Category, "Unknown");
    EXPECT_EQ(vpk->Size, 300);
    // A zero-byte file is a package, never a folder mod.
    auto empty = find("empty.vpk");
    EXPECT_FALSE(empty->IsFolder);
    EXPECT_EQ(empty->Category, "Unknown");
    EXPECT_TRUE(game.exists("tf/custom_info/hud1.txt"));
    EXPECT_TRUE(game.exists("tf/custom_info/skins.vpk.txt"));
}

TEST_F(ScanFixture, ClassificationRanksSubfolderNames)
{
    const struct {
        const char *mod;
        QStringList subfolders;
        const char *category;
    } cases[] = {
        {"skin", {"models", "materials", "sound"}, "Skin"},
        {"script", {"cfg"}, "Script"},
        {"scripts", {"scripts"}, "Override"},
        {"maps", {"maps"}, "Override"},
        {"capital", {"Materials"}, "Override"},
        {"bare", {}, "Override"},
        {"particle", {"particles", "sound"}, "Particle"},
        {"hud", {"resource", "models"}, "HUD"},
    };
    for (const auto &c : cases) {
        game.mkdir(QStringLiteral("tf/custom/") + c.mod);
        for (const QString &sub : c.subfolders)
            game.mkdir(QStringLiteral("tf/custom/%1/%2").arg(c.mod, sub));
    }
    // A file named like a ranked folder is not that folder.
    game.write("tf/custom/bare/resource", "");
    ScanModFolders(state);
    for (const auto &c : cases) {
        auto mod = find(c.mod);
        ASSERT_TRUE(mod) << c.mod;
        EXPECT_EQ(mod->Category, c.category) << c.mod;
    }
}

TEST_F(ScanFixture, SameNameInBothFoldersSharesOneInfoFile)
{
    game.mkdir("tf/custom/twin/cfg");
    game.mkdir("tf/custom_disabled/twin/resource");
    ScanModFolders(state);
    ASSERT_EQ(state.FModList.Count(), 2);
    // The enabled copy wrote the file; the disabled one reads it.
    EXPECT_EQ(state.FModList[0]->Category, "Script");
    EXPECT_EQ(state.FModList[1]->Category, "Script");
    EXPECT_TRUE(game.read("tf/custom_info/twin.txt").contains("Category=Script\r\n"));
}

TEST_F(ScanFixture, CategoryIsDecidedOnceByTheInfoFile)
{
    game.mkdir("tf/custom/mod/cfg");
    ScanModFolders(state);
    EXPECT_EQ(find("mod")->Category, "Script");
    game.mkdir("tf/custom/mod/resource");
    ScanModFolders(state);
    EXPECT_EQ(find("mod")->Category, "Script");
}

TEST_F(ScanFixture, OddNamesAndHiddenEntriesAreMods)
{
    game.mkdir(QStringLiteral("tf/custom/Café mod.v2/sound"));
    game.write(QStringLiteral("tf/custom/ünï pack.vpk"), "x");
    game.mkdir("tf/custom/.hidden hud/resource");
    ScanModFolders(state);
    ASSERT_EQ(state.FModList.Count(), 3);
    EXPECT_EQ(find(QStringLiteral("Café mod.v2"))->Category, "Sound");
    EXPECT_FALSE(find(QStringLiteral("ünï pack.vpk"))->IsFolder);
    EXPECT_EQ(find(".hidden hud")->Category, "HUD");
    // The info files round-trip the names.
    ScanModFolders(state);
    EXPECT_EQ(find(QStringLiteral("ünï pack.vpk"))->Title, QStringLiteral("ünï pack.vpk"));
}

TEST_F(ScanFixture, NoGameFolderListsNothingAndWritesNothing)
{
    AppState empty;
    ScanModFolders(empty);
    EXPECT_EQ(empty.FModList.Count(), 0);
}

TEST_F(ScanFixture, BadDateOrUnwritableInfoFolderHidesNothing)
{
    game.mkdir("tf/custom/a");
    game.mkdir("tf/custom/b");
    game.mkdir("tf/custom/c");
    game.write("tf/custom_info/b.txt", "Title=Bee\r\nDate=32.13.abc\r\n");
    ScanModFolders(state);
    ASSERT_EQ(state.FModList.Count(), 3);
    EXPECT_EQ(find("b")->Title, "Bee");
    EXPECT_EQ(find("a")->Title, "a");

    // An info folder that cannot be written to (here: one that is missing).
    state.FInfoPath = game.root() + "/no-such-folder/";
    ScanModFolders(state);
    ASSERT_EQ(state.FModList.Count(), 3);
    EXPECT_EQ(find("c")->Title, "c");
}

TEST(FormatSize, CutsToOneDecimal)
{
    QLocale::setDefault(QLocale::c());
    const struct {
        qint64 n;
        const char *text;
    } cases[] = {
        {512, "512 B"}, {0, "0 B"}, {-5, "-5 B"}, {1023, "1023 B"}, {1024, "1 KB"},
        {1536, "1.5 KB"}, {1100, "1 KB"}, {1048575, "1023.9 KB"}, {5000000, "4.7 MB"},
        {2147483647, "1.9 GB"}, {5368709120LL, "5 GB"}, {3LL << 40, "3072 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatSize(c.n).replace(QLocale::system().decimalPoint(), "."), c.text) << c.n;
}
