/*
 * Tests exporting selected mods to a ZIP archive: the entry layout built from mod folders,
 * packages and their info, patch and thumbnail files, the prompts shown around the export, and ZIP
 * format details checked both with libarchive and by parsing the central directory bytes directly.
 * Further cases cover split packages, reinstalling an exported archive, how the target name gets
 * its extension, and replacing an existing file. They also cover failures (unwritable target,
 * unreadable source, full disk, cancelled dialog) that must leave no partial or altered archive
 * behind. Prompter answers and paths are queued before each command, in the order the export
 * consumes them.
 */
#include "ToolsTestSupport.h"

#include "catalogue/ModScan.h"
#include "core/KestrelError.h"
#include "install/ArchiveExtract.h"
#include "tools/ZipExport.h"

#include "SmallDisk.h"
#include "SplitVpk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;
using namespace install;
using namespace tools;

namespace {

using Files = QMap<QString, QByteArray>;

// Entries of a ZIP archive read back with libarchive: name -> contents.
Files readZip(const QString &path)
{
    Files files;
    archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    // 65536 is the read block size. An open failure is recorded as a test failure and an empty map
    // is returned, so the comparison that follows fails instead of the test stopping here.
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 65536) != ARCHIVE_OK) {
        archive_read_free(a);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return files;
    }
    archive_entry *entry = nullptr;
    // The loop ends at ARCHIVE_EOF or at any header error, so a truncated archive yields only the
    // entries read up to that point.
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        const char *name = archive_entry_pathname_utf8(entry);
        QByteArray data;
        char buf[8192];
        la_ssize_t n;
        // archive_read_data returns 0 at the end of an entry and a negative value on error; either
        // ends the copy, so a damaged entry shows up as short contents.
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, n);
        // A missing UTF-8 name is stored under "<null>" so it still appears as a mismatch. A
        // duplicate name overwrites the earlier entry in the map.
        files.insert(QString::fromUtf8(name ? name : "<null>"), data);
    }
    archive_read_free(a);
    return files;
}

// Central directory entries of a ZIP archive: name, general-purpose flags,
// method, and whether a ZIP64 extra field is present.
struct CentralEntry {
    QByteArray name;
    quint16 flags = 0;
    quint16 method = 0;
    bool zip64Extra = false;
};

// Follows the ZIP layout. It finds the last end-of-central-directory signature and reads the entry
// count at offset 10 and the directory's start offset at 16 of that record. It then walks 46-byte
// fixed headers, each followed by its name, extra and comment fields. The walk stops early at a
// wrong signature or when a header would run past the buffer; bytes without the end record give an
// empty list.
QList<CentralEntry> centralDirectory(const QByteArray &zip)
{
    // Little-endian read: bytes 0x34 0x12 give 0x1234. The offset and the byte after it must lie
    // inside zip.
    const auto u16 = [&zip](qsizetype at) { return quint16(quint8(zip[at]) | (quint8(zip[at + 1]) << 8)); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); };
    QList<CentralEntry> entries;
    // Searching from the end, where the record sits, keeps matching bytes inside earlier entry
    // data from being taken for it.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return entries;
    const quint16 count = u16(end + 10);
    qsizetype at = u32(end + 16);
    for (int i = 0; i < count && at + 46 <= zip.size(); ++i) {
        if (zip.mid(at, 4) != QByteArray("PK\x01\x02", 4))
            break;
        CentralEntry e;
        e.flags = u16(at + 8);
        e.method = u16(at + 10);
        const quint16 nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        e.name = zip.mid(at + 46, nameLen);
        // The extra field is a run of records, each a 2-byte ID and a 2-byte length followed by
        // that many bytes. An ID of 0x0001 marks ZIP64 extended information; for example, a
        // 12-byte extra holding ID 1 with length 8 sets zip64Extra.
        for (qsizetype x = at + 46 + nameLen; x + 4 <= at + 46 + nameLen + extraLen; x += 4 + u16(x + 2))
            e.zip64Extra |= u16(x) == 0x0001;
        entries.append(e);
        // Skips the fixed header and the three variable fields to reach the next header.
        at += 46 + nameLen + extraLen + commentLen;
    }
    return entries;
}

// tools runs the export against the fixture's shared state, prompter and host; outDir receives the
// archives and is removed with the fixture.
struct Export : ::testing::Test, ToolsFixtureBase {
    ModTools tools{state, prompter, host};
    QTemporaryDir outDir;

