#include "install/PathOps.h"

#include "InstallTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(PathOps, RemoveExtensionTextRangeLastFolderName)
{
    const struct {
        const char *in, *out;
    } remove[] = {{"pack.old.zip", "pack.old"}, {"readme", "readme"}, {"mod.vpk", "mod"}, {".zip", ""},
                  {"a.b/c", "a"}, {"Ünïcödé пак.7z", "Ünïcödé пак"}};
    for (const auto &c : remove)
        EXPECT_EQ(RemoveExtension(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    EXPECT_EQ(TextRange(QStringLiteral("/root/materials/vgui"), 5, 100), QStringLiteral("/materials/vgui"));
    EXPECT_EQ(TextRange(QStringLiteral("abcdef"), 1, 3), QStringLiteral("bcd"));
    EXPECT_EQ(TextRange(QStringLiteral("abc"), 3, 3), QString());

    EXPECT_EQ(LastFolderName(QStringLiteral("/x/unzip/pack/Wrapper/")), QStringLiteral("Wrapper"));
    EXPECT_EQ(LastFolderName(QStringLiteral("C:\\x\\unzip\\pack\\Wrapper\\")), QStringLiteral("Wrapper"));
    EXPECT_EQ(LastFolderName(QStringLiteral("Wrapper/")), QStringLiteral("Wrapper"));
    EXPECT_EQ(LastFolderName(QStringLiteral("/dir/file.vtf/")), QStringLiteral("file.vtf"));

    // Extensions as the dispatcher compares them: from the file name's last dot.
    EXPECT_EQ(fileExtension(QStringLiteral("/d/mod.VPK")), QStringLiteral(".VPK"));
    EXPECT_EQ(fileExtension(QStringLiteral("/d.x/noext")), QString());
    EXPECT_EQ(fileExtension(QStringLiteral("/d/a.tar.7z")), QStringLiteral(".7z"));
}

TEST(PathOps, MoveReplacingReplacesFilesButNeverFolders)
{
    TempGame g;
    // Nothing at the source: false, nothing touched.
    g.write("t/keep.txt", "old");
    EXPECT_FALSE(MoveReplacing(g.path("s/missing"), g.path("t/keep.txt")));
    EXPECT_EQ(g.read("t/keep.txt"), "old");

    // A file replaces a file.
    g.write("s/a.vpk", "new");
    g.write("t/a.vpk", "old");
    bool moved = false;
    EXPECT_TRUE(MoveReplacing(g.path("s/a.vpk"), g.path("t/a.vpk"), &moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(g.read("t/a.vpk"), "new");
    EXPECT_FALSE(g.exists("s/a.vpk"));

    // A folder moves whole; onto an existing folder (even an empty one) it fails
    // and stays at the source.
    g.write("s/ModA/materials/x.vtf", "x");
    EXPECT_TRUE(MoveReplacing(g.path("s/ModA"), g.path("t/ModA"), &moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(g.read("t/ModA/materials/x.vtf"), "x");
    g.write("s/ModB/cfg/a.cfg", "new");
    g.mkdir("t/ModB");
    EXPECT_TRUE(MoveReplacing(g.path("s/ModB"), g.path("t/ModB"), &moved));
    EXPECT_FALSE(moved);
    EXPECT_TRUE(g.exists("s/ModB/cfg/a.cfg"));
    EXPECT_EQ(treeOf(g.path("t/ModB")), QStringList());
}

TEST(PathOps, FlattenLiftsNestedModsAndPackages)
{
    TempGame g;
    const QString root = g.mkdir("stage") + u'/';
    g.write("stage/Wrapper/ModA/materials/a.vtf", "a");
    g.write("stage/Wrapper/ModB/models/b.mdl", "b");
    g.write("stage/Wrapper/x.vpk", "vpk");
    g.write("stage/Wrapper/loose.txt", "l");
    g.write("stage/A/B/C/sound/s.wav", "s");
    g.write("stage/Top/Materials/m.vtf", "m");   // not game content: case counts
    g.write("stage/Top/resource/ui/r.res", "r"); // game content: stays, not descended
    g.write("stage/Top/resource/inner/deep.vpk", "d");
    g.write("stage/y.vpk", "top"); // already at the top: stays
    FlattenStagingFolder(root);

    EXPECT_EQ(entriesOf(root), (QStringList{"A", "A-B", "A-B-C", "Top", "Top-Materials", "Wrapper", "Wrapper-ModA",
                                            "Wrapper-ModB", "x.vpk", "y.vpk"}));
    EXPECT_EQ(treeOf(root + "Wrapper"), QStringList{"loose.txt"});
    EXPECT_EQ(treeOf(root + "Wrapper-ModA"), (QStringList{"materials", "materials/a.vtf"}));
    EXPECT_EQ(treeOf(root + "A-B-C"), (QStringList{"sound", "sound/s.wav"}));
    EXPECT_TRUE(g.exists("stage/Top/resource/inner/deep.vpk"));
    EXPECT_EQ(g.read("stage/x.vpk"), "vpk");
    EXPECT_EQ(g.read("stage/y.vpk"), "top");
}

TEST(PathOps, FlattenKeepsCollidingEntriesAndNeverFollowsLinks)
{
    TempGame g;
    const QString root = g.mkdir("stage") + u'/';
    g.write("stage/x.vpk", "top");
    g.write("stage/W/x.vpk", "nested"); // collides with the top x.vpk: stays
    g.write("stage/W-M/keep.txt", "k");
    g.write("stage/W/M/cfg/c.cfg", "c"); // W-M exists: the nested M stays
    g.write("outside/Secret/data.txt", "s");
    ASSERT_TRUE(QFile::link(g.path("outside"), g.path("stage/L")));
    FlattenStagingFolder(root);
    EXPECT_EQ(g.read("stage/x.vpk"), "top");
    EXPECT_EQ(g.read("stage/W/x.vpk"), "nested");
    EXPECT_TRUE(g.exists("stage/W/M/cfg/c.cfg"));
    EXPECT_EQ(treeOf(g.path("outside")), (QStringList{"Secret", "Secret/data.txt"}));
    EXPECT_FALSE(g.exists("stage/L-Secret"));
}
