// A full disk: every write is checked, so a save that does not fit keeps the
// old file and the error names the path and the system's reason.
#include "FakeTrash.h"
#include "FileTree.h"
#include "SmallDisk.h"

#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "core/TextFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace core;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(FullDisk, ASaveThatDoesNotFitKeepsTheOldFile)
{
    SmallDisk disk(128 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    struct Case {
        const char *name;
        Durability durability;
        qint64 room;    // free bytes left on the disk
        int lineLength; // of the one line saved
    };
    // With no room the first write fails; with some, the system writes a part
    // and only the next write learns why the rest does not fit.
    const Case cases[] = {
        {"settings, no room", Durability::Durable, 0, 40},
        {"settings, room for a part", Durability::Durable, 8192, 40000},
        {"default mod-info, no room", Durability::Rebuildable, 0, 40},
        {"default mod-info, room for a part", Durability::Rebuildable, 8192, 40000},
    };
    const QByteArray old = "Old=1\r\n";
    const QString path = disk.path("Kestrel.cfg");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, old);
        ASSERT_TRUE(disk.fill(c.room));
        try {
            writeKestrelTextFile(path, {QStringLiteral("New=") + QString(c.lineLength, u'n')}, c.durability);
            ADD_FAILURE() << "no error";
        } catch (const KestrelError &e) {
            EXPECT_TRUE(e.message().contains("No space left on device")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
        }
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(entriesOf(disk.path()), (QStringList{"Kestrel.cfg", SmallDisk::kFiller}));
        QFile::remove(disk.path(SmallDisk::kFiller));
    }
}

// Qt writes an entry's record of where it came from without checking it (an
// empty record: the entry can never be put back), and when it cannot make the
// record at all it tries name after name for ever. The trash refuses instead.
TEST(FullDisk, TheTrashRefusesWhatItCannotRecord)
{
    struct Case {
        const char *name;
        bool homeOnDisk; // the home trash, else a trash at the top of the disk
        bool noInodes;   // else no byte left
    };
    const Case cases[] = {
        {"home trash, no byte left", true, false},
        {"home trash, no inode left", true, true},
        {"trash of the disk, no byte left", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(128 * 1024, 64);
        if (!disk.mounted())
            GTEST_SKIP() << disk.whyNot().toStdString();
        const std::unique_ptr<FakeTrash> trash =
            c.homeOnDisk ? std::make_unique<FakeTrash>(disk.path("home")) : std::make_unique<FakeTrash>();
        ASSERT_TRUE(QDir().mkpath(trash->files()) && QDir().mkpath(trash->files() + "../info"));
        const QString mod = disk.path("custom/hud.vpk");
        writeFile(mod, "package");
        ASSERT_TRUE(c.noInodes ? disk.takeAllInodes() : disk.fill(0));

        const QString why = moveToTrash(mod).why();
        EXPECT_TRUE(why.contains("No space left on device")) << why.toStdString();
        EXPECT_TRUE(why.contains(QDir::toNativeSeparators(mod))) << why.toStdString();
        EXPECT_EQ(readAll(mod), "package");
        // Neither a copy in a trash nor a record is left.
        QStringList files = filesBelow(disk.path()).keys();
        files.removeIf([](const QString &f) { return f.startsWith(SmallDisk::kFiller); });
        EXPECT_EQ(files, QStringList{"custom/hud.vpk"});
    }
}

// A copy that does not fit leaves nothing at the target, nor a part beside it.
TEST(FullDisk, ACopyThatDoesNotFitNamesTheReason)
{
    SmallDisk disk(128 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    const QString source = disk.path("tf_english.txt");
    writeFile(source, QByteArray(40000, 'a'));
    for (const qint64 room : {0, 8192}) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(disk.fill(room));
        const QString why = copyNoReplace(source, disk.path("tf_english.txt.original")).why();
        EXPECT_TRUE(why.contains("No space left on device")) << why.toStdString();
        EXPECT_EQ(entriesOf(disk.path()), (QStringList{SmallDisk::kFiller, "tf_english.txt"}));
        QFile::remove(disk.path(SmallDisk::kFiller));
    }
}
