/*
 * Exercises archive extraction end to end through install(), with both the built-in extractor and
 * a 7-Zip program, checking which candidate rows the install manager lists, what lands below the
 * staging root and what a refusal leaves behind. Archives are made from ArchiveEntry lists with
 * writeZip or packed from a folder tree with packWithSevenZip; several tests replace sevenZip with
 * shell scripts to observe the exact arguments, input, exit code and cancel handling. Tests that
 * install more than once clear the staging root, prompter.shown or host.calls between runs, since
 * the fixture keeps them.
 */
#include "InstallTestSupport.h"

#include "core/FileOps.h"
#include "core/HandlerGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <clocale>
#include <csignal>
#include <string>

using namespace core;
using namespace catalogue;
using namespace install;

namespace {

using Btn = Prompter::Button;

// A wrapper folder, given as an explicit directory entry, holding two mod folders and a package.
const QList<ArchiveEntry> kNested = {
    {"Wrapper/", {}, ArchiveEntry::Dir},
    {"Wrapper/ModA/materials/a.vtf", "texture"},
    {"Wrapper/ModB/models/b.mdl", "model"},
    {"Wrapper/x.vpk", "package"},
};

// Adds to InstallFixture a fake 7-Zip factory and the checks every refused archive must pass.
struct ExtractTest : InstallFixture {
    // A fake 7-Zip: records its arguments one per line and exits with code.
    QString fakeSevenZip(int code)
    {
        // The script prints each argument on its own line into args.txt, so a test can compare the
        // exact argument list, then exits with the given code.
        const QString script =
            downloads.write("fake7z.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + downloads.path("args.txt").toUtf8() +
                                             "\"\nexit " + QByteArray::number(code) + "\n");
        // Without the owner execute bit the script could not be started as a program.
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        return script;
    }
    // Nothing of a refused archive is staged and the install manager stays closed.
    void expectNothingStaged()
    {
        EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
        EXPECT_FALSE(state.FInstalling);
        // Beyond the shared checks, the install manager's buttons must stay disabled.
        EXPECT_FALSE(installer->buttonsEnabled());
        EXPECT_FALSE(host.calls.contains("InstPage"));
    }
};

} // namespace

namespace {

// The archive layouts players meet, and the candidates each must give.
struct Layout {
    const char *label;
    QList<ArchiveEntry> entries;
    QStringList rows;    // row titles, sorted
    // wholeFolder is compared file by file with the entries that start with prefix, prefix cut
    // off; an empty wholeFolder skips that check.
    QString wholeFolder; // a staged folder that must hold exactly the archive's tree below prefix
    QString prefix;
};

// A HUD repository as downloaded: a -master wrapper, extra folders such as .github and #users, and
// files that #base-include others; the whole wrapper must stage as one HUD mod.
const QList<ArchiveEntry> kHud = {
    {"cool-hud-master/info.vdf", "\"coolhud\" { \"ui_version\" \"3\" }"},
    {"cool-hud-master/.github/workflows/build.yml", "on: push"},
    {"cool-hud-master/#base/hudanimations.txt", "#base"},
    {"cool-hud-master/#users/readme.md", "users"},
    {"cool-hud-master/#customization/crosshairs.res", "#base \"../_coolhud/x.res\""},
    {"cool-hud-master/_coolhud/resource/ui/x.res", "x"},
    {"cool-hud-master/resource/clientscheme.res", "#base \"../_coolhud/resource/ui/x.res\""},
    {"cool-hud-master/resource/ui/hudplayerhealth.res", "health"},
    {"cool-hud-master/scripts/hudlayout.res", "layout"},
    {"cool-hud-master/materials/vgui/replay/thumbnails/bg.vtf", "vtf"},
};

const Layout kLayouts[] = {
    {"HUD under a -master wrapper", kHud, {"cool-hud-master"}, "cool-hud-master", "cool-hud-master/"},
    {"map mod in a wrapper",
     {{"Download/MapMod/maps/cp_x.bsp", "bsp"}, {"Download/MapMod/materials/m.vtf", "m"}},
     {"Download-MapMod"},
     "Download-MapMod",
     "Download/MapMod/"},
    {"sound pack at the top",
     {{"sound/ui/hitsound.wav", "hit"}, {"sound/ui/killsound.wav", "kill"}},
     {"layout"},
     "layout",
     ""},
    {"wrapper holding two mods",
     {{"Wrapper/ModA/materials/a.vtf", "a"}, {"Wrapper/ModB/models/b.mdl", "b"}},
     {"Wrapper-ModA", "Wrapper-ModB"},
     "Wrapper-ModA",
     "Wrapper/ModA/"},
    {"wrapper holding a package",
     {{"Pack/x.vpk", "package"}, {"Pack/x.vpk.txt", "Title=Package X"}},
     {"Package X"},
     {},
     {}},
};

} // namespace

