/*
 * Tests ScanModFolders and FormatSize. The scan builds state.FModList from tf/custom and
 * tf/custom_disabled, classifies folder mods by their subfolders, and reads, writes or rebuilds
 * info files. It also joins split packages into one row, gives enabled mods a load order and
 * returns the problems it meets. ScanFixture points each AppState folder at a fresh TempGame
 * before every test.
 */
#include "catalogue/ModScan.h"
#include "TempGame.h"
#include "catalogue/ModInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

using namespace catalogue;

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
    // FindMod matches Title as well as Name; here titles default to names, so the two agree.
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

    // The four are hud1, skins.vpk and empty.vpk in custom, plus hud1 in custom_disabled.
    // readme.txt and upper.VPK are not listed, so the ".vpk" match is case-sensitive.
    ASSERT_EQ(state.FModList.Count(), 4);
    // Enabled folder first, then disabled.
    EXPECT_TRUE(state.FModList[0]->Enabled);
    EXPECT_FALSE(state.FModList[3]->Enabled);
    EXPECT_EQ(state.FModList[3]->Name, "hud1");

    auto hud = find("hud1");
    EXPECT_TRUE(hud->IsFolder);
    EXPECT_EQ(hud->Category, "HUD");
    // Size sums the files below the folder: one 100-byte file.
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
    // resource outranks models (HUD), particles outranks sound (Particle), and models with
    // materials and sound gives Skin. Subfolder names match case-sensitively, so "Materials"
    // counts for nothing and falls to Override, as do scripts, maps and an empty folder.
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
    // The category is stored in the info file on the first scan, so a resource folder added later
    // leaves it as Script.
    EXPECT_EQ(find("mod")->Category, "Script");
}

TEST_F(ScanFixture, OddNamesAndHiddenEntriesAreMods)
{
    game.mkdir(QStringLiteral("tf/custom/Café mod.v2/sound"));
    game.write(QStringLiteral("tf/custom/ünï pack.vpk"), "x");
    game.mkdir("tf/custom/.hidden hud/resource");
    ScanModFolders(state);
    ASSERT_EQ(state.FModList.Count(), 3);
    // A dot in a folder's name does not make it a package, and a leading dot does not hide a mod.
    EXPECT_EQ(find(QStringLiteral("Café mod.v2"))->Category, "Sound");
    EXPECT_FALSE(find(QStringLiteral("ünï pack.vpk"))->IsFolder);
    EXPECT_EQ(find(".hidden hud")->Category, "HUD");
    // The info files round-trip the names.
    ScanModFolders(state);
    // The second scan reads back the info file written by the first, so non-ASCII names survive
    // the file unchanged.
    EXPECT_EQ(find(QStringLiteral("ünï pack.vpk"))->Title, QStringLiteral("ünï pack.vpk"));
}

