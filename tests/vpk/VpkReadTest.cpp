// Reading packages built byte by byte here, independent of Kestrel's writer:
// version 1 and 2, single-file and split, preload bytes kept in the tree.
#include "FileTree.h"
#include "VpkTestUtil.h"

#include "vpk/VpkError.h"
#include "vpk/VpkPacker.h"
#include "vpk/VpkReader.h"

#include <gtest/gtest.h>

using namespace vpk;

namespace {

// The tree both single-file fixtures share (data offsets count from the end
// of the tree):
//   "vmt"  "materials/x"  "shiny"  CRC preload=4 archive=0x7FFF offset=0  length=10 FFFF  "PRE:"
//   "cfg"  " "            "config" CRC preload=0 archive=0x7FFF offset=10 length=6  FFFF
// so materials/x/shiny.vmt = "PRE:" (in the tree) + "shiny body", config.cfg = "exec x".
const QByteArray ShinyBody("PRE:shiny body");
const QByteArray Config("exec x");

QByteArray singleFileTree()
{
    Bytes tree;
    tree.str("vmt").str("materials/x").str("shiny").entry(crcOf(ShinyBody), 4, 0x7FFF, 0, 10).raw("PRE:");
    tree.str("").str("");
    tree.str("cfg").str(" ").str("config").entry(crcOf(Config), 0, 0x7FFF, 10, 6).str("").str("");
    tree.str("");
    return tree.data;
}

// Version 1: signature, version 1, tree size (12 bytes), tree, data to the end.
QByteArray v1Single()
{
    const QByteArray tree = singleFileTree();
    Bytes file;
    file.u32(0x55AA1234).u32(1).u32(quint32(tree.size())).raw(tree).raw("shiny body").raw(Config);
    return file.data;
}

// Version 2: 28-byte header (tree size, data size 16, archive-MD5 size 0,
// other-MD5 size 48, signature size 0), tree, data, MD5(tree), MD5(""),
// MD5(everything before).
QByteArray v2Single()
{
    const QByteArray tree = singleFileTree();
    Bytes file;
    file.u32(0x55AA1234).u32(2).u32(quint32(tree.size())).u32(16).u32(0).u32(48).u32(0);
    file.raw(tree).raw("shiny body").raw(Config).raw(md5Of(tree)).raw(md5Of({}));
    file.raw(md5Of(file.data));
    return file.data;
}

// Split version 1: the tree in pak01_dir.vpk points into pak01_000.vpk and
// pak01_001.vpk; scripts/only.txt lives entirely in its preload bytes.
//   "wav" "sound"   "a"    CRC 0 archive=0 offset=0 length=4
//                   "b"    CRC 0 archive=1 offset=2 length=3
//   "txt" "scripts" "only" CRC 5 archive=0x7FFF offset=0 length=0 "tiny!"
void writeSplitV1(Scratch &s)
{
    Bytes tree;
    tree.str("wav").str("sound");
    tree.str("a").entry(crcOf("AAAA"), 0, 0, 0, 4);
    tree.str("b").entry(crcOf("BBB"), 0, 1, 2, 3);
    tree.str("").str("");
    tree.str("txt").str("scripts").str("only").entry(crcOf("tiny!"), 5, 0x7FFF, 0, 0).raw("tiny!");
    tree.str("").str("").str("");
    Bytes dir;
    dir.u32(0x55AA1234).u32(1).u32(quint32(tree.data.size())).raw(tree.data);
    s.write("pak01_dir.vpk", dir.data);
    s.write("pak01_000.vpk", "AAAA");
    s.write("pak01_001.vpk", "xxBBB");
}

const QMap<QString, QByteArray> SplitContents{
    {"sound/a.wav", "AAAA"}, {"sound/b.wav", "BBB"}, {"scripts/only.txt", "tiny!"}};

// Split version 2 with an archive-MD5 section: one record (archive 0,
// offset 0, length 4, MD5 of "AAAA") guarding pak02_000.vpk.
void writeSplitV2(Scratch &s)
{
    Bytes tree;
    tree.str("wav").str("sound").str("a").entry(crcOf("AAAA"), 0, 0, 0, 4).str("").str("").str("");
    Bytes archiveMd5;
    archiveMd5.u32(0).u32(0).u32(4).raw(md5Of("AAAA"));
    Bytes dir;
    dir.u32(0x55AA1234).u32(2).u32(quint32(tree.data.size())).u32(0).u32(28).u32(48).u32(0);
    dir.raw(tree.data).raw(archiveMd5.data).raw(md5Of(tree.data)).raw(md5Of(archiveMd5.data));
    dir.raw(md5Of(dir.data));
    s.write("pak02_dir.vpk", dir.data);
    s.write("pak02_000.vpk", "AAAA");
}

} // namespace

