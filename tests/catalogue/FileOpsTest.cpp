/*
 * These tests check RemoveFolderTree and GetFolderSize against trees in a TempGame that hold
 * read-only folders, a hard link and symbolic links to files, folders, parents and nowhere. Link
 * targets sit outside the mod, so the tests can confirm that removing or sizing a mod neither
 * changes nor counts what a link points at. modeOf reads permission bits with lstat, so a link's
 * own mode is never mistaken for its target's. The POSIX calls used (chmod, link, lstat) need a
 * platform that has them.
 */
#include "core/FileOps.h"
#include "catalogue/ModScan.h"

#include "TempGame.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace core;
using namespace catalogue;

namespace {

// lstat does not follow a final link; st starts zeroed, so a failed call gives 0. The mask keeps
// the permission bits plus setuid, setgid and sticky, and drops the file type.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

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
    // Every folder of the mod, the top one too, is made read-only, so removal has to get past each
    // of them.
    for (const char *dir : {"mod/deep/er", "mod/deep", "mod/materials", "mod"})
        ::chmod(QFile::encodeName(g.path(dir)).constData(), 0555);

    // The path is given with a trailing slash.
    EXPECT_TRUE(RemoveFolderTree(g.path("mod") + "/"));
    EXPECT_FALSE(QFileInfo::exists(g.path("mod")));
    EXPECT_EQ(g.read("outside/keep.txt"), "outside");
    EXPECT_EQ(g.read("outside/dir/inner.txt"), "inner");
    EXPECT_EQ(modeOf(g.path("outside/keep.txt")), 0444u) << "a link made its target writable";
    // The restored write permission after this check lets the temporary tree be cleaned up.
    EXPECT_EQ(modeOf(g.path("outside/dir")), 0555u);
    ::chmod(QFile::encodeName(g.path("outside/dir")).constData(), 0755);
}

TEST(RemoveFolderTree, AModThatIsALinkLosesOnlyTheLink)
{
    TempGame g;
    g.write("library/hud/resource/a.res", "a");
    ASSERT_TRUE(QFile::link(g.path("library/hud"), g.path("tf/custom/hud")));
    // Here the mod path is itself a link; only the link goes, and its target keeps its file.
    EXPECT_TRUE(RemoveFolderTree(g.path("tf/custom/hud")));
    EXPECT_FALSE(QFileInfo(g.path("tf/custom/hud")).isSymLink());
    EXPECT_EQ(g.read("library/hud/resource/a.res"), "a");
    EXPECT_TRUE(RemoveFolderTree(g.path("tf/custom/none"))); // nothing there: nothing to do
}

// Sizes count each file of the mod once and nothing outside it, whatever
// links the mod holds; loops end.
TEST(GetFolderSize, LinksAreNeitherFollowedNorCountedTwice)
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
            // The target is joined to the folder holding the link, so "sub/up=.." points at the
            // mod folder and "sub/up2=../.." at the folder above it.
            ASSERT_TRUE(QFile::link(QFileInfo(at).absolutePath() + u'/' + target, at)) << c.label;
        }
        if (c.hardLink) {
            // The hard link shares b.txt's data, and the size stays 5, so it is counted once.
            ASSERT_EQ(::link(QFile::encodeName(mod + "/sub/b.txt").constData(),
                             QFile::encodeName(mod + "/b-again.txt").constData()),
                      0);
        }
        EXPECT_EQ(GetFolderSize(mod), c.size) << c.label;
    }
    // A mod that is itself a link is sized by its target.
    ASSERT_TRUE(QFile::link(g.path("outside"), g.path("tf/custom/linked")));
    // The 1000 bytes are outside/big.bin, the only file in the linked folder.
    EXPECT_EQ(GetFolderSize(g.path("tf/custom/linked")), 1000);
}
