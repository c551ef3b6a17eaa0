#include "TempGame.h"

#include "core/FileOps.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace core;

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