TEST(VpkRead, SingleFileVersionsOneAndTwo)
{
    const struct {
        int version;
        QByteArray bytes;
        bool checksums;
    } cases[] = {{1, v1Single(), false}, {2, v2Single(), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        Scratch s;
        s.write("hand.vpk", c.bytes);
        const auto package = Package::open(s.path("hand.vpk"));
        EXPECT_EQ(package->version(), c.version);
        EXPECT_EQ(package->hasChecksums(), c.checksums);
        ASSERT_EQ(package->entries().size(), 2u);
        const Entry *shiny = package->find("materials/x/shiny.vmt");
        const Entry *config = package->find("config.cfg");
        ASSERT_TRUE(shiny && config);
        EXPECT_EQ(shiny->size(), 14);
        EXPECT_EQ(shiny->preloadSize, 4);
        EXPECT_EQ(config->size(), 6);
        EXPECT_EQ(package->read(*shiny), ShinyBody);
        EXPECT_NO_THROW(package->verify());

        unpackPackage(s.path("hand.vpk"));
        EXPECT_EQ(filesBelow(s.path("hand")),
                  (QMap<QString, QByteArray>{{"materials/x/shiny.vmt", ShinyBody}, {"config.cfg", Config}}));
    }
}

TEST(VpkRead, SplitVersionOnePackage)
{
    Scratch s;
    writeSplitV1(s);
    const auto package = Package::open(s.path("pak01_dir.vpk"));
    EXPECT_EQ(package->entries().size(), 3u);
    EXPECT_EQ(package->totalSize(), 12);
    EXPECT_NO_THROW(package->verify());
    package->extractAll(s.path("all"));
    EXPECT_EQ(filesBelow(s.path("all")), SplitContents);

    // The one-path contract works on the directory file too.
    unpackPackage(s.path("pak01_dir.vpk"));
    EXPECT_EQ(filesBelow(s.path("pak01_dir")), SplitContents);
}

TEST(VpkRead, SplitVersionTwoChecksArchiveMd5)
{
    Scratch s;
    writeSplitV2(s);
    EXPECT_NO_THROW(Package::open(s.path("pak02_dir.vpk"))->verify());

    s.write("pak02_000.vpk", "AAAB"); // same size, damaged archive
    const auto damaged = Package::open(s.path("pak02_dir.vpk"));
    try {
        damaged->verify();
        ADD_FAILURE() << "damage not found";
    } catch (const vpk::VpkError &e) {
        EXPECT_TRUE(e.message().contains("MD5")) << e.message().toStdString();
    }
    EXPECT_THROW(damaged->extractAll(s.path("out")), vpk::VpkError);
    EXPECT_FALSE(s.exists("out"));
}

TEST(VpkRead, MissingSplitPartIsNamed)
{
    Scratch s;
    writeSplitV1(s);
    QFile::remove(s.path("pak01_001.vpk"));
    try {
        const auto package = Package::open(s.path("pak01_dir.vpk"));
        ADD_FAILURE() << "no error";
    } catch (const vpk::VpkError &e) {
        EXPECT_TRUE(e.message().contains("pak01_001.vpk")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("missing"));
    }
}
