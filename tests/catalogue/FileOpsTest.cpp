#include "catalogue/FileOps.h"

#include "TempGame.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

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
