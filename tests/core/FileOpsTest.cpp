#include "core/FileOps.h"

#include "platform/Platform.h"

#include "FakeTrash.h"
#include "TempGame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace core;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(RemoveFolderTree, EmptyPathAndLinksOutside)
{
    EXPECT_TRUE(RemoveFolderTree(QString()));
    TempGame outside;
    outside.write("keep/precious.txt", "keep me");
    TempGame tree;
    tree.mkdir("doomed/sub");
    QFile::link(outside.path("keep"), tree.path("doomed/sub/link"));
    EXPECT_TRUE(RemoveFolderTree(tree.path("doomed/")));
    EXPECT_FALSE(tree.exists("doomed"));
    EXPECT_EQ(outside.read("keep/precious.txt"), "keep me");
}

// Removing a mod's folder removes everything in it, read-only folders at any
// depth (the top one included), and never changes what links inside it point at.
TEST(RemoveFolderTree, RemovesReadOnlyTreesAndNeverReachesThroughLinks)
{
    TempGame g;
    g.write("outside/keep.txt", "outside");
    g.write("outside/dir/inner.txt", "inner");
    ::chmod(QFile::encodeName(g.path("outside/keep.txt")).constData(), 0444);
    ::chmod(QFile::encodeName(g.path("outside/dir")).constData(), 0555);

    g.write("mod/materials/a.vtf", "a");
    g.write("mod/deep/er/b.txt", "b");
    ASSERT_TRUE(QFile::link(g.path("outside/keep.txt"), g.path("mod/link-to-file")));
    ASSERT_TRUE(QFile::link(g.path("outside/dir"), g.path("mod/deep/link-to-dir")));
    ASSERT_TRUE(QFile::link(g.path("mod"), g.path("mod/deep/loop"))); // a link back up
    ASSERT_TRUE(QFile::link(g.path("nowhere"), g.path("mod/dangling")));
    for (const char *dir : {"mod/deep/er", "mod/deep", "mod/materials", "mod"})
        ::chmod(QFile::encodeName(g.path(dir)).constData(), 0555);

    EXPECT_TRUE(RemoveFolderTree(g.path("mod") + "/"));
    EXPECT_FALSE(QFileInfo::exists(g.path("mod")));
    EXPECT_EQ(g.read("outside/keep.txt"), "outside");
    EXPECT_EQ(g.read("outside/dir/inner.txt"), "inner");
    EXPECT_EQ(modeOf(g.path("outside/keep.txt")), 0444u) << "a link made its target writable";
    EXPECT_EQ(modeOf(g.path("outside/dir")), 0555u);
    ::chmod(QFile::encodeName(g.path("outside/dir")).constData(), 0755);
}

TEST(RemoveFolderTree, AModThatIsALinkLosesOnlyTheLink)
{
    TempGame g;
    g.write("library/hud/resource/a.res", "a");
    ASSERT_TRUE(QFile::link(g.path("library/hud"), g.path("tf/custom/hud")));
    EXPECT_TRUE(RemoveFolderTree(g.path("tf/custom/hud")));
    EXPECT_FALSE(QFileInfo(g.path("tf/custom/hud")).isSymLink());
    EXPECT_EQ(g.read("library/hud/resource/a.res"), "a");
    EXPECT_TRUE(RemoveFolderTree(g.path("tf/custom/none"))); // nothing there: nothing to do
}

// The two moves: one never replaces anything, the other replaces a file or a
// link but never a folder. Each says why it refused, and a refusal changes
// nothing on disk.
TEST(Moves, ReplaceOnlyWhatTheirRuleAllows)
{
    enum Target { Free, File, DanglingLink, LinkToFile, Folder, SourceMissing };
    struct Case {
        Target target;
        bool replacingFile; // moveReplacingFile, otherwise moveNoReplace
        bool moves;
        const char *why; // part of the refusal
    };
    const Case cases[] = {
        {Free, false, true, ""},
        {File, false, false, "already exists"},
        {DanglingLink, false, false, "already exists"},
        {Folder, false, false, "already exists"},
        {SourceMissing, false, false, "does not exist"},
        {Free, true, true, ""},
        {File, true, true, ""},
        {DanglingLink, true, true, ""},
        {LinkToFile, true, true, ""},
        {Folder, true, false, "is a folder"},
        {SourceMissing, true, false, "does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << (c.replacingFile ? " replacing" : " plain"));
        TempGame g;
        g.write("elsewhere.txt", "outside");
        if (c.target != SourceMissing)
            g.write("from.txt", "new");
        if (c.target == File)
            g.write("to.txt", "old");
        if (c.target == DanglingLink)
            QFile::link(g.path("gone.txt"), g.path("to.txt"));
        if (c.target == LinkToFile)
            QFile::link(g.path("elsewhere.txt"), g.path("to.txt"));
        if (c.target == Folder)
            g.write("to.txt/inside.txt", "kept");
        const Status moved = c.replacingFile ? moveReplacingFile(g.path("from.txt"), g.path("to.txt"))
                                             : moveNoReplace(g.path("from.txt"), g.path("to.txt"));
        const QString why = moved.why();
        EXPECT_EQ(moved.ok(), c.moves) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.why))) << why.toStdString();
        if (c.moves) {
            EXPECT_EQ(g.read("to.txt"), "new");
            EXPECT_FALSE(pathExists(g.path("from.txt")));
        } else if (c.target != SourceMissing) {
            EXPECT_EQ(g.read("from.txt"), "new");
        }
        if (c.target == File && !c.moves) {
            EXPECT_EQ(g.read("to.txt"), "old");
        }
        if (c.target == Folder) {
            EXPECT_EQ(g.read("to.txt/inside.txt"), "kept");
        }
        // A link at the target is replaced as a link: what it pointed at stays.
        EXPECT_EQ(g.read("elsewhere.txt"), "outside");
    }
}