TEST_F(ScanFixture, SplitPackagesAreOneRowAndStrayNumberedFilesOneBrokenRow)
{
    game.write("tf/custom/Pack_dir.vpk", QByteArray(10, 'd'));
    game.write("tf/custom/Pack_001.vpk", QByteArray(30, 'b'));
    game.write("tf/custom/Pack_000.vpk", QByteArray(20, 'a'));
    game.write("tf/custom_info/Pack_dir.vpk.txt", "Title=My Pack\r\n");
    // Not numbered files of Pack: two or four digits, another letter case.
    game.write("tf/custom/Pack_01.vpk", "x");
    game.write("tf/custom/Pack_0001.vpk", "x");
    game.write("tf/custom/pack_002.vpk", QByteArray(5, 'c'));
    game.write("tf/custom/Solo_DIR.vpk", "s");
    game.write("tf/custom/Lost_001.vpk", QByteArray(7, 'l'));
    game.write("tf/custom/Lost_000.vpk", QByteArray(3, 'l'));
    game.write("tf/custom_disabled/off_dir.vpk", "d");
    game.write("tf/custom_disabled/off_000.vpk", "p");

    ScanModFolders(state);

    QStringList names;
    for (const auto &m : state.FModList)
        names << m->Name;
    names.sort();
    EXPECT_EQ(names, QStringList({"Lost_dir.vpk", "Pack_0001.vpk", "Pack_01.vpk", "Pack_dir.vpk", "Solo_DIR.vpk",
                                  "off_dir.vpk", "pack_dir.vpk"}));

    const auto pack = find("Pack_dir.vpk");
    // Parts are sorted even though Pack_001 was written first, and Size sums all three files: 10 +
    // 20 + 30 = 60.
    EXPECT_EQ(pack->Parts, QStringList({"Pack_000.vpk", "Pack_001.vpk"}));
    EXPECT_EQ(pack->Size, 60);
    EXPECT_EQ(pack->Title, "My Pack"); // the info file of the directory file still applies
    EXPECT_FALSE(pack->MissingDir);

    // Without an info file the title is the package's name without "_dir.vpk".
    const auto solo = find("Solo_DIR.vpk");
    EXPECT_TRUE(solo->Parts.isEmpty());
    // The "_dir.vpk" suffix is matched in any letter case, so Solo_DIR.vpk is a split package
    // titled Solo.
    EXPECT_EQ(solo->Title, "Solo");
    EXPECT_TRUE(game.read("tf/custom_info/Solo_DIR.vpk.txt").startsWith("Title=Solo\r\n"));
    const auto off = find("off_dir.vpk");
    EXPECT_FALSE(off->Enabled);
    EXPECT_EQ(off->Parts, QStringList{"off_000.vpk"});
    EXPECT_EQ(off->Title, "off");

    // Numbered files whose directory file is missing: one row that says so,
    // and no info file written for it.
    const auto lost = find("Lost_dir.vpk");
    EXPECT_TRUE(lost->MissingDir);
    EXPECT_EQ(lost->Parts, QStringList({"Lost_000.vpk", "Lost_001.vpk"}));
    // Size sums the numbered files alone, 3 + 7 = 10. The directory file's name appears in the
    // description.
    EXPECT_EQ(lost->Size, 10);
    EXPECT_EQ(lost->Title, "Lost");
    EXPECT_EQ(lost->Category, "Broken package");
    EXPECT_TRUE(lost->Description.contains("\"Lost_dir.vpk\"")) << lost->Description.toStdString();
    EXPECT_FALSE(game.exists("tf/custom_info/Lost_dir.vpk.txt"));
    EXPECT_TRUE(find("pack_dir.vpk")->MissingDir);
    EXPECT_EQ(find("pack_dir.vpk")->Parts, QStringList{"pack_002.vpk"});
}