TEST_F(ExtractTest, BothPathsStageEveryLayoutAsWholeMods)
{
    for (const Layout &layout : kLayouts) {
        const QString tree = downloads.path(QStringLiteral("tree-%1").arg(layout.label));
        writeTree(tree, layout.entries);
        writeZip(downloads.path("layout.zip"), layout.entries);
        QFile::remove(downloads.path("layout.7z"));
        packWithSevenZip(tree, downloads.path("layout.7z"));
        QStringList archived;
        // An empty prefix takes every entry, as for the sound pack; only the package layout's null
        // prefix takes none.
        for (const ArchiveEntry &e : layout.entries)
            if (!layout.prefix.isNull() && e.name.startsWith(layout.prefix))
                archived << e.name.mid(layout.prefix.size());

        for (const char *path : {"built-in", "7-Zip"}) {
            // An empty sevenZip means the built-in extractor.
            sevenZip = path == std::string("7-Zip") ? sevenZipProgram() : QString();
            for (const char *file : {"layout.zip", "layout.7z"}) {
                const std::string label = std::string(layout.label) + ", " + path + ", " + file;
                // Each run starts with no staging root, so the archive stages as layout and not as
                // layout (2).
                RemoveFolderTree(stagingRoot());
                prompter.shown.clear();
                ASSERT_TRUE(install(downloads.path(file))) << label << ": " << errorText().toStdString();
                EXPECT_EQ(rowTitles(), layout.rows) << label;
                // A successful install ends by switching to the install page.
                EXPECT_EQ(host.calls.last(), "InstPage");
                // Mods are classified as a whole.
                if (const KestrelModPtr mod = row("Wrapper-ModA")) {
                    EXPECT_EQ(mod->Category, "Texture") << label;
                }
                if (const KestrelModPtr mod = row("cool-hud-master")) {
                    EXPECT_EQ(mod->Category, "HUD") << label;
                }
                if (layout.wholeFolder.isEmpty())
                    continue;
                // Every file and folder of the mod arrived, nothing else.
                const QStringList staged = treeOf(stagingRoot() + "layout/" + layout.wholeFolder);
                QStringList stagedFiles;
                // archived holds file entries only, so folders in the staged tree are left out
                // before comparing.
                for (const QString &entry : staged)
                    if (QFileInfo(stagingRoot() + "layout/" + layout.wholeFolder + u'/' + entry).isFile())
                        stagedFiles << entry;
                // Sorted so both lists are compared in the same order.
                archived.sort();
                EXPECT_EQ(stagedFiles, archived) << label;
            }
        }
    }
}

TEST_F(ExtractTest, ArchivesWithNothingToInstallSayHowAndStageNothing)
{
    // Only a text file and a config at the top: no candidate to offer.
    writeZip(downloads.path("notes.zip"), {{"notes.txt", "n"}, {"config.cfg", "c"}});
    for (bool with7z : {false, true}) {
        sevenZip = with7z ? sevenZipProgram() : QString();
        prompter.shown.clear();
        EXPECT_FALSE(install(downloads.path("notes.zip")));
        EXPECT_TRUE(errorText().contains("no mod")) << errorText().toStdString();
        expectNothingStaged();
    }
}