// Only Kestrel's exact leftover shapes are its own; a user's name that merely
// holds ".kestrel-" is a mod like any other. Cleaning deletes for good only a
// copy of what exists; the rest goes to the trash, or stays when the trash
// refuses it.
TEST(Leftovers, OnlyExactShapesAndNothingLostForGood)
{
    const struct {
        const char *name;
        bool leftover;
        bool reserved; // refused as a new name: a leftover in any letter case
    } shapes[] = {
        {"hud.kestrel-old", true, true},        {"hud.kestrel-old3", true, true},
        {"hud.kestrel-unpack2", true, true},    {"x.vpk.kestrel-1.part", true, true},
        {"x.vpk.kestrel-part", true, true},     {"x.txt.kestrel-tmp", true, true},
        {"HUD.KESTREL-OLD", false, true},       {"sniper.kestrel-v2", false, false},
        {"cool.kestrel-edition", false, false}, {"hud.kestrel-old-style", false, false},
        {"kestrel-old", false, false},          {"x.kestrel-1.partial", false, false},
    };
    for (const auto &s : shapes) {
        EXPECT_EQ(isKestrelLeftover(s.name), s.leftover) << s.name;
        EXPECT_EQ(!reservedNameProblem(s.name).isEmpty(), s.reserved) << s.name;
    }

    TempGame game;
    const QString custom = game.custom();
    {
        // A trash that refuses leaves the leftover where it is.
        FakeTrash refusing;
        refusing.refuse();
        game.write("tf/custom/maps.kestrel-unpack/maps/a.bsp", "half");
        cleanLeftovers(custom);
        EXPECT_EQ(game.read("tf/custom/maps.kestrel-unpack/maps/a.bsp"), "half");
        QDir(custom + "maps.kestrel-unpack").removeRecursively();
    }
    FakeTrash trash;
    game.write("tf/custom/sniper.kestrel-v2/cfg/a.cfg", "a user's mod");
    game.write("tf/custom/cool.kestrel-edition/cfg/a.cfg", "a user's mod");
    game.write("tf/custom/only.kestrel-old/cfg/a.cfg", "the only copy");
    game.write("tf/custom/hud/a.res", "new");
    game.write("tf/custom/hud.kestrel-old/a.res", "old");
    game.write("tf/custom/same.txt", "same bytes");
    game.write("tf/custom/same.txt.kestrel-tmp", "same bytes");
    game.write("tf/custom/other.txt", "new text");
    game.write("tf/custom/other.txt.kestrel-tmp", "half a text");
    cleanLeftovers(custom);
    EXPECT_EQ(game.read("tf/custom/sniper.kestrel-v2/cfg/a.cfg"), "a user's mod");
    EXPECT_EQ(game.read("tf/custom/cool.kestrel-edition/cfg/a.cfg"), "a user's mod");
    EXPECT_EQ(game.read("tf/custom/only/cfg/a.cfg"), "the only copy");
    EXPECT_EQ(game.read("tf/custom/hud/a.res"), "new");
    EXPECT_EQ(QFile(trash.files() + "hud.kestrel-old/a.res").size(), 3);
    EXPECT_FALSE(game.exists("tf/custom/same.txt.kestrel-tmp"));
    EXPECT_FALSE(QFile::exists(trash.files() + "same.txt.kestrel-tmp"));
    EXPECT_TRUE(QFile::exists(trash.files() + "other.txt.kestrel-tmp"));
}

// The scan's walk sizes each file of the mod once and nothing outside it,
// whatever links the mod holds; loops end.
TEST(FolderWalk, LinksAreNeitherFollowedNorCountedTwice)
{
    TempGame g;
    g.write("outside/big.bin", QByteArray(1000, 'x'));
    const struct {
        const char *label;
        QStringList links; // "name=target", target relative to the mod folder
        bool hardLink;
        qint64 size;
    } cases[] = {
        {"plain", {}, false, 2 + 3},
        {"two links to itself", {"l1=.", "l2=."}, false, 5},
        {"link to the parent, deeper down", {"sub/up=..", "sub/up2=../.."}, false, 5},
        {"link to a file outside", {"big=../outside/big.bin"}, false, 5},
        {"link to a folder outside", {"out=../outside"}, false, 5},
        {"hard link inside", {}, true, 5},
    };
    for (const auto &c : cases) {
        const QString mod = g.path(QStringLiteral("mods/%1").arg(c.label));
        g.write(QStringLiteral("mods/%1/a.txt").arg(c.label), "ab");
        g.write(QStringLiteral("mods/%1/sub/b.txt").arg(c.label), "cde");
        for (const QString &link : c.links) {
            const QString name = link.section(u'=', 0, 0), target = link.section(u'=', 1);
            const QString at = mod + u'/' + name;
            ASSERT_TRUE(QFile::link(QFileInfo(at).absolutePath() + u'/' + target, at)) << c.label;
        }
        if (c.hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(mod + "/sub/b.txt").constData(),
                             QFile::encodeName(mod + "/b-again.txt").constData()),
                      0);
        }
        EXPECT_EQ(platform::walkFolder(mod, 0).size, c.size) << c.label;
    }
    // A mod that is itself a link is sized by its target.
    ASSERT_TRUE(QFile::link(g.path("outside"), g.path("tf/custom/linked")));
    EXPECT_EQ(platform::walkFolder(g.path("tf/custom/linked"), 0).size, 1000);
}
