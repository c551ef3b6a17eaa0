#include "InstallTestSupport.h"

#include "core/HandlerGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <clocale>
#include <string>

namespace {

using Btn = Prompter::Button;

const QList<ArchiveEntry> kNested = {
    {"Wrapper/", {}, ArchiveEntry::Dir},
    {"Wrapper/ModA/materials/a.vtf", "texture"},
    {"Wrapper/ModB/models/b.mdl", "model"},
    {"Wrapper/x.vpk", "package"},
};

struct ExtractTest : InstallFixture {
    // Installs an archive answering OK to the question; returns whether the
    // handler ended normally (errors land in prompter.shown as "error").
    bool install(const QString &archive)
    {
        prompter.answers.push_back(Btn::Ok);
        return runGuarded(prompter, [&] { installer->InstallFile(archive); });
    }
    QString errorText() const
    {
        const QStringList errors = prompter.textsOf("error");
        return errors.isEmpty() ? QString() : errors.last();
    }
    // A fake 7-Zip: records its arguments one per line and exits with code.
    QString fakeSevenZip(int code)
    {
        const QString script = downloads.write("fake7z.sh",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + downloads.path("args.txt").toUtf8() + "\"\nexit "
                + QByteArray::number(code) + "\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        return script;
    }
    // Nothing of a refused archive is staged and the install manager stays closed.
    void expectNothingStaged()
    {
        EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
        EXPECT_FALSE(state.FInstalling);
        EXPECT_FALSE(installer->buttonsEnabled());
        EXPECT_FALSE(host.calls.contains("InstPage"));
    }
};

} // namespace

TEST_F(ExtractTest, BuiltInExtractionKeepsTheNestingAndOpensTheInstallManager)
{
    const QString zip = downloads.path("pack.zip");
    writeZip(zip, kNested);
    ASSERT_TRUE(install(zip));
    EXPECT_EQ(prompter.shown[0].caption, "Install ZIP package");
    EXPECT_EQ(entriesOf(stagingRoot() + "pack"), QStringList{"Wrapper"});
    EXPECT_EQ(treeOf(stagingRoot() + "pack/Wrapper"),
              (QStringList{"ModA", "ModA/materials", "ModA/materials/a.vtf", "ModB", "ModB/models",
                           "ModB/models/b.mdl", "x.vpk"}));
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/Wrapper/ModA/materials/a.vtf"), "texture");
    EXPECT_EQ(rowTitles(), QStringList{"Wrapper"});
    EXPECT_TRUE(state.FInstalling);
    EXPECT_TRUE(installer->buttonsEnabled());
    EXPECT_TRUE(installer->listEnabled());
    EXPECT_EQ(host.calls, QStringList{"InstPage"}); // no rescan of the main list
}

TEST_F(ExtractTest, BuiltInExtractionReportsProgressPerEntry)
{
    const QString zip = downloads.path("pack.zip");
    writeZip(zip, kNested);
    QList<qint64> done;
    QStringList names;
    qint64 total = 0;
    QObject::connect(installer.get(), &Installer::extractionProgress,
                     [&](qint64 d, qint64 t, const QString &entry) {
                         done << d;
                         names << entry;
                         total = t;
                     });
    ASSERT_TRUE(install(zip));
    EXPECT_TRUE(names.contains("Wrapper/ModA/materials/a.vtf"));
    EXPECT_EQ(total, QFileInfo(zip).size());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_GT(done.last(), 0);
    EXPECT_LE(done.last(), total);
}

TEST_F(ExtractTest, SevenZipExtractionFlattensTheSameArchive)
{
    useSevenZip();
    const QString zip = downloads.path("pack.zip");
    writeZip(zip, kNested);
    ASSERT_TRUE(install(zip)) << errorText().toStdString();
    EXPECT_EQ(prompter.shown[0].caption, "Install package");
    EXPECT_EQ(entriesOf(stagingRoot() + "pack"), (QStringList{"Wrapper", "Wrapper-ModA", "Wrapper-ModB", "x.vpk"}));
    EXPECT_EQ(rowTitles(), (QStringList{"Wrapper", "Wrapper-ModA", "Wrapper-ModB", "x.vpk"}));
    EXPECT_EQ(row("Wrapper-ModA")->Category, "Texture");
    EXPECT_EQ(row("Wrapper-ModB")->Category, "Skin");
    EXPECT_EQ(row("x.vpk")->Category, "Unknown");
    EXPECT_TRUE(state.FInstalling);
    EXPECT_EQ(host.calls, QStringList{"InstPage"});

    // A real 7z archive takes the same path.
    QDir(stagingRoot()).removeRecursively();
    const QString src = downloads.mkdir("src7");
    downloads.write("src7/Outer/HudMod/resource/ui/hud.res", "hud");
    const QString archive7z = downloads.path("hud.7z");
    packWithSevenZip(src, archive7z);
    ASSERT_TRUE(install(archive7z));
    EXPECT_EQ(entriesOf(stagingRoot() + "hud"), (QStringList{"Outer", "Outer-HudMod"}));
    EXPECT_EQ(row("Outer-HudMod")->Category, "HUD");
}

TEST_F(ExtractTest, SevenZipGetsTheWrittenCommandLine)
{
    sevenZip = fakeSevenZip(0);
    const QString archive = downloads.write(QString::fromUtf8("My pack ü.7z"), "not read by the fake");
    ASSERT_TRUE(install(archive));
    const QString args = QString::fromUtf8(downloads.read("args.txt"));
    EXPECT_EQ(args, "x\n-y\n-o" + QDir::toNativeSeparators(stagingRoot() + QString::fromUtf8("My pack ü/")) + "\n"
                        + QDir::toNativeSeparators(archive) + "\n");
    // The fake unpacked nothing: the install manager opens on an empty list.
    EXPECT_TRUE(state.FInstalling);
    EXPECT_EQ(installer->rows().Count(), 0);

    // A double quote in a Linux file name stays part of the argument.
    const QString quoted = downloads.write(QString::fromUtf8("say \"hi\".7z"), "not read by the fake");
    ASSERT_TRUE(install(quoted));
    EXPECT_EQ(QString::fromUtf8(downloads.read("args.txt")).split('\n').value(3), quoted);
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
        QDir(stagingRoot()).removeRecursively();
        const std::string previous = setlocale(LC_ALL, nullptr);
        if (mode == std::string("builtin-C-locale"))
            setlocale(LC_ALL, "C");
        const bool ok = install(zip);
        setlocale(LC_ALL, previous.c_str());
        ASSERT_TRUE(ok) << mode << ": " << errorText().toStdString();
        const QString folder = stagingRoot() + QString::fromUtf8("Пакет ü 1/");
        EXPECT_TRUE(QFile::exists(folder + QString::fromUtf8("Мод с пробелом/materials/ä ö.vtf"))) << mode;
        EXPECT_EQ(rowTitles(), (QStringList{QString::fromUtf8("Ünïcödé.vpk"), QString::fromUtf8("Мод с пробелом")}));
    }
}