TEST_F(ExtractTest, BuiltInExtractionReportsProgressPerEntry)
{
    const QString zip = downloads.path("pack.zip");
    writeZip(zip, kNested);
    QList<qint64> done;
    QStringList names;
    qint64 total = 0;
    // The hook sees every progress report; returning false lets the job run on, so here it only
    // records the reports.
    host.runner.cancelWhen = [&](const core::SharedJobControl::Snapshot &report) {
        done << report.done;
        names << report.text;
        total = report.total;
        return false;
    };
    ASSERT_TRUE(install(zip));
    EXPECT_TRUE(names.contains("Wrapper/ModA/materials/a.vtf"));
    // The built-in path counts progress in bytes of the archive file, so total is the zip's size
    // and the last done lies above zero and within it.
    EXPECT_EQ(total, QFileInfo(zip).size());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_GT(done.last(), 0);
    EXPECT_LE(done.last(), total);
}

TEST_F(ExtractTest, CancellingStopsTheExtractionAndStagesNothing)
{
    // Seeded random data keeps the twenty entries from compressing, so extraction takes many
    // steps.
    QByteArray noise(200000, Qt::Uninitialized);
    QRandomGenerator gen(3);
    for (auto &b : noise)
        b = static_cast<char>(gen.bounded(256));
    QList<ArchiveEntry> many;
    for (int i = 0; i < 20; ++i)
        many << ArchiveEntry{QStringLiteral("Big/materials/f%1.vtf").arg(i), noise};
    writeZip(downloads.path("big.zip"), many);
    // 7-Zip is stopped as soon as it reports progress; the built-in path
    // after its first entry.
    const QString pidFile = downloads.path("slow7z.pid");
    // The fake writes its pid, prints one progress line, then execs a 30-second sleep; exec keeps
    // the pid, so the recorded pid is the process that cancelling must stop.
    const QString slow7z = downloads.write("slow7z.sh", "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() +
                                                            "'\nprintf '  5%% 1 - a\\r'\nexec sleep 30\n");
    QFile::setPermissions(slow7z, QFile::permissions(slow7z) | QFile::ExeOwner);
    // Every report asks to cancel, so each run stops at its first report.
    host.runner.cancelWhen = [](const core::SharedJobControl::Snapshot &) { return true; };
    for (const QString &program : {QString(), slow7z}) {
        sevenZip = program;
        prompter.shown.clear();
        EXPECT_TRUE(install(downloads.path("big.zip"))) << "a cancel is no error";
        EXPECT_EQ(prompter.shown.size(), 1u) << "only the question";
        expectNothingStaged();
        if (!program.isEmpty()) {
            const pid_t pid = downloads.read("slow7z.pid").trimmed().toInt();
            ASSERT_GT(pid, 0);
            // Signal 0 only tests whether the process exists; a failure means the sleep was ended.
            EXPECT_NE(::kill(pid, 0), 0) << "7-Zip still runs";
        }
    }
}

