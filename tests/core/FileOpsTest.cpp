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
        const QString why = c.replacingFile ? moveReplacingFile(g.path("from.txt"), g.path("to.txt"))
                                            : moveNoReplace(g.path("from.txt"), g.path("to.txt"));
        EXPECT_EQ(why.isEmpty(), c.moves) << why.toStdString();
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