TEST_F(ExtractTest, EntriesLeavingTheStagingFolderRefuseTheArchive)
{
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
            QFile::remove(zip);
            writeZip(zip, c.entries);
            EXPECT_FALSE(install(zip)) << c.label << " 7-Zip " << with7z;
            const QString error = errorText();
            EXPECT_TRUE(error.contains(QDir::toNativeSeparators(zip))) << c.label << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << c.label << ": " << error.toStdString();
            expectNothingStaged();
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

    QByteArray random(300000, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (auto &b : random)
        b = static_cast<char>(gen.bounded(256));
    const QString good = downloads.path("good.zip");
    writeZip(good, {{"Big/materials/noise.vtf", random}, {"Big/materials/more.vtf", random}});
    QByteArray bytes = downloads.read("good.zip");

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
            EXPECT_FALSE(QFileInfo::exists(installer->stagingFolderFor(bad))) << bad.toStdString();
            EXPECT_EQ(entriesOf(stagingRoot()), QStringList{"first"}) << bad.toStdString();
            EXPECT_EQ(game.read("tf/custom_info/unzip/first/Keep/cfg/k.cfg"), "keep");
            EXPECT_TRUE(state.FInstalling);
            EXPECT_EQ(rowTitles(), QStringList{"Keep"}); // the list is untouched
        }
    }
}

TEST_F(ExtractTest, RestagingTheSameNameOverwritesAndAFailureKeepsWhatWasThere)
{
    const QString zip = downloads.path("pack.zip");
    writeZip(zip, {{"M/cfg/a.cfg", "one"}});
    ASSERT_TRUE(install(zip));
    QFile::setPermissions(stagingRoot() + "pack/M/cfg/a.cfg", QFile::ReadOwner);
    writeZip(zip, {{"M/cfg/a.cfg", "two"}, {"M/cfg/b.cfg", "new"}});
    ASSERT_TRUE(install(zip));
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/cfg/a.cfg"), "two");

    // The same name again, but refused half-way: what this attempt added goes,
    // what was staged before stays.
    writeZip(zip, {{"M/cfg/c.cfg", "added"}, {"N/x.txt", "added"}, {"../bad", "x"}});
    EXPECT_FALSE(install(zip));
    EXPECT_EQ(treeOf(stagingRoot() + "pack"), (QStringList{"M", "M/cfg", "M/cfg/a.cfg", "M/cfg/b.cfg"}));
}

TEST_F(ExtractTest, TwoArchivesStagedOneAfterAnotherListOnlyTheNewest)
{
    writeZip(downloads.path("one.zip"), {{"First/cfg/a.cfg", "1"}});
    writeZip(downloads.path("two.zip"), {{"Second/sound/b.wav", "2"}});
    ASSERT_TRUE(install(downloads.path("one.zip")));
    ASSERT_TRUE(install(downloads.path("two.zip")));
    EXPECT_EQ(entriesOf(stagingRoot()), (QStringList{"one", "two"}));
    EXPECT_EQ(rowTitles(), QStringList{"Second"});
    EXPECT_EQ(state.FInstallList.Count(), 1);

    prompter.answers = {Btn::Ok};
    installer->CancelButClick();
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    EXPECT_FALSE(state.FInstalling);
}

TEST_F(ExtractTest, ZeroByteFilesAtTheTopAreNoCandidates)
{
    writeZip(downloads.path("z.zip"), {{"empty.dat", ""}, {"readme.md", ""}, {"pkg.vpk", "p"},
                                       {"EmptyFolder/", {}, ArchiveEntry::Dir}});
    ASSERT_TRUE(install(downloads.path("z.zip")));
    EXPECT_EQ(rowTitles(), (QStringList{"EmptyFolder", "pkg.vpk"}));
    EXPECT_TRUE(row("EmptyFolder")->IsFolder);
    EXPECT_FALSE(row("pkg.vpk")->IsFolder);
}
