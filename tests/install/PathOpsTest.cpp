/*
 * Checks the path helpers the installer applies to staged files. They cover trimming names
 * (RemoveExtension, LastFolderName, fileExtension) and MoveReplacing, which moves a file or folder
 * onto a target and gives ok() or a reason from why(). They also cover FlattenStagingFolder, which
 * reshapes an unpacked staging folder so each mod sits at its top level, and the naming rules of
 * stagingNameFor and safeFileName. Each test builds its files in a TempGame and compares the
 * resulting tree or file text.
 */
#include "install/PathOps.h"
#include "core/FileNames.h"

#include "InstallTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace core;
using namespace install;

TEST(PathOps, RemoveExtensionAndLastFolderName)
{
    const struct {
        const char *in, *out;
    } remove[] = {
        {"pack.old.zip", "pack.old"},     {"readme", "readme"}, {"mod.vpk", "mod"}, {".zip", ""}, {"a.b/c", "a"},
        {"Ünïcödé пак.7z", "Ünïcödé пак"}};
    // RemoveExtension cuts at the last dot anywhere in the text, even one in a folder part:
    // "a.b/c" gives "a", and ".zip" leaves an empty name.
    for (const auto &c : remove)
        EXPECT_EQ(RemoveExtension(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // A trailing separator of either style is skipped, and the last part is returned even when it
    // looks like a file name.
    EXPECT_EQ(LastFolderName(QStringLiteral("/x/unzip/pack/Wrapper/")), QStringLiteral("Wrapper"));
    EXPECT_EQ(LastFolderName(QStringLiteral("C:\\x\\unzip\\pack\\Wrapper\\")), QStringLiteral("Wrapper"));
    EXPECT_EQ(LastFolderName(QStringLiteral("Wrapper/")), QStringLiteral("Wrapper"));
    EXPECT_EQ(LastFolderName(QStringLiteral("/dir/file.vtf/")), QStringLiteral("file.vtf"));

    // Extensions as the dispatcher compares them: from the file name's last dot.
    EXPECT_EQ(fileExtension(QStringLiteral("/d/mod.VPK")), QStringLiteral(".VPK"));
    // Unlike RemoveExtension, only a dot in the file name counts, so "/d.x/noext" has no
    // extension. The case is kept and only the last dot is used, so "a.tar.7z" gives ".7z".
    EXPECT_EQ(fileExtension(QStringLiteral("/d.x/noext")), QString());
    EXPECT_EQ(fileExtension(QStringLiteral("/d/a.tar.7z")), QStringLiteral(".7z"));
}

TEST(PathOps, MoveReplacingReplacesFilesButNeverFolders)
{
    TempGame g;
    // Nothing at the source: refused, nothing touched.
    g.write("t/keep.txt", "old");
    // A missing source fails before the target is touched.
    EXPECT_FALSE(MoveReplacing(g.path("s/missing"), g.path("t/keep.txt")).ok());
    EXPECT_EQ(g.read("t/keep.txt"), "old");

    // A file replaces a file.
    g.write("s/a.vpk", "new");
    g.write("t/a.vpk", "old");
    EXPECT_TRUE(MoveReplacing(g.path("s/a.vpk"), g.path("t/a.vpk")).ok());
    EXPECT_EQ(g.read("t/a.vpk"), "new");
    EXPECT_FALSE(g.exists("s/a.vpk"));

    // A folder moves whole; onto an existing folder (even an empty one) it fails
    // and stays at the source.
    g.write("s/ModA/materials/x.vtf", "x");
    // A folder moves whole only when nothing is at the target.
    EXPECT_TRUE(MoveReplacing(g.path("s/ModA"), g.path("t/ModA")).ok());
    EXPECT_EQ(g.read("t/ModA/materials/x.vtf"), "x");
    g.write("s/ModB/cfg/a.cfg", "new");
    g.mkdir("t/ModB");
    EXPECT_FALSE(MoveReplacing(g.path("s/ModB"), g.path("t/ModB")).ok());
    EXPECT_TRUE(g.exists("s/ModB/cfg/a.cfg"));
    // The refused move leaves the existing target folder as it was, still empty.
    EXPECT_EQ(treeOf(g.path("t/ModB")), QStringList());
}

TEST(PathOps, MoveReplacingLeavesTheTargetAsItWasWhenItCannotMove)
{
    // Each move fails; the file at the target stays whole and the reason names it.
    const struct {
        const char *name, *source;
        bool sourceIsFolder;
    } cases[] = {
        {"onto itself", "t/info.txt", false},
        {"a folder onto a file", "s/info.txt", true},
    };
    // A fresh TempGame for each case keeps one case's files out of the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame g;
        g.write("t/info.txt", "installed");
        if (c.sourceIsFolder)
            g.write(QString(c.source) + "/inner.txt", "staged");

        const QString why = MoveReplacing(g.path(c.source), g.path("t/info.txt")).why();

        // The reason names the source in the platform's separator style.
        EXPECT_TRUE(why.contains(QDir::toNativeSeparators(g.path(c.source)))) << why.toStdString();
        EXPECT_EQ(g.read("t/info.txt"), "installed");
        if (c.sourceIsFolder) {
            EXPECT_EQ(g.read(QString(c.source) + "/inner.txt"), "staged");
        }
    }
}

TEST(PathOps, MoveReplacingReplacesALinkAndNeverWhatItPointsTo)
{
    TempGame g;
    const QString outside = g.write("elsewhere/mine.txt", "mine");
    // The file outside is made read-only, so the test can show afterwards that it was neither
    // written through the link nor given new permissions.
    ASSERT_TRUE(QFile::setPermissions(outside, QFile::ReadOwner));
    g.write("s/info.txt", "staged");
    g.mkdir("t");
    ASSERT_TRUE(QFile::link(outside, g.path("t/info.txt")));

    EXPECT_TRUE(MoveReplacing(g.path("s/info.txt"), g.path("t/info.txt")).ok());

    // The link itself is replaced by a regular file holding the staged text.
    EXPECT_FALSE(QFileInfo(g.path("t/info.txt")).isSymLink());
    EXPECT_EQ(g.read("t/info.txt"), "staged");
    EXPECT_EQ(g.read("elsewhere/mine.txt"), "mine");
    EXPECT_FALSE(QFile::permissions(outside) & QFile::WriteOwner);
}

TEST(PathOps, FlattenKeepsModsWholeAndOpensOnlyWrappers)
{
    TempGame g;
    const QString root = g.mkdir("stage") + u'/';
    g.write("stage/Wrapper/ModA/materials/a.vtf", "a");
    g.write("stage/Wrapper/ModB/models/b.mdl", "b");
    g.write("stage/Wrapper/x.vpk", "vpk");
    g.write("stage/Wrapper/x.vpk.txt", "Title=X");
    g.write("stage/Wrapper/loose.txt", "l");
    g.write("stage/Wrapper/.github/workflows/ci.yml", "y"); // hidden: stays in its wrapper
    g.write("stage/A/B/C/sound/s.wav", "s");                // wrappers A and A-B end up empty and go
    g.write("stage/Top/Materials/m.vtf", "m");              // game content in any letter case
    g.write("stage/Top/#base/inner/deep.vpk", "d");         // inside a mod: not looked at
    g.write("stage/Hud/info.vdf", "\"hud\" {}");
    g.write("stage/Hud/_hud/x.res", "x");
    g.write("stage/y.vpk", "top"); // already at the top: stays
    // Folders holding game content (any letter case, or an info.vdf) count as mods and stay whole.
    // Wrappers are opened: mods inside are lifted with their path joined by hyphens (A/B/C becomes
    // A-B-C), packages with their side files go to the top, and emptied wrappers are removed.
    // Loose and hidden files keep their wrapper.
    FlattenStagingFolder(root, "stage");

    EXPECT_EQ(entriesOf(root), (QStringList{"A-B-C", "Hud", "Top", "Wrapper", "Wrapper-ModA", "Wrapper-ModB", "x.vpk",
                                            "x.vpk.txt", "y.vpk"}));
    EXPECT_EQ(treeOf(root + "Wrapper"),
              (QStringList{".github", ".github/workflows", ".github/workflows/ci.yml", "loose.txt"}));
    EXPECT_EQ(treeOf(root + "Wrapper-ModA"), (QStringList{"materials", "materials/a.vtf"}));
    EXPECT_EQ(treeOf(root + "A-B-C"), (QStringList{"sound", "sound/s.wav"}));
    EXPECT_TRUE(g.exists("stage/Top/#base/inner/deep.vpk"));
    EXPECT_EQ(treeOf(root + "Hud"), (QStringList{"_hud", "_hud/x.res", "info.vdf"}));
    EXPECT_EQ(g.read("stage/x.vpk"), "vpk");
    EXPECT_EQ(g.read("stage/y.vpk"), "top");
}

TEST(PathOps, FlattenGathersContentAtTheTopIntoOneMod)
{
    TempGame g;
    const QString root = g.mkdir("stage") + u'/';
    g.write("stage/resource/ui/hud.res", "r");
    g.write("stage/Scripts/hudlayout.res", "s");
    g.write("stage/info.vdf", "v");
    g.write("stage/extra/notes.md", "n");
    g.write("stage/readme.txt", "read me");
    g.write("stage/bonus.vpk", "p");
    g.write("stage/bonus.vpk.png", "png");
    g.write("stage/pack/keep.txt", "k"); // a folder of the mod's own name goes inside it too
    // The top-level content is gathered into one mod named by the second argument. Because a
    // folder named pack already exists, it becomes "pack (2)" and the old pack folder goes inside
    // it. Packages with their side files and readme.txt stay at the top.
    FlattenStagingFolder(root, "pack");
    EXPECT_EQ(entriesOf(root), (QStringList{"bonus.vpk", "bonus.vpk.png", "pack (2)", "readme.txt"}));
    EXPECT_EQ(treeOf(root + "pack (2)"),
              (QStringList{"Scripts", "Scripts/hudlayout.res", "extra", "extra/notes.md", "info.vdf", "pack",
                           "pack/keep.txt", "resource", "resource/ui", "resource/ui/hud.res"}));
}

TEST(PathOps, FlattenKeepsCollidingPackagesAndNeverFollowsLinks)
{
    TempGame g;
    const QString root = g.mkdir("stage") + u'/';
    g.write("stage/x.vpk", "top");
    g.write("stage/W/x.vpk", "nested"); // collides with the top x.vpk: stays
    g.write("stage/W-M/keep.txt", "k");
    // Lifting W/M would give W-M, which exists, so it becomes "W-M (2)". The nested x.vpk is not
    // lifted because it would collide with the top one.
    g.write("stage/W/M/cfg/c.cfg", "c"); // W-M is taken: lifted under a free name
    g.write("outside/Secret/data.txt", "s");
    ASSERT_TRUE(QFile::link(g.path("outside"), g.path("stage/L")));
    ASSERT_TRUE(QFile::link(g.path("outside"), g.path("stage/W/materials")));
    FlattenStagingFolder(root, "stage");
    EXPECT_EQ(g.read("stage/x.vpk"), "top");
    EXPECT_EQ(g.read("stage/W/x.vpk"), "nested");
    EXPECT_EQ(g.read("stage/W-M (2)/cfg/c.cfg"), "c");
    EXPECT_EQ(g.read("stage/W-M/keep.txt"), "k");
    EXPECT_EQ(treeOf(g.path("outside")), (QStringList{"Secret", "Secret/data.txt"}));
    // Links are not followed, so nothing is lifted from the folder they point at and that folder
    // is untouched.
    EXPECT_FALSE(g.exists("stage/L-Secret"));
}

TEST(PathOps, StagingNamesAreOneSafeFolderName)
{
    const struct {
        const char *file, *name;
    } cases[] = {
        {"pack.zip", "pack"},  {"pack.old.7z", "pack.old"},
        {"...zip", "archive"}, {"..zip", "archive"},
        {".zip", "zip"},       {"*.zip", "_"},
        {"a?b*.rar", "a_b_"},  {"-rf.zip", "rf"},
        {"--help.7z", "help"}, {"name .zip", "name"},
        {"name..zip", "name"}, {"CON.zip", "_CON"},
        {"hud.tar", "hud"},    {"hud.tar.gz", "hud"},
        {"hud.TAR.XZ", "hud"}, {".tar.gz", "tar.gz"},
    };
    // The archive extension is dropped, including a two-part .tar.gz in any case. A name of only
    // dots becomes "archive", and wildcards become "_". Leading hyphens and trailing spaces or
    // dots are dropped, and a reserved device name such as CON gets a leading "_".
    for (const auto &c : cases)
        EXPECT_EQ(stagingNameFor(QString::fromUtf8(c.file)), QString::fromUtf8(c.name)) << c.file;
    // Long names are cut by bytes, never in the middle of a character.
    const QString longName = stagingNameFor(QString(200, QChar(0x00fc)) + ".zip");
    EXPECT_LE(longName.toUtf8().size(), 100);
    EXPECT_EQ(longName, QString(50, QChar(0x00fc)));
    // A title in a script of three-byte characters, and four-byte ones.
    EXPECT_EQ(safeFileName(QString(300, QChar(0x6a21))), QString(33, QChar(0x6a21)));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAE");
    EXPECT_EQ(safeFileName(emoji.repeated(30)), emoji.repeated(25));
    EXPECT_EQ(safeFileName(emoji.repeated(30), 6), emoji);
}
