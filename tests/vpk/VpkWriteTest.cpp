// Packing folders: the exact bytes of the package, the round trip back to a
// folder, and the cases the packer refuses.
#include "FileTree.h"
#include "VpkTestUtil.h"

#include "vpk/VpkChecksum.h"
#include "vpk/VpkError.h"
#include "vpk/VpkPacker.h"
#include "vpk/VpkReader.h"
#include "vpk/VpkWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vpk;

namespace {

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

QString entryNames(const Package &package)
{
    QStringList names;
    for (const Entry &entry : package.entries())
        names << entry.path;
    return names.join(QLatin1Char(','));
}

} // namespace

// The whole layout of a small package, byte for byte: header fields, the tree
// grouped by extension then folder then name (" " for an empty part), entries
// with CRC, preload 0, archive 0x7FFF, running offsets and 0xFFFF, the data in
// tree order, then MD5(tree), MD5(empty archive-MD5 section), MD5(all before).
TEST(VpkWrite, PackageLayoutIsExact)
{
    Scratch s;
    const QByteArray readme("read me"), b("bee"), c("sea!");
    s.write("Mod/README", readme);
    s.write("Mod/b.txt", b);
    s.write("Mod/A/C.TXT", c);

    packFolder(s.path("Mod/"));
    const QByteArray package = s.read("Mod.vpk");

    Bytes tree;
    tree.str(" ").str(" ").str("readme").entry(crcOf(readme), 0, 0x7FFF, 0, 7).str("").str("");
    tree.str("txt");
    tree.str(" ").str("b").entry(crcOf(b), 0, 0x7FFF, 7, 3).str("");
    tree.str("a").str("c").entry(crcOf(c), 0, 0x7FFF, 10, 4).str("");
    tree.str("").str("");

    Bytes expected;
    expected.u32(0x55AA1234).u32(2).u32(quint32(tree.data.size())).u32(14).u32(0).u32(48).u32(0);
    expected.raw(tree.data).raw(readme + b + c);
    expected.raw(md5Of(tree.data)).raw(md5Of({}));
    expected.raw(md5Of(expected.data));
    EXPECT_EQ(package, expected.data);
    EXPECT_FALSE(s.exists("Mod.vpk.kestrel-0.part"));
}

// Folder -> package -> folder gives the same bytes under lower-case paths,
// including names without extension, hidden and multi-dot names, empty files,
// non-ASCII names and a file larger than the copy buffer.
TEST(VpkWrite, RoundTripKeepsBytesAndLowerCasesPaths)
{
    Scratch s;
    const QMap<QString, QByteArray> source{
        {"Materials/Models/Hat.VTF", pattern(3 * 1024 * 1024 + 17, 1)},
        {"Materials/Models/hat.vmt", "\"VertexLitGeneric\" {}"},
        {"README", "no extension"},
        {".hidden", "dot file"},
        {"sound/UI/hit.sound.wav", pattern(4096, 2)},
        {"scripts/empty.txt", ""},
        {QString::fromUtf8("materials/\xc3\x91"
                           "and\xc3\xba.vmt"),
         "utf-8 name"},
    };
    for (auto it = source.begin(); it != source.end(); ++it)
        s.write("work/Mod/" + it.key(), it.value());

    std::vector<qint64> packDone;
    packFolder(s.path("work/Mod"), [&](qint64 done, qint64 total, const QString &) {
        packDone.push_back(done);
        EXPECT_LE(done, total);
    });
    ASSERT_TRUE(s.exists("work/Mod.vpk"));
    QDir().mkpath(s.path("out"));
    ASSERT_TRUE(QFile::rename(s.path("work/Mod.vpk"), s.path("out/Mod.vpk")));

    std::vector<QString> unpacked;
    unpackPackage(s.path("out/Mod.vpk"), [&](qint64, qint64, const QString &file) { unpacked.push_back(file); });

    QMap<QString, QByteArray> expected;
    for (auto it = source.begin(); it != source.end(); ++it)
        expected.insert(it.key().toLower(), it.value());
    EXPECT_EQ(filesBelow(s.path("out/Mod")), expected);
    // One call per file and pass, never going back.
    EXPECT_EQ(packDone.size(), 2 * source.size());
    EXPECT_TRUE(std::is_sorted(packDone.begin(), packDone.end()));
    EXPECT_EQ(unpacked.size(), size_t(source.size()));
    EXPECT_NO_THROW(Package::open(s.path("out/Mod.vpk"))->verify());
}

// Reading back what the writer made: entry list with sizes, one entry read and
// extracted alone, lookups by path.
TEST(VpkWrite, WrittenPackageListsAndExtractsSingleEntries)
{
    Scratch s;
    s.write("Mod/cfg/autoexec.cfg", "bind x y");
    s.write("Mod/materials/a.vmt", pattern(1000, 3));
    packFolder(s.path("Mod"));

    const auto package = Package::open(s.path("Mod.vpk"));
    EXPECT_EQ(package->version(), 2);
    EXPECT_TRUE(package->hasChecksums());
    EXPECT_EQ(entryNames(*package), "cfg/autoexec.cfg,materials/a.vmt");
    EXPECT_EQ(package->totalSize(), 1008);
    const Entry *vmt = package->find("materials/a.vmt");
    ASSERT_NE(vmt, nullptr);
    EXPECT_EQ(vmt->size(), 1000);
    EXPECT_EQ(package->read(*vmt), pattern(1000, 3));
    EXPECT_EQ(package->find("materials/missing.vmt"), nullptr);

    package->extract(*vmt, s.path("single"));
    EXPECT_EQ(filesBelow(s.path("single")), (QMap<QString, QByteArray>{{"materials/a.vmt", pattern(1000, 3)}}));
}