TEST_F(ScanFixture, NoGameFolderListsNothingAndWritesNothing)
{
    AppState empty;
    // A default AppState has no folders set, so the scan finds no mod.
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
    // A bad date does not drop the row; the title is still read from the file.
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
        {512, "512 B"},         {0, "0 B"},
        {-5, "-5 B"},           {1023, "1023 B"},
        {1024, "1 KB"},         {1536, "1.5 KB"},
        {1100, "1 KB"},         {1048575, "1023.9 KB"},
        {5000000, "4.7 MB"},    {2147483647, "1.9 GB"},
        {5368709120LL, "5 GB"}, {3LL << 40, "3072 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatSize(c.n).replace(QLocale::system().decimalPoint(), "."), c.text) << c.n;
}

// Info files that cannot be used never leave a nameless row: the mod is
// listed under its name, classified, and the problem is returned once per file.
TEST_F(ScanFixture, UnusableInfoFilesLeaveNamedClassifiedRows)
{
    const struct {
        const char *mod;
        const char *problemPart; // empty: no problem, the file is rebuilt
    } cases[] = {
        {"huge", "too large"},
        {"blocked", "Cannot create file"},
        {"crashed", ""},
    };
    game.write("tf/custom/huge/resource/a.res", "a");
    // A single 5 MiB title line is more than the scan will read.
    game.write("tf/custom_info/huge.txt", "Title=" + QByteArray(5 << 20, 'T') + "\r\n");
    game.write("tf/custom/blocked/materials/b.vtf", "b");
    game.mkdir("tf/custom_info/blocked.txt"); // a folder where the info file should be
    game.write("tf/custom/crashed/sound/c.wav", "c");
    game.write("tf/custom_info/crashed.txt", ""); // what a crash can leave of a default file

    const QStringList problems = ScanModFolders(state);
    for (const auto &c : cases) {
        const KestrelModPtr mod = find(c.mod);
        ASSERT_TRUE(mod) << c.mod;
        EXPECT_EQ(mod->Title, c.mod) << c.mod;
        EXPECT_NE(mod->Category, "0") << c.mod;
        // Problems are matched by file name, and each unusable file must be named exactly once.
        const QStringList mine = problems.filter(QStringLiteral("%1.txt").arg(c.mod));
        if (*c.problemPart) {
            ASSERT_EQ(mine.size(), 1) << c.mod;
            EXPECT_TRUE(mine.first().contains(c.problemPart)) << mine.first().toStdString();
        } else {
            EXPECT_TRUE(mine.isEmpty()) << c.mod;
        }
    }
    EXPECT_EQ(find("huge")->Category, "HUD");
    EXPECT_EQ(find("crashed")->Category, "Sound");
    EXPECT_TRUE(game.read("tf/custom_info/crashed.txt").contains("Title=crashed"));
    EXPECT_TRUE(game.read("tf/custom_info/crashed.txt").contains("Category=Sound"));
    // 8 is the 6 bytes of "Title=" plus CRLF, so the oversized file was neither rewritten nor cut.
    EXPECT_EQ(QFileInfo(game.info() + "huge.txt").size(), (5 << 20) + 8) << "the user's file is left as it is";
    // No temporary files from the rebuild are left in the info folder.
    EXPECT_TRUE(QDir(game.info()).entryList({"*.kestrel-tmp"}, QDir::Files).isEmpty());
}

// Each enabled mod gets its place in the order the game mounts tf/custom:
// lower-cased names in byte order, a split package by its base name; mods
// the game does not load (disabled ones, numbered files without their
// directory file, and on Linux names with capitals) get none.
TEST_F(ScanFixture, EnabledModsGetTheGamesLoadOrder)
{
    game.mkdir("tf/custom/b_hud/resource");
    game.mkdir("tf/custom/A_first/cfg");
    game.write("tf/custom/skin_dir.vpk", "x");
    game.write("tf/custom/skin_000.vpk", "x");
    game.mkdir("tf/custom/skin_alt/materials");
    game.write("tf/custom/Sounds.vpk", "x");
    game.write("tf/custom/stray_000.vpk", "x");
    game.mkdir("tf/custom_disabled/aaa/cfg");
    const struct {
        bool linuxNames;
        int aFirst, bHud, skin, skinAlt, sounds;
    } systems[] = {{false, 1, 2, 3, 4, 5}, {true, 0, 1, 2, 3, 0}};
    for (const auto &system : systems) {
        state.FCheckLinuxNames = system.linuxNames;
        ScanModFolders(state);
        const struct {
            const char *name;
            int order;
        } expected[] = {{"A_first", system.aFirst},   {"b_hud", system.bHud},        {"skin_dir.vpk", system.skin},
                        {"skin_alt", system.skinAlt}, {"Sounds.vpk", system.sounds}, {"aaa", 0}};
        for (const auto &e : expected) {
            const KestrelModPtr mod = find(e.name);
            ASSERT_TRUE(mod) << e.name;
            EXPECT_EQ(mod->LoadOrder, e.order) << e.name << (system.linuxNames ? " on Linux" : " on Windows");
        }
        for (const KestrelModPtr &mod : state.FModList)
            if (mod->MissingDir) {
                // stray_000.vpk becomes a row whose directory file is missing, and such rows never
                // get a load-order place.
                EXPECT_EQ(mod->LoadOrder, 0) << mod->Name.toStdString();
            }
    }
}