    // Disabled folder mod "hud" with info and patch; enabled package foo.vpk
    // with info and PNG thumbnail, no patch; folder mod with non-ASCII names.
    QList<KestrelModPtr> makeMods()
    {
        game.write("tf/custom_disabled/hud/resource/ui/a.res", "res-a");
        game.write("tf/custom_disabled/hud/materials/vgui/b.vmt", "vmt-b");
        // The patch uses CR LF endings, which must reach the archive byte for byte.
        game.write("tf/custom_info/hud.patch", "K=V\r\n");
        game.write("tf/custom/foo.vpk", QByteArray(5000, 'v'));
        game.write("tf/custom_info/foo.vpk.png", "png");
        game.write("tf/custom/Ünïcode mod/sound/naïve ✓.wav", "wav");
        // expectedEntries reads the .txt info files from custom_info, so this must run first.
        return {mod("hud", true, false), mod("foo.vpk", false, true), mod("Ünïcode mod", true, true)};
    }
    Files expectedEntries()
    {
        // Archive names are relative. Folder mods keep their inner paths under the mod name, and
        // info, patch and thumbnail files sit beside the mod as name.txt, name.patch and name.png.
        // The info texts are read from disk, not fixed, because the scan writes them.
        return {{"hud/resource/ui/a.res", "res-a"},
                {"hud/materials/vgui/b.vmt", "vmt-b"},
                {"hud.txt", game.read("tf/custom_info/hud.txt")},
                {"hud.patch", "K=V\r\n"},
                {"foo.vpk", QByteArray(5000, 'v')},
                {"foo.vpk.txt", game.read("tf/custom_info/foo.vpk.txt")},
                {"foo.vpk.png", "png"},
                {"Ünïcode mod/sound/naïve ✓.wav", "wav"},
                {"Ünïcode mod.txt", game.read("tf/custom_info/Ünïcode mod.txt")}};
    }
    // Queues answers in the order exportToZip consumes them: Ok to the confirmation, the save
    // path, then Yes with the readme path, or No. An empty readme means the readme question is
    // answered No.
    void answerExport(const QString &saveName, const QString &readme = {})
    {
        prompter.answers.push_back(Prompter::Ok);
        prompter.paths.push_back(saveName);
        prompter.answers.push_back(readme.isEmpty() ? Prompter::No : Prompter::Yes);
        if (!readme.isEmpty())
            prompter.paths.push_back(readme);
    }
};

} // namespace