// Packing again replaces the package; unpacking into an existing folder
// replaces same-named files and leaves the others alone.
TEST(VpkWrite, RepackAndUnpackReplaceExistingOutputs)
{
    Scratch s;
    s.write("Mod/a.txt", "first");
    packFolder(s.path("Mod"));
    s.write("Mod/a.txt", "second version");
    packFolder(s.path("Mod"));
    EXPECT_EQ(Package::open(s.path("Mod.vpk"))->totalSize(), 14);

    // Unpacking replaces the folder whole (the caller asked first): no mix
    // of old and new files, and no temporary folder left.
    // The old folder goes even where parts of it are read-only.
    s.write("Mod/user.txt", "old");
    s.write("Mod/locked/kept.txt", "old");
    QFile::setPermissions(s.path("Mod/locked/kept.txt"), QFile::ReadOwner);
    QFile::setPermissions(s.path("Mod/locked"), QFile::ReadOwner | QFile::ExeOwner);
    unpackPackage(s.path("Mod.vpk"));
    EXPECT_EQ(s.read("Mod/a.txt"), "second version");
    EXPECT_FALSE(QFileInfo::exists(s.path("Mod/user.txt")));
    EXPECT_FALSE(QFileInfo::exists(s.path("Mod/locked")));
    EXPECT_EQ(QDir(s.path(".")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"Mod", "Mod.vpk"}));
}

// Refusals: each leaves an earlier package untouched and no temporary file.
TEST(VpkWrite, RefusedFoldersLeaveNothingBehind)
{
    struct Case {
        const char *name;
        std::function<void(Scratch &)> setup;
        const char *message;
    };
    const Case cases[] = {
        {"file of 2 GiB",
         [](Scratch &s) {
             QFile big(s.write("Mod/huge.bin", {}));
             ASSERT_TRUE(big.resize(qint64(1) << 31)); // sparse, nothing written
         },
         "2 GiB"},
        {"names differing only in case",
         [](Scratch &s) {
             s.write("Mod/Sub/A.txt", "1");
             s.write("Mod/sub/a.TXT", "2");
         },
         "differ only in upper and lower case"},
        {"name ending in a dot", [](Scratch &s) { s.write("Mod/odd.", "x"); }, "cannot be stored"},
        {"name with a colon", [](Scratch &s) { s.write("Mod/a:b.txt", "x"); }, "cannot be stored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.write("Mod.vpk", "old package");
        s.write("Mod/ok.txt", "fine");
        c.setup(s);
        try {
            packFolder(s.path("Mod"));
            ADD_FAILURE() << "no error";
        } catch (const vpk::VpkError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        EXPECT_EQ(s.read("Mod.vpk"), "old package");
        EXPECT_EQ(QDir(s.root()).entryList(QDir::Files), QStringList{"Mod.vpk"});
    }

    Scratch s;
    EXPECT_THROW(packFolder(s.path("nothing-here")), vpk::VpkError);
    EXPECT_FALSE(s.exists("nothing-here.vpk"));
}

// A progress callback that throws (the user cancelled) stops packing and
// unpacking cleanly.
TEST(VpkWrite, ThrowingProgressCancelsCleanly)
{
    Scratch s;
    for (int i = 0; i < 20; ++i)
        s.write(QStringLiteral("Mod/f%1.txt").arg(i), pattern(5000, i));
    auto cancelAt = [](int calls) {
        auto count = std::make_shared<int>(0);
        return [count, calls](qint64, qint64, const QString &) {
            if (++*count == calls)
                throw vpk::VpkError("cancelled");
        };
    };
    EXPECT_THROW(packFolder(s.path("Mod"), cancelAt(5)), vpk::VpkError);
    EXPECT_THROW(packFolder(s.path("Mod"), cancelAt(25)), vpk::VpkError);
    EXPECT_EQ(QDir(s.root()).entryList(QDir::Files), QStringList{});

    packFolder(s.path("Mod"));
    QDir().mkpath(s.path("out"));
    QFile::rename(s.path("Mod.vpk"), s.path("out/Mod.vpk"));
    EXPECT_THROW(unpackPackage(s.path("out/Mod.vpk"), cancelAt(10)), vpk::VpkError);
    EXPECT_FALSE(s.exists("out/Mod"));
}

// The fast CRC path agrees with zlib for every length around its block sizes,
// at unaligned starts and when continued from an earlier CRC.
TEST(VpkWrite, Crc32MatchesZlib)
{
    const QByteArray data = pattern(70000, 9);
    for (int start : {0, 1, 3, 8}) {
        for (int length : {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 4096, 65536 + 13}) {
            const QByteArray slice = data.mid(start, length);
            EXPECT_EQ(crc32Update(0, slice.constData(), slice.size()), crcOf(slice)) << start << " " << length;
            const quint32 half = crc32Update(0, slice.constData(), length / 3);
            EXPECT_EQ(crc32Update(half, slice.constData() + length / 3, length - length / 3), crcOf(slice));
        }
    }
}