TEST_F(ExtractTest, SevenZipGetsNoInputNoWildcardsAndNoSwitchFromTheName)
{
    // A fake 7-Zip: records its arguments, then reads its input, which must
    // end at once (an input left open would make a real 7-Zip wait for ever
    // when it asks for a password), then unpacks one mod.
    const QString script =
        downloads.write("fake7z.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + downloads.path("args.txt").toUtf8() +
                                         "\"\n"
                                         "if read -t 20 line; then echo input > \"" +
                                         downloads.path("stdin.txt").toUtf8() +
                                         "\"; "
                                         "else echo eof > \"" +
                                         downloads.path("stdin.txt").toUtf8() +
                                         "\"; fi\n"
                                         "for a in \"$@\"; do case \"$a\" in -o*) mkdir -p \"${a#-o}/M/cfg\"; echo x > "
                                         "\"${a#-o}/M/cfg/a.cfg\";; esac; done\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    sevenZip = script;
    // A name that starts with a dash and holds a space, a star and a non-ASCII letter.
    const QString archive = downloads.path(QString::fromUtf8("-rf *ü.7z"));
    downloads.write("seedtree/seed.txt", "s");
    packWithSevenZip(downloads.path("seedtree"), downloads.path("seed.7z")); // a real 7z: its kind is known
    ASSERT_TRUE(QFile::rename(downloads.path("seed.7z"), archive));
    ASSERT_TRUE(install(archive)) << errorText().toStdString();
    // The staged folder drops the leading dash and turns the star into an underscore, giving rf
    // _ü.
    const QString folder = stagingRoot() + QString::fromUtf8("rf _ü");
    // The archive comes last, after --, so its name cannot be read as a switch, the output folder
    // is joined to -o, and -spd keeps 7-Zip from matching wildcards in names.
    EXPECT_EQ(QString::fromUtf8(downloads.read("args.txt")).split('\n', Qt::SkipEmptyParts),
              (QStringList{"x", "-y", "-bso0", "-bsp1", "-spd", "-p", "-o" + QDir::toNativeSeparators(folder), "--",
                           QDir::toNativeSeparators(archive)}));
    // eof means the script's read found its input already closed instead of waiting.
    EXPECT_EQ(downloads.read("stdin.txt"), "eof\n");
    EXPECT_EQ(rowTitles(), QStringList{"M"});
}

TEST_F(ExtractTest, SevenZipFailuresAreReportedAndStageNothing)
{
    // A 7-Zip that reports an error, and one that cannot be started.
    for (const QString &program : {fakeSevenZip(2), downloads.path("no-such-7zz")}) {
        prompter.shown.clear();
        sevenZip = program;
        const QString archive = downloads.write("pack.zip", "x");
        EXPECT_FALSE(install(archive)) << program.toStdString();
        EXPECT_TRUE(errorText().contains(QDir::toNativeSeparators(archive))) << errorText().toStdString();
        expectNothingStaged();
    }
}

TEST_F(ExtractTest, NonAsciiAndSpacedNamesSurviveBothPaths)
{
    const QList<ArchiveEntry> entries = {
        {QString::fromUtf8("Мод с пробелом/materials/ä ö.vtf"), "x"},
        {QString::fromUtf8("Ünïcödé.vpk"), "v"},
    };
    const QString zip = downloads.path(QString::fromUtf8("Пакет ü 1.zip"));
    writeZip(zip, entries);
    // The built-in path also in the plain "C" locale, where libarchive alone
    // would lose every non-ASCII name.
    for (const char *mode : {"builtin-C-locale", "builtin", "7-Zip"}) {
        const bool with7z = mode == std::string("7-Zip");
        if (with7z)
            useSevenZip();
        // Each mode starts without a staging folder, so the archive always stages under the same
        // name.
        QDir(stagingRoot()).removeRecursively();
        // The locale name is copied into a std::string, because the text setlocale returns may
        // change on the next call; it is restored before any assertion can end the test.
        const std::string previous = setlocale(LC_ALL, nullptr);
        if (mode == std::string("builtin-C-locale"))
            setlocale(LC_ALL, "C");
        const bool ok = install(zip);
        setlocale(LC_ALL, previous.c_str());
        ASSERT_TRUE(ok) << mode << ": " << errorText().toStdString();
        const QString folder = stagingRoot() + QString::fromUtf8("Пакет ü 1/");
        EXPECT_TRUE(QFile::exists(folder + QString::fromUtf8("Мод с пробелом/materials/ä ö.vtf"))) << mode;
        // Both names come back whole in the row titles, the package listed first in sorted order.
        EXPECT_EQ(rowTitles(), (QStringList{QString::fromUtf8("Ünïcödé.vpk"), QString::fromUtf8("Мод с пробелом")}));
    }
}

TEST_F(ExtractTest, EntriesLeavingTheStagingFolderRefuseTheArchive)
{
    // Each case names the entry the error must quote: a leading .., a .. reached after a folder,
    // an absolute path, a link to /tmp followed by a file written through it, and a link that
    // climbs out.
    const struct {
        const char *label;
        QList<ArchiveEntry> entries;
        const char *named;
    } cases[] = {
        {"dotdot", {{"ok/a.txt", "ok"}, {"../escape.txt", "bad"}}, "../escape.txt"},
        {"deep dotdot", {{"ok/../../escape.txt", "bad"}}, "ok/../../escape.txt"},
        {"absolute", {{"ok/a.txt", "ok"}, {"/tmp/kestrel-abs-escape.txt", "bad"}}, "/tmp/kestrel-abs-escape.txt"},
        {"link outside", {{"lnk", {}, ArchiveEntry::Symlink, "/tmp"}, {"lnk/kestrel-through.txt", "bad"}}, "lnk"},
        {"relative link", {{"up", {}, ArchiveEntry::Symlink, "../../.."}}, "up"},
    };
    for (bool with7z : {false, true}) {
        sevenZip = with7z ? sevenZipProgram() : QString();
        for (const auto &c : cases) {
            prompter.shown.clear();
            host.calls.clear();
            const QString zip = downloads.path(QStringLiteral("evil.zip"));
            // Removed first so each case's ZIP holds only its own entries.
            QFile::remove(zip);
            writeZip(zip, c.entries);
            EXPECT_FALSE(install(zip)) << c.label << " 7-Zip " << with7z;
            const QString error = errorText();
            EXPECT_TRUE(error.contains(QDir::toNativeSeparators(zip))) << c.label << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << c.label << ": " << error.toStdString();
            expectNothingStaged();
            // Not even an empty unzip folder may remain.
            EXPECT_EQ(entriesOf(game.info()), QStringList{}) << c.label;
            EXPECT_FALSE(QFile::exists(game.path("tf/escape.txt")));
            EXPECT_FALSE(QFile::exists(game.path("tf/custom_info/escape.txt")));
            EXPECT_FALSE(QFile::exists("/tmp/kestrel-abs-escape.txt"));
            EXPECT_FALSE(QFile::exists("/tmp/kestrel-through.txt"));
        }
    }
}

TEST_F(ExtractTest, DamagedArchivesGiveAClearErrorAndLeaveEarlierStagingAlone)
{
    // An earlier archive waits in the install manager.
    const QString first = downloads.path("first.zip");
    writeZip(first, {{"Keep/cfg/k.cfg", "keep"}});
    ASSERT_TRUE(install(first));
    ASSERT_TRUE(state.FInstalling);

    // Seeded random data makes both entries large, so the damage falls inside compressed data
    // rather than in the headers.
    QByteArray random(300000, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (auto &b : random)
        b = static_cast<char>(gen.bounded(256));
    const QString good = downloads.path("good.zip");
    writeZip(good, {{"Big/materials/noise.vtf", random}, {"Big/materials/more.vtf", random}});
    QByteArray bytes = downloads.read("good.zip");

    // Four broken inputs: the second half cut off, 100 bytes in the middle altered, plain text,
    // and an empty file.
    const QString truncated = downloads.write("truncated.zip", bytes.left(bytes.size() / 2));
    QByteArray flipped = bytes;
    for (int i = 1000; i < 1100; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    const QString corrupt = downloads.write("corrupt.zip", flipped);
    const QString text = downloads.write("notes.zip", "This is a text file, not an archive.\n");
    const QString empty = downloads.write("empty.zip", "");

    for (bool with7z : {false, true}) {
        sevenZip = with7z ? sevenZipProgram() : QString();
        for (const QString &bad : {truncated, corrupt, text, empty}) {
            prompter.shown.clear();
            host.calls.clear();
            EXPECT_FALSE(install(bad)) << bad.toStdString() << " 7-Zip " << with7z;
            EXPECT_TRUE(errorText().contains(QDir::toNativeSeparators(bad))) << errorText().toStdString();
            // The folder this archive would have staged into must not exist, while the earlier
            // first folder stays untouched.
            EXPECT_FALSE(QFileInfo::exists(installer->stagingFolderFor(bad))) << bad.toStdString();
            EXPECT_EQ(entriesOf(stagingRoot()), QStringList{"first"}) << bad.toStdString();
            EXPECT_EQ(game.read("tf/custom_info/unzip/first/Keep/cfg/k.cfg"), "keep");
            EXPECT_TRUE(state.FInstalling);
            EXPECT_EQ(rowTitles(), QStringList{"Keep"}); // the list is untouched
        }
    }
}

TEST_F(ExtractTest, RestagingTheSameNameGetsAFolderOfItsOwnAndAFailureKeepsWhatWasThere)
{
    const QString zip = downloads.path("pack.zip");
    writeZip(zip, {{"M/cfg/a.cfg", "one"}});
    ASSERT_TRUE(install(zip));
    writeZip(zip, {{"M/cfg/a.cfg", "two"}, {"M/cfg/b.cfg", "new"}});
    ASSERT_TRUE(install(zip));
    // The second install of pack.zip stages beside the first as pack (2) instead of overwriting
    // it, and the row points to the newer folder.
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/cfg/a.cfg"), "one");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack (2)/M/cfg/a.cfg"), "two");
    EXPECT_EQ(row("M")->SourceFolder, stagingRoot() + "pack (2)/");

    // The same name again, but refused half-way: only what this attempt
    // added goes.
    writeZip(zip, {{"M/cfg/c.cfg", "added"}, {"N/x.txt", "added"}, {"../bad", "x"}});
    EXPECT_FALSE(install(zip));
    EXPECT_EQ(entriesOf(stagingRoot()), (QStringList{"pack", "pack (2)"}));
    EXPECT_EQ(treeOf(stagingRoot() + "pack (2)"), (QStringList{"M", "M/cfg", "M/cfg/a.cfg", "M/cfg/b.cfg"}));
}

TEST_F(ExtractTest, TwoArchivesStagedOneAfterAnotherListOnlyTheNewest)
{
    writeZip(downloads.path("one.zip"), {{"First/cfg/a.cfg", "1"}});
    writeZip(downloads.path("two.zip"), {{"Second/sound/b.wav", "2"}});
    ASSERT_TRUE(install(downloads.path("one.zip")));
    ASSERT_TRUE(install(downloads.path("two.zip")));
    // Both staging folders remain, but the list shows only the newer archive's candidates.
    EXPECT_EQ(entriesOf(stagingRoot()), (QStringList{"one", "two"}));
    EXPECT_EQ(rowTitles(), QStringList{"Second"});

    // Finishing with Ok removes every staged folder and leaves install mode.
    prompter.answers = {Btn::Ok};
    installer->finishInstalling();
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    EXPECT_FALSE(state.FInstalling);
}

TEST_F(ExtractTest, ZeroByteFilesAtTheTopAreNoCandidates)
{
    writeZip(downloads.path("z.zip"),
             {{"empty.dat", ""}, {"readme.md", ""}, {"pkg.vpk", "p"}, {"EmptyFolder/", {}, ArchiveEntry::Dir}});
    // Empty files at the top are no candidates and the empty folder is dropped, so only the
    // package remains, listed as a file.
    ASSERT_TRUE(install(downloads.path("z.zip")));
    // The empty folder is an empty wrapper: it goes.
    EXPECT_EQ(rowTitles(), (QStringList{"pkg.vpk"}));
    EXPECT_FALSE(row("pkg.vpk")->IsFolder);
}