TEST_F(Export, LayoutMessagesAndZipFormat)
{
    host.selection = makeMods();
    const QString readme = game.write("elsewhere/docs/notes.txt", "read me");
    // The chosen name has no extension; the archive is expected at pack.zip.
    answerExport(outDir.path() + "/pack", readme);

    tools.exportToZip(host.rows());

    const QString zipPath = outDir.path() + "/pack.zip";
    Files expected = expectedEntries();
    // The readme is stored under its file name alone, without the folders it came from.
    expected.insert("notes.txt", "read me");
    EXPECT_EQ(readZip(zipPath), expected);

    // Confirmation, save dialog, readme question, open dialog for the readme, success notice.
    ASSERT_EQ(prompter.shown.size(), 5u);
    EXPECT_EQ(prompter.shown[0].caption, "Export ZIP package");
    EXPECT_EQ(prompter.shown[0].text, "Do you want to export 3 mod(s)?");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(prompter.shown[1].kind, "save");
    EXPECT_EQ(prompter.shown[2].text, "Do you want to add readme file?");
    EXPECT_EQ(prompter.shown[2].buttons, Prompter::Yes | Prompter::No);
    EXPECT_EQ(prompter.shown[2].icon, Prompter::Icon::Question);
    EXPECT_EQ(prompter.shown[3].kind, "open");
    EXPECT_EQ(prompter.shown[4].caption, "Export successfully");
    EXPECT_EQ(prompter.shown[4].text, "Exported 3 mod(s).");
    EXPECT_EQ(prompter.shown[4].icon, Prompter::Icon::Information);
    // Exactly one rescan is requested after a successful export.
    EXPECT_EQ(host.scans, QList<bool>({true}));

    // Deflate, UTF-8 names flagged, no ZIP64 records.
    QFile f(zipPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QList<CentralEntry> entries = centralDirectory(bytes);
    ASSERT_EQ(entries.size(), expected.size());
    for (const CentralEntry &e : entries) {
        EXPECT_EQ(e.method, 8) << e.name.toStdString();
        EXPECT_FALSE(e.zip64Extra) << e.name.toStdString();
        // A name decodes the same as UTF-8 and Latin-1 only when all its bytes are ASCII. Any
        // other name must carry bit 11 (0x0800), the UTF-8 name flag.
        if (QString::fromUtf8(e.name) != QString::fromLatin1(e.name)) {
            EXPECT_TRUE(e.flags & 0x0800) << "UTF-8 flag missing on " << e.name.toStdString();
        }
    }
    // The readme is added after every mod entry.
    EXPECT_EQ(entries.back().name, "notes.txt");
    // The signatures must not occur anywhere in the file, not only outside entry data.
    EXPECT_FALSE(bytes.contains(QByteArray("PK\x06\x06", 4))) << "ZIP64 end record";
    EXPECT_FALSE(bytes.contains(QByteArray("PK\x06\x07", 4))) << "ZIP64 locator";

    // Info-ZIP's own check.
    const QString unzip = QStandardPaths::findExecutable("unzip");
    ASSERT_FALSE(unzip.isEmpty()) << "Debian package unzip is needed";
    QProcess p;
    p.start(unzip, {"-t", zipPath});
    // Waits up to 60 seconds. Exit code 0 from unzip -t means it found no error in any entry.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

TEST_F(Export, SplitPackageTakesItsNumberedFilesAndABrokenOneIsRefused)
{
    // Every name writeSplitVpk returns is expected in the archive with its bytes from
    // custom_disabled, plus the info file of Pak_dir.vpk.
    const QStringList written = writeSplitVpk(game.disabled(), "Pak", {{"materials/a.vtf", "A"}, {"sound/b.wav", "B"}});
    // Only a numbered part is written for Lost, so exporting Lost_dir.vpk below must throw and
    // create no archive.
    game.write("tf/custom/Lost_000.vpk", "lost");
    ScanModFolders(state);
    const QString zipPath = outDir.path() + "/split.zip";
    // Calls the export directly, without any prompts, with an empty last argument.
    exportModsToZip(state, {state.FModList.FindMod("Pak_dir.vpk")}, zipPath, {});
    Files expected;
    for (const QString &name : written)
        expected.insert(name, game.read("tf/custom_disabled/" + name));
    expected.insert("Pak_dir.vpk.txt", game.read("tf/custom_info/Pak_dir.vpk.txt"));
    EXPECT_EQ(readZip(zipPath), expected);

    const QString brokenZip = outDir.path() + "/broken.zip";
    EXPECT_THROW(exportModsToZip(state, {state.FModList.FindMod("Lost_dir.vpk")}, brokenZip, {}), KestrelError);
    EXPECT_FALSE(QFileInfo::exists(brokenZip));
}

TEST_F(Export, ArchiveInstallsAgainThroughTheZipPath)
{
    host.selection = makeMods();
    answerExport(outDir.path() + "/again.zip");
    tools.exportToZip(host.rows());

    QTemporaryDir staging;
    // The exported archive goes through the install extraction, and the staged files must equal
    // the export layout.
    ASSERT_EQ(extractArchive(outDir.path() + "/again.zip", staging.path()), ExtractOutcome::Done);
    EXPECT_EQ(filesBelow(staging.path()), expectedEntries());
}

TEST_F(Export, TargetNameRules)
{
    const struct {
        const char *chosen, *written;
    } cases[] = {
        {"pack", "pack.zip"}, {"pack.zip", "pack.zip"}, {"pack.7z", "pack.7z"}, {"my.dir/pack", "my.dir/pack.zip"}};
    for (const auto &c : cases) {
        EXPECT_EQ(zipTargetName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written));
    }
    host.selection = makeMods();
    answerExport(outDir.path() + "/pack.7z");
    tools.exportToZip(host.rows());
    EXPECT_EQ(readZip(outDir.path() + "/pack.7z"), expectedEntries());
    // No second extension is appended to a name that already has one.
    EXPECT_FALSE(QFile::exists(outDir.path() + "/pack.7z.zip"));
}

TEST_F(Export, ExistingArchiveIsReplacedAndNoReadmeStillExports)
{
    const QString target = outDir.path() + "/out.zip";
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file is not a ZIP, so the export must replace it, not add to it.
    old.write("old contents, not a zip");
    old.close();
    host.selection = makeMods();
    answerExport(target);

    tools.exportToZip(host.rows());

    EXPECT_EQ(readZip(target), expectedEntries());
    // Answering No to the readme question means no open dialog is shown.
    EXPECT_TRUE(prompter.textsOf("open").isEmpty());
    EXPECT_EQ(prompter.textsOf("ask").size(), 3);
}

TEST_F(Export, UnwritableTargetGivesAClearErrorAndNoSuccessMessage)
{
    // A regular file where a folder should be: cannot be created, even by root.
    const QString blocker = game.write("blocker", "file");
    host.selection = makeMods();
    // The path goes through a regular file, so its parent folder cannot be made.
    answerExport(blocker + "/out.zip");

    try {
        tools.exportToZip(host.rows());
        FAIL() << "no error";
    } catch (const KestrelError &e) {
        // The failure reaches the caller as a thrown KestrelError, not as a prompt.
        EXPECT_TRUE(e.message().startsWith("Cannot create the archive")) << e.message().toStdString();
    }
    for (const auto &s : prompter.shown)
        EXPECT_FALSE(s.text.startsWith("Exported")) << s.text.toStdString();
    // No rescan is requested after a failed export.
    EXPECT_TRUE(host.scans.isEmpty());
}

TEST_F(Export, FailedExportKeepsAnOlderArchiveAndLeavesNoPartialFile)
{
    const QString target = outDir.path() + "/keep.zip";
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier archive");
    old.close();
    game.write("tf/custom/good.vpk", "good");
    // A folder where the package file should be: it cannot be read as a file.
    QDir(game.custom()).mkpath("bad.vpk/inner");
    {
        // The writer's destructor runs at the end of this block, after the failed addFile.
        ZipWriter zip(target);
        zip.addFile(game.custom() + "good.vpk", "good.vpk");
        // Reading a folder as a file fails, so the writer throws with one entry already added.
        EXPECT_THROW(zip.addFile(game.custom() + "bad.vpk", "bad.vpk"), KestrelError);
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier archive");
    // Hidden files are listed too, so a temporary file of any name left beside keep.zip would show
    // here.
    EXPECT_EQ(QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"keep.zip"}));
}

