// Damaged and hostile packages: every one gives a vpk::VpkError with a clear
// text, never a crash or a hang, and nothing is written outside the target
// folder (nor left inside it).
#include "FileTree.h"
#include "VpkTestUtil.h"

#include "vpk/VpkError.h"
#include "vpk/VpkPacker.h"
#include "vpk/VpkReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

using namespace vpk;

namespace {

// Tree with two entries, data "hello" then "world":
//   "txt" "dir" "file" CRC archive=0x7FFF offset=0 length=5
//         " "   "z"    CRC archive=0x7FFF offset=5 length=5
QByteArray goodTree()
{
    Bytes tree;
    tree.str("txt").str("dir").str("file").entry(crcOf("hello"), 0, 0x7FFF, 0, 5).str("");
    tree.str(" ").str("z").entry(crcOf("world"), 0, 0x7FFF, 5, 5).str("").str("").str("");
    return tree.data;
}

// A tree with one entry named dir/name.ext (parts given raw).
QByteArray namedTree(const QByteArray &dir, const QByteArray &name, const QByteArray &ext)
{
    Bytes tree;
    tree.str(ext).str(dir).str(name).entry(crcOf("hello"), 0, 0x7FFF, 0, 5).str("").str("").str("");
    return tree.data;
}

QByteArray v1(const QByteArray &tree, const QByteArray &data = "helloworld")
{
    Bytes file;
    file.u32(0x55AA1234).u32(1).u32(quint32(tree.size())).raw(tree).raw(data);
    return file.data;
}

QByteArray v2(const QByteArray &tree, const QByteArray &data = "helloworld")
{
    Bytes file;
    file.u32(0x55AA1234).u32(2).u32(quint32(tree.size())).u32(quint32(data.size())).u32(0).u32(48).u32(0);
    file.raw(tree).raw(data).raw(md5Of(tree)).raw(md5Of({}));
    file.raw(md5Of(file.data));
    return file.data;
}

QByteArray patched(QByteArray bytes, int at, const QByteArray &with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

QByteArray le32(quint32 value)
{
    return Bytes().u32(value).data;
}

// Unpacks pkgs/bad.vpk; returns the error text ("" when it unpacked) and
// checks that nothing but the package (and, on success, pkgs/bad) exists.
QString unpackBad(const QByteArray &bytes)
{
    Scratch s;
    s.write("pkgs/bad.vpk", bytes);
    QString error;
    try {
        unpackPackage(s.path("pkgs/bad.vpk"));
    } catch (const vpk::VpkError &e) {
        error = e.message();
    }
    QStringList everything;
    QDirIterator it(s.root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        everything << QDir(s.root()).relativeFilePath(it.next());
    for (const QString &path : everything) {
        const bool allowed =
            path == "pkgs" || path == "pkgs/bad.vpk" || (error.isEmpty() && path.startsWith("pkgs/bad"));
        EXPECT_TRUE(allowed) << "unexpected " << path.toStdString();
    }
    if (!error.isEmpty()) {
        EXPECT_FALSE(s.exists("pkgs/bad")) << "target folder left behind";
    }
    return error;
}

} // namespace

TEST(VpkBadInput, EachFaultGivesAClearError)
{
    const QByteArray good1 = v1(goodTree());
    const QByteArray good2 = v2(goodTree());
    const int treeAt2 = 28;
    const int dataAt1 = 12 + int(goodTree().size());
    const int firstEntry = int(QByteArray("txt\0dir\0file\0", 13).size());
    const struct {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"empty file", {}, "too short"},
        {"eight bytes", good2.left(8), "too short"},
        {"wrong signature", patched(good2, 0, le32(0x55AA1235)), "VPK signature"},
        {"version 3", patched(good2, 4, le32(3)), "version 3"},
        {"version 0", patched(good1, 4, le32(0)), "version 0"},
        {"v2 header cut", good2.left(20), "inside its header"},
        {"tree size past end", patched(good2, 8, le32(100000)), "runs past the end"},
        {"v1 tree size past end", patched(good1, 8, le32(0xFFFFFFFF)), "runs past the end"},
        {"file cut before its checksums", good2.left(good2.size() - 10), "cut short"},
        {"tree without its end", v1(goodTree().chopped(2), ""), "cut short"},
        {"tree cut inside an entry", v1(goodTree().left(firstEntry + 10), ""), "cut short"},
        {"bad entry terminator", v1(patched(goodTree(), firstEntry + 16, "\xfe\xff")), "malformed"},
        {"data offset outside", v1(patched(goodTree(), firstEntry + 8, le32(0x7FFFFFF0))), "outside the file"},
        {"data length outside", v2(patched(goodTree(), firstEntry + 12, le32(11))), "outside the file"},
        {"preload past the tree", v1(patched(goodTree(), firstEntry + 4, "\xff\x00")), "cut short"},
        {"CRC mismatch", patched(good1, dataAt1 + 7, "X"), "CRC"},
        {"CRC mismatch in v2", v2(goodTree(), "helloWorld"), "CRC"},
        {"tree MD5 mismatch", patched(good2, treeAt2 + 1, "X"), "MD5"},
        {"parent folder name", v1(namedTree("../outside", "evil", "txt")), "not allowed"},
        {"deep parent folder", v1(namedTree("a/../../outside", "evil", "txt")), "not allowed"},
        {"backslash parent", v1(namedTree("..\\outside", "evil", "txt")), "not allowed"},
        {"name is ..", v1(namedTree(" ", "..", " ")), "not allowed"},
        {"absolute path", v1(namedTree("/tmp", "evil", "txt")), "not allowed"},
        {"drive path", v1(namedTree("c:/windows", "evil", "txt")), "not allowed"},
        {"empty path part", v1(namedTree("a//b", "evil", "txt")), "not allowed"},
        {"control character", v1(namedTree("a", "ev\nil", "txt")), "not allowed"},
        {"device name", v1(namedTree("a", "NUL", "txt")), "not allowed"},
        {"missing split part", v1(patched(goodTree(), firstEntry + 6, "\x03\x00")), "missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = unpackBad(c.bytes);
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << "error: " << error.toStdString();
        EXPECT_TRUE(error.contains("bad.vpk")) << "the package is not named: " << error.toStdString();
    }
    EXPECT_EQ(unpackBad(good1), QString());
    EXPECT_EQ(unpackBad(good2), QString());
}

// Every prefix and every single-byte change of a valid package either reads
// or fails with vpk::VpkError: no crash, no hang, no write outside the target.
TEST(VpkBadInput, TruncationsAndByteFlipsNeverEscape)
{
    for (const QByteArray &good : {v1(goodTree()), v2(goodTree())}) {
        for (int length = 0; length < good.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_FALSE(unpackBad(good.left(length)).isEmpty()) << "a cut package unpacked";
        }
        for (int at = 0; at < good.size(); ++at) {
            for (char mask : {char(0xFF), char(0x01), char(0x80)}) {
                QByteArray bytes = good;
                bytes[at] = char(bytes[at] ^ mask);
                SCOPED_TRACE(at);
                unpackBad(bytes); // any outcome but a crash or a stray file
            }
        }
    }
}

// A target folder whose sub-folder is a link to elsewhere: nothing is written
// through the link, and replacing the folder removes the link, not what it
// points at.
TEST(VpkBadInput, NeverWritesThroughLinks)
{
    Scratch s;
    s.write("elsewhere/keep.txt", "keep");
    QDir().mkpath(s.path("pkgs/bad"));
    ASSERT_TRUE(QFile::link(s.path("elsewhere"), s.path("pkgs/bad/dir")));
    s.write("pkgs/bad.vpk", v1(goodTree()));
    unpackPackage(s.path("pkgs/bad.vpk"));
    EXPECT_EQ(QDir(s.path("elsewhere")).entryList(QDir::Files), QStringList{"keep.txt"});
    EXPECT_FALSE(QFileInfo(s.path("pkgs/bad/dir")).isSymLink());
}

// A failure late in an extraction into an existing folder takes back the new
// files and keeps the user's own.
TEST(VpkBadInput, FailedExtractionKeepsExistingFolderContents)
{
    Scratch s;
    s.write("pkgs/bad/mine.txt", "user file");
    s.write("pkgs/bad.vpk", v1(goodTree(), "helloWORLD")); // second entry's CRC is wrong
    EXPECT_THROW(unpackPackage(s.path("pkgs/bad.vpk")), vpk::VpkError);
    EXPECT_EQ(filesBelow(s.path("pkgs/bad")), (QMap<QString, QByteArray>{{"mine.txt", "user file"}}));
    EXPECT_FALSE(s.exists("pkgs/bad/dir"));
}

// Damage only the whole-file MD5 can see (the header's unused signature-size
// field is covered by nothing else): verify() reports it.
TEST(VpkBadInput, VerifyChecksTheWholeFileMd5)
{
    Scratch s;
    const QByteArray good = v2(goodTree());
    s.write("stored.vpk", patched(good, good.size() - 1, "\x01"));
    s.write("header.vpk", patched(good, 0, good.left(4))); // unchanged: control
    EXPECT_NO_THROW(Package::open(s.path("header.vpk"))->verify());
    try {
        Package::open(s.path("stored.vpk"))->verify();
        ADD_FAILURE() << "damage not found";
    } catch (const vpk::VpkError &e) {
        EXPECT_TRUE(e.message().contains("MD5 checksum of the whole file")) << e.message().toStdString();
    }
}

TEST(VpkBadInput, NotAPackagePath)
{
    Scratch s;
    s.write("mod.zip", v1(goodTree()));
    EXPECT_THROW(unpackPackage(s.path("mod.zip")), vpk::VpkError);
    EXPECT_THROW(unpackPackage(s.path("absent.vpk")), vpk::VpkError);
    EXPECT_FALSE(s.exists("absent"));
    EXPECT_FALSE(s.exists("mod"));
}

// A full disk while packing or unpacking: the error names the system's
// reason, and neither a partial package nor a half-unpacked folder stays.
TEST(VpkBadInput, AFullDiskNamesItsReasonAndLeavesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    Scratch s;
    QByteArray noise(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    s.write("big/materials/noise.vtf", noise);
    packFolder(s.path("big"));

    const QString small = s.path("small");
    QDir().mkpath(small);
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{small};

    // Packing a folder that fills most of the disk; unpacking a package
    // (through a link, as it does not fit) onto it.
    QDir().mkpath(small + "/pack/materials");
    QFile part(small + "/pack/materials/part.vtf");
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    ASSERT_EQ(part.write(noise.left(1500 * 1024)), 1500 * 1024);
    part.close();
    const QString package = s.path("big.vpk");
    const QString link = small + "/unpack.vpk";
    ASSERT_TRUE(QFile::link(package, link));
    for (const auto &[label, run] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"pack", [&] { packFolder(small + "/pack"); }}, {"unpack", [&] { unpackPackage(link); }}}) {
        try {
            run();
            ADD_FAILURE() << label << ": no error";
        } catch (const vpk::VpkError &e) {
            EXPECT_TRUE(e.message().contains("No space left on device")) << label << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("Unknown error")) << label;
        }
    }
    QStringList left = QDir(small).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"pack", "unpack.vpk"}));
}