// An archive that does not fit is told with the system's reason, and neither
// it nor a part of it is left; small enough to sit whole in a write buffer,
// it would otherwise be committed cut off.
TEST_F(Export, AFullDiskIsToldAndLeavesNoArchive)
{
    // A 1 MiB (1 << 20 bytes) scratch file system; the test is skipped where it cannot be mounted.
    SmallDisk disk(1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    ASSERT_TRUE(disk.fill(4096));
    // Random bytes from the fixed seed 7 do not compress, so deflate cannot make the archive much
    // smaller than the 10000-byte package. The seed keeps every run the same.
    QByteArray noise(10000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &byte : noise)
        byte = static_cast<char>(random.bounded(256));
    game.write("tf/custom/hitsound.vpk", noise);
    host.selection = {mod("hitsound.vpk", false, true)};
    answerExport(disk.path("hitsound.zip"));

    try {
        tools.exportToZip(host.rows());
        FAIL() << "the export was taken for done";
    } catch (const KestrelError &e) {
        // The message names the target with native separators and carries the system's reason
        // text.
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(disk.path("hitsound.zip"))))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("No space left on device")) << e.message().toStdString();
    }
    // Only the filler file remains on the small disk.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{SmallDisk::kFiller});
    for (const auto &s : prompter.shown)
        EXPECT_FALSE(s.text.startsWith("Exported")) << s.text.toStdString();
}

TEST_F(Export, CancelledSaveDialogWritesNothing)
{
    host.selection = makeMods();
    prompter.answers.push_back(Prompter::Ok); // no path queued: the dialog is cancelled
    tools.exportToZip(host.rows());
    // Only the confirmation and the save dialog were shown.
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(QDir(outDir.path()).isEmpty());
    EXPECT_TRUE(host.scans.isEmpty());

    // With nothing selected, no prompt is shown at all, so the count stays at 2.
    host.selection.clear();
    tools.exportToZip(host.rows());
    EXPECT_EQ(prompter.shown.size(), 2u);
}
