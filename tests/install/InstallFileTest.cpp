/*
 * Tests installing one file at a time through InstallFile and pickAndInstall. The cases cover
 * packages copied into tf/custom, split packages copied whole, maps placed under tf/download/maps
 * and archives unpacked to staging and listed as rows. Each test writes sources into downloads and
 * queues prompter answers in the order the boxes appear. It then checks the boxes shown, the files
 * in the game tree and the host's calls, "scan" or "scan(off)". Cases cover replace questions,
 * cancelling, failed copies on a full or read-only disk, 7-Zip lookups, tar detection and
 * lower-casing of installed names.
 */
#include "InstallTestSupport.h"

#include "core/FileOps.h"
#include "core/HandlerGuard.h"

#include "FakeHome.h"
#include "SmallDisk.h"
#include "SplitVpk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace core;

namespace {

using Btn = Prompter::Button;

struct InstallFileTest : InstallFixture {};

} // namespace

TEST_F(InstallFileTest, VpkIsCopiedIntoCustom)
{
    const QString src = downloads.write("a.vpk", "new package");
    // One Ok confirms the install question and the other closes the success box.
    prompter.answers = {Btn::Ok, Btn::Ok};
    installer->InstallFile(src);
    EXPECT_EQ(game.read("tf/custom/a.vpk"), "new package");
    EXPECT_EQ(shownBoxes(), (QStringList{"ask:Install VPK file|Do you want to install a.vpk?",
                                         "ask:Installation|Installed successfully"}));
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Ok | Prompter::Cancel);
    EXPECT_EQ(prompter.shown[1].icon, Prompter::Icon::Warning);
    EXPECT_EQ(host.calls, QStringList{"scan"});
    EXPECT_TRUE(QFile::exists(src)); // a copy, not a move
    // A plain package stages nothing, so FInstalling stays off.
    EXPECT_FALSE(state.FInstalling);
}

TEST_F(InstallFileTest, AnInstalledVpkIsReplacedOnlyOnYesAndKeepsItsState)
{
    // The same question text is expected whether the installed copy is enabled or disabled.
    const QString replaceText =
        "ask:Replace mod?|A mod named \"a.vpk\" is already installed. Do you want to replace it "
        "with the new version?";
    const struct {
        const char *installedAt;
        Btn answer;
        const char *expectEnabled, *expectDisabled;
    } cases[] = {
        {"tf/custom/a.vpk", Btn::Yes, "new", nullptr},
        {"tf/custom/a.vpk", Btn::No, "old", nullptr},
        {"tf/custom_disabled/a.vpk", Btn::Yes, nullptr, "new"},
        {"tf/custom_disabled/a.vpk", Btn::No, nullptr, "old"},
    };
    const QString src = downloads.write("a.vpk", "new");
    for (const auto &c : cases) {
        // Both locations are cleared each pass so that only the case's installedAt holds the old
        // copy.
        QFile::remove(game.custom() + "a.vpk");
        QFile::remove(game.disabled() + "a.vpk");
        game.write(c.installedAt, "old");
        prompter.shown.clear();
        // The third Ok is reached only after Yes, because a No ends the install without a success
        // box. That is why 2 boxes are expected on No and 3 on Yes.
        prompter.answers = {Btn::Ok, c.answer, Btn::Ok};
        installer->InstallFile(src);
        const QString where = QString::fromLatin1(c.installedAt);
        ASSERT_GE(prompter.shown.size(), 2u) << c.installedAt;
        EXPECT_EQ(shownBoxes().at(1), replaceText) << c.installedAt;
        EXPECT_EQ(game.exists("tf/custom/a.vpk") ? game.read("tf/custom/a.vpk") : QByteArray(),
                  QByteArray(c.expectEnabled ? c.expectEnabled : ""))
            << c.installedAt;
        EXPECT_EQ(game.exists("tf/custom_disabled/a.vpk") ? game.read("tf/custom_disabled/a.vpk") : QByteArray(),
                  QByteArray(c.expectDisabled ? c.expectDisabled : ""))
            << c.installedAt;
        EXPECT_EQ(prompter.shown.size(), c.answer == Btn::Yes ? 3u : 2u) << c.installedAt;
        // Whatever path the replacement takes, no entry whose name contains "kestrel" may remain
        // in tf/custom.
        EXPECT_EQ(entriesOf(game.custom()).filter("kestrel").size(), 0) << "no temporary file stays";
    }
}

TEST_F(InstallFileTest, SplitPackageIsCopiedWholeAndAnUpdateDropsNumberedFilesItNoLongerHas)
{
    const QMap<QString, QByteArray> files = {{"materials/a.vtf", "new-a"}, {"sound/b.wav", "new-b"}};
    const QStringList written = writeSplitVpk(downloads.root(), "Pak", files);
    // Choosing a numbered file installs the package it belongs to.
    prompter.answers = {Btn::Ok, Btn::Ok};
    // Choosing a numbered part installs its whole package: the question names Pak_dir.vpk, and
    // every written file is compared byte for byte.
    installer->InstallFile(downloads.path("Pak_001.vpk"));
    EXPECT_EQ(lastShown(), "Installation|Installed successfully");
    EXPECT_EQ(prompter.shown[0].text, "Do you want to install Pak_dir.vpk?");
    for (const QString &name : written)
        EXPECT_EQ(game.read("tf/custom/" + name), downloads.read(name)) << name.toStdString();
    EXPECT_TRUE(downloads.exists("Pak_dir.vpk")); // a copy, not a move

    // The installed version lies disabled and has one numbered file more.
    for (const QString &name : QDir(game.custom()).entryList(QDir::Files))
        QFile::rename(game.custom() + name, game.disabled() + name);
    // The installed version now lies disabled and holds an extra numbered file. The rewritten
    // source has only one entry and Pak_001.vpk is removed from downloads, so the update carries
    // fewer parts.
    game.write("tf/custom_disabled/Pak_002.vpk", "old third");
    QFile::remove(downloads.path("Pak_001.vpk"));
    writeSplitVpk(downloads.root(), "Pak", {{"materials/a.vtf", "newer"}});
    prompter.shown.clear();
    prompter.answers = {Btn::Ok, Btn::Yes, Btn::Ok};
    installer->InstallFile(downloads.path("Pak_dir.vpk"));
    EXPECT_EQ(prompter.shown[1].caption, "Replace mod?");
    EXPECT_EQ(lastShown(), "Installation|Installed successfully");
    // Replacing keeps the disabled state and drops the numbered files the new version lacks. Only
    // Pak_000.vpk and Pak_dir.vpk remain, and nothing appears in tf/custom.
    EXPECT_EQ(QDir(game.disabled()).entryList(QDir::Files, QDir::Name), QStringList({"Pak_000.vpk", "Pak_dir.vpk"}));
    EXPECT_EQ(game.read("tf/custom_disabled/Pak_000.vpk"), "newer");
    EXPECT_TRUE(QDir(game.custom()).entryList(QDir::Files).isEmpty());

    // A no keeps the installed version as it is.
    prompter.answers = {Btn::Ok, Btn::No};
    // The marker file would disappear if a No still replaced the package.
    game.write("tf/custom_disabled/Pak_001.vpk", "still here");
    installer->InstallFile(downloads.path("Pak_dir.vpk"));
    EXPECT_EQ(game.read("tf/custom_disabled/Pak_001.vpk"), "still here");
}

TEST_F(InstallFileTest, NumberedFileWithoutItsDirectoryFileIsRefused)
{
    const QString part = downloads.write("Lost_000.vpk", "part");
    // A numbered part without its _dir file is refused with one error box before any question, and
    // nothing is copied.
    EXPECT_FALSE(runGuarded(prompter, [&] { installer->InstallFile(part); }));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "error");
    EXPECT_TRUE(prompter.shown[0].text.contains("\"Lost_dir.vpk\" is not beside it"))
        << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(QDir(game.custom()).isEmpty());
}

TEST_F(InstallFileTest, CancelChangesNothingAndAutoRefreshOffPassesFalse)
{
    const QString src = downloads.write("a.vpk", "pkg");
    prompter.answers = {Btn::Cancel};
    installer->InstallFile(src);
    EXPECT_FALSE(game.exists("tf/custom/a.vpk"));
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(host.calls.isEmpty());

    // With auto-refresh off, the rescan still happens but passes false, which the host records as
    // "scan(off)".
    host.refresh = false;
    prompter.answers = {Btn::Ok, Btn::Ok};
    installer->InstallFile(src);
    EXPECT_EQ(host.calls, QStringList{"scan(off)"});
}

TEST_F(InstallFileTest, BspGoesIntoMapsEvenBeforeTheGameMadeItsDownloadFolder)
{
    const QString src = downloads.write("ctf_x.bsp", "map");
    ASSERT_FALSE(game.exists("tf/download"));
    prompter.answers = {Btn::Ok, Btn::Ok};
    installer->InstallFile(src);
    EXPECT_EQ(shownBoxes(), (QStringList{"ask:Install BSP map|Do you want to install ctf_x.bsp?",
                                         "ask:Installation|Installed successfully"}));
    EXPECT_EQ(game.read("tf/download/maps/ctf_x.bsp"), "map");
}

TEST_F(InstallFileTest, FailedCopyIsAnErrorEvenWhenAnOlderFileStandsThere)
{
    // The source vanished between the pick and the copy; the old package stays
    // and is not taken for a successful install.
    game.write("tf/custom/gone.vpk", "old");
    // An old gone.vpk stands in tf/custom, so a replace question is asked and answered Yes. The
    // copy then fails because the source was never written.
    prompter.answers = {Btn::Ok, Btn::Yes, Btn::Ok};
    installer->InstallFile(downloads.path("gone.vpk"));
    EXPECT_EQ(lastShown(), "Error|Installing error\n\"" + QDir::toNativeSeparators(downloads.path("gone.vpk")) +
                               "\" is no file.\nCheck that the file is still there, then install it again.");
    EXPECT_EQ(game.read("tf/custom/gone.vpk"), "old");
}

// A package that cannot be copied in says why (the system's reason) and what
// to do, and the custom folder stays as it was: a full disk, also with an
// older version to replace, and a read-only one.
TEST_F(InstallFileTest, ACopyThatFailsNamesTheReasonAndTheNextStep)
{
    enum class Disk { Full, ReadOnly };
    const struct {
        const char *label;
        Disk disk;
        bool older;
        const char *reason, *step;
    } cases[] = {
        {"full", Disk::Full, false, "No space left on device", "free some space there, then install again."},
        {"full, replacing", Disk::Full, true, "No space left on device", "free some space there, then install again."},
        {"read-only", Disk::ReadOnly, false, "Read-only file system", "make the folder writable"},
    };
    // A seeded generator makes every run write the same 10000 bytes.
    QByteArray noise(10000, Qt::Uninitialized);
    QRandomGenerator random(3);
    for (char &byte : noise)
        byte = static_cast<char>(random.bounded(256));
    const QString src = downloads.write("hitsound.vpk", noise);
    for (const auto &c : cases) {
        // A fresh 1 MiB disk is mounted for each case. Where mounting is not possible, the test is
        // skipped with the reason rather than failed.
        SmallDisk disk(1 << 20);
        if (!disk.mounted())
            GTEST_SKIP() << disk.whyNot().toStdString();
        for (const char *folder : {"tf/custom", "tf/custom_disabled"})
            ASSERT_TRUE(QDir().mkpath(disk.path(folder)));
        // Both folders are moved onto the small disk so that the copy, and any temporary file,
        // must land there.
        state.FCustomPath = disk.path("tf/custom/");
        state.FDisabledPath = disk.path("tf/custom_disabled/");
        if (c.older) {
            QFile older(disk.path("tf/custom/hitsound.vpk"));
            ASSERT_TRUE(older.open(QIODevice::WriteOnly) && older.write("old") == 3);
        }
        ASSERT_TRUE(c.disk == Disk::Full ? disk.fill(4096) : disk.makeReadOnly()) << c.label;
        prompter.shown.clear();
        // Ok, Yes and Ok cover the install question, the replace question when an older file
        // exists, and the error box.
        prompter.answers = {Btn::Ok, Btn::Yes, Btn::Ok};

        installer->InstallFile(src);

        ASSERT_FALSE(prompter.shown.empty());
        const auto &box = prompter.shown.back();
        EXPECT_EQ(box.caption, "Error") << c.label;
        EXPECT_TRUE(box.text.startsWith("Installing error\n")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.reason)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.step)) << box.text.toStdString();
        // After the failure the custom folder holds exactly what was there before: nothing, or the
        // three-byte older file unchanged.
        EXPECT_EQ(entriesOf(state.FCustomPath), c.older ? QStringList{"hitsound.vpk"} : QStringList()) << c.label;
        if (c.older) {
            QFile older(disk.path("tf/custom/hitsound.vpk"));
            ASSERT_TRUE(older.open(QIODevice::ReadOnly));
            EXPECT_EQ(older.readAll(), "old");
        }
    }
}

// No answers are queued, so each question is left unanswered and the install stops there. This
// shows the caption chosen for each extension, and that nothing is staged.
TEST_F(InstallFileTest, ExtensionBranchesWithAndWithout7Zip)
{
    const struct {
        const char *file;
        bool sevenZip;
        QStringList boxes;
        QStringList calls;
    } cases[] = {
        {"mod.VPK", false, {"ask:Error|Unsupported format"}, {}},
        {"mod.VPK", true, {"ask:Error|Unsupported format"}, {}},
        {"pack.tar", false, {"ask:Error|Unsupported format"}, {}},
        {"pack.tar", true, {"ask:Error|Unsupported format"}, {}},
        {"noextension", true, {"ask:Error|Unsupported format"}, {}},
        {"pack.ZIP", false, {"ask:Error|Unsupported format"}, {}},
        // Cancel at the question: the caption tells which path would unpack
        // it; without 7-Zip the built-in extractor takes 7z and RAR too.
        {"pack.rar", false, {"ask:Install package|Do you want to install pack.rar?"}, {}},
        {"pack.7z", false, {"ask:Install package|Do you want to install pack.7z?"}, {}},
        {"pack.zip", false, {"ask:Install ZIP package|Do you want to install pack.zip?"}, {}},
        {"pack.zip", true, {"ask:Install package|Do you want to install pack.zip?"}, {}},
        {"pack.rar", true, {"ask:Install package|Do you want to install pack.rar?"}, {}},
        {"pack.7z", true, {"ask:Install package|Do you want to install pack.7z?"}, {}},
    };
    for (const auto &c : cases) {
        prompter.shown.clear();
        host.calls.clear();
        // A 7-Zip path that is never executed is enough to change which caption is chosen: with
        // 7-Zip, a zip is offered as "Install package" instead of "Install ZIP package".
        sevenZip = c.sevenZip ? QStringLiteral("/usr/bin/7zz-never-run") : QString();
        const int lookups = sevenZipLookups;
        installer->InstallFile(downloads.write(QString::fromLatin1(c.file), "data"));
        EXPECT_EQ(shownBoxes(), c.boxes) << c.file << " 7-Zip " << c.sevenZip;
        EXPECT_EQ(host.calls, c.calls) << c.file;
        // The count must rise by exactly one for every InstallFile call, even one refused for its
        // format.
        EXPECT_EQ(sevenZipLookups, lookups + 1) << "7-Zip is looked up on every call";
        EXPECT_FALSE(QDir(stagingRoot()).exists()) << c.file;
        EXPECT_FALSE(state.FInstalling);
    }
}

TEST_F(InstallFileTest, PickAndInstallOffersEveryKindStartsInDownloadsAndRescansAlsoAfterCancel)
{
    // The home folder is redirected into a temporary tree, with a Downloads folder created there,
    // so the first dialog's start folder can be compared with a known path.
    TempGame home;
    const FakeHome fakeHome(home.root());
    const FakeEnv noUserDirs("XDG_CONFIG_HOME", home.path("config"));
    QDir().mkpath(home.path("Downloads"));

    // No paths are queued, so the dialog returns nothing, and a scan is still expected afterwards.
    installer->pickAndInstall(); // dialog cancelled
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "openMany");
    // The first filter, the one the dialog starts with, shows every kind Kestrel installs.
    const QString first = prompter.shown[0].text.section(";;", 0, 0);
    for (const char *suffix : {"vpk", "bsp", "zip", "7z", "rar", "tar", "tar.gz", "tgz", "tar.bz2", "tbz2", "tar.xz",
                               "txz", "tar.zst", "tzst"})
        EXPECT_TRUE(
            first.section('(', 1).chopped(1).split(' ').contains(QStringLiteral("*.%1").arg(QLatin1String(suffix))))
            << suffix;
    EXPECT_TRUE(prompter.shown[0].text.endsWith(";;Any file (*)"));
    EXPECT_EQ(prompter.openFolders, QStringList{home.path("Downloads")});
    EXPECT_EQ(host.calls, QStringList{"scan"});

    // After a pick, the next dialog starts where that file was.
    host.calls.clear();
    prompter.pathLists = {{downloads.write("b.vpk", "b")}};
    prompter.answers = {Btn::Ok, Btn::Ok};
    installer->pickAndInstall();
    EXPECT_TRUE(game.exists("tf/custom/b.vpk"));
    // One scan follows the copy and one follows the dialog, so a picked file causes two.
    EXPECT_EQ(host.calls, (QStringList{"scan", "scan"})); // after the copy and after the dialog
    installer->pickAndInstall();
    // The third dialog opens in the folder of the file picked in the second.
    EXPECT_EQ(prompter.openFolders.last(), downloads.root());
}

// A tar archive, plain or compressed, installs by what its bytes are: the HUD
// inside is staged whole also where 7-Zip is installed (it would unpack only
// the outer layer of a compressed one), and the Open dialog offers each name.
TEST_F(InstallFileTest, TarArchivesOfEveryCompressionInstallAndAreOffered)
{
    const QList<ArchiveEntry> hud = {
        {"readme.txt", "Cool HUD 2.1"},
        {"coolhud/info.vdf", "\"coolhud\" { \"ui_version\" \"3\" }"},
        {"coolhud/resource/ui/hudplayerhealth.res", "health"},
        {"coolhud/scripts/hudlayout.res", "layout"},
    };
    const struct {
        const char *file;
        const char *filter;
    } cases[] = {
        {"coolhud.tar", ""},          {"coolhud.tar.gz", "gzip"}, {"coolhud.tgz", "gzip"},
        {"coolhud.tar.bz2", "bzip2"}, {"coolhud.tar.xz", "xz"},   {"coolhud.tar.zst", "zstd"},
    };
    // A cancelled dialog is used only to read the offered patterns from its first filter.
    installer->pickAndInstall();
    ASSERT_FALSE(prompter.shown.empty());
    const QString modifications = prompter.shown[0].text.section(";;", 0, 0);
    // Everything between the first "(" and the last character is taken as the list of patterns.
    const QStringList offered = modifications.mid(modifications.indexOf('(') + 1).chopped(1).split(' ');
    for (const auto &c : cases) {
        const QString file = downloads.path(c.file);
        writeTar(file, hud, c.filter);
        EXPECT_TRUE(QDir::match(offered, c.file)) << c.file << " is not offered by " << modifications.toStdString();
        for (bool with7z : {false, true}) {
            const std::string label = std::string(c.file) + (with7z ? " 7-Zip" : " built-in");
            // Staging is cleared before every unpack so that a row left from the previous pass
            // cannot satisfy the checks.
            RemoveFolderTree(stagingRoot());
            prompter.shown.clear();
            // Each archive is unpacked once with the built-in extractor and once with 7-Zip.
            sevenZip = with7z ? sevenZipProgram() : QString();
            EXPECT_TRUE(install(file)) << label << ": " << errorText().toStdString();
            EXPECT_EQ(shownBoxes().value(0),
                      QStringLiteral("ask:Install package|Do you want to install %1?").arg(c.file))
                << label;
            EXPECT_EQ(rowTitles(), QStringList{"coolhud"}) << label;
            // For every suffix the staging folder is named coolhud under custom_info/unzip, the
            // archive's inner folder keeps its own name, and the top-level readme is staged beside
            // it.
            EXPECT_EQ(game.read("tf/custom_info/unzip/coolhud/coolhud/resource/ui/hudplayerhealth.res"), "health")
                << label;
            EXPECT_TRUE(game.exists("tf/custom_info/unzip/coolhud/readme.txt")) << label;
        }
    }
}

// Without a game folder the install stops at an error box. The check on the working directory
// shows that the copy does not go there either.
TEST_F(InstallFileTest, NothingIsInstalledBeforeAGameFolderIsApplied)
{
    state.FCustomPath.clear();
    state.FInfoPath.clear();
    const QString src = downloads.write("a.vpk", "x");
    EXPECT_FALSE(runGuarded(prompter, [&] { installer->InstallFile(src); }));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "error");
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/a.vpk"));
}

// Where names are case-sensitive and the setting asks for it, what is
// installed (an archive's mod with everything inside, a package, every file
// of a split package) arrives under lower-case names; otherwise names stay.
TEST_F(InstallFileTest, InstalledNamesAreLowerCasedWhereTheGameNeedsIt)
{
    const struct {
        const char *name;
        bool lowerCase;
        bool caseSensitive;
        QStringList custom; // everything in tf/custom afterwards
        const char *info;   // the archive's info file, installed
    } cases[] = {
        {"On",
         true,
         true,
         {"mypack.vpk", "split_000.vpk", "split_dir.vpk", "tf2hud.fixes-main", "tf2hud.fixes-main/resource",
          "tf2hud.fixes-main/resource/ui", "tf2hud.fixes-main/resource/ui/x.res"},
         "tf2hud.fixes-main.txt"},
        {"SettingOff",
         false,
         true,
         {"MyPack.vpk", "Split_000.vpk", "Split_dir.vpk", "TF2HUD.Fixes-main", "TF2HUD.Fixes-main/Resource",
          "TF2HUD.Fixes-main/Resource/UI", "TF2HUD.Fixes-main/Resource/UI/x.res"},
         "TF2HUD.Fixes-main.txt"},
        {"NamesNotCaseSensitive",
         true,
         false,
         {"MyPack.vpk", "Split_000.vpk", "Split_dir.vpk", "TF2HUD.Fixes-main", "TF2HUD.Fixes-main/Resource",
          "TF2HUD.Fixes-main/Resource/UI", "TF2HUD.Fixes-main/Resource/UI/x.res"},
         "TF2HUD.Fixes-main.txt"},
    };
    // Each pass starts with an empty custom folder and staging, and sets both the lower-case
    // setting and the case-sensitivity check.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFolderTree(game.custom());
        RemoveFolderTree(stagingRoot());
        QDir().mkpath(game.custom());
        state.FLowerCaseOnInstall = c.lowerCase;
        state.FCheckLinuxNames = c.caseSensitive;

        const QString zip = downloads.path("hud.zip");
        // The .txt beside the HUD folder carries "Title=Fixes", which is why the row is found by
        // the title Fixes.
        writeZip(zip, {{"TF2HUD.Fixes-main/Resource/UI/x.res", "x"}, {"TF2HUD.Fixes-main.txt", "Title=Fixes\r\n"}});
        ASSERT_TRUE(install(zip)) << errorText().toStdString();
        ASSERT_EQ(rowTitles(), QStringList{"Fixes"});
        installer->installStaged({row("Fixes")});

        prompter.answers = {Btn::Ok, Btn::Ok};
        installer->InstallFile(downloads.write("MyPack.vpk", "vpk"));
        writeSplitVpk(downloads.root(), "Split", {{"materials/a.vtf", "a"}});
        prompter.answers = {Btn::Ok, Btn::Ok};
        installer->InstallFile(downloads.path("Split_dir.vpk"));
        prompter.shown.clear();

        // Names are lower-cased only when both flags are on. In that case the archive's folder
        // tree, the plain package and every split part all arrive lower-case.
        EXPECT_EQ(treeOf(game.custom()), c.custom);
        // The last expected entry is always x.res, so this also proves its contents arrived under
        // the expected name.
        EXPECT_EQ(game.read("tf/custom/" + c.custom.last()), "x");
        EXPECT_EQ(entriesOf(game.info()), QStringList{QString::fromLatin1(c.info)});
        // The info file is removed so that the next pass sees only its own.
        QFile::remove(game.info() + QString::fromLatin1(c.info));
        EXPECT_EQ(errorText(), "");
    }
}

// Two files that would share a name keep the mod's names as they are: it is
// installed so, and the user is told why.
TEST_F(InstallFileTest, NamesThatWouldMeetAreKeptAndTold)
{
    state.FLowerCaseOnInstall = true;
    state.FCheckLinuxNames = true;
    const QString zip = downloads.path("hud.zip");
    // a.res and A.res would collide once lower-cased, so the HUD's names are kept as they are.
    writeZip(zip, {{"Hud/resource/a.res", "1"}, {"Hud/resource/A.res", "2"}});
    ASSERT_TRUE(install(zip)) << errorText().toStdString();
    prompter.shown.clear();
    installer->installStaged({row("Hud")});
    EXPECT_EQ(game.read("tf/custom/Hud/resource/a.res"), "1");
    EXPECT_EQ(game.read("tf/custom/Hud/resource/A.res"), "2");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].caption, "Names kept");
    // The second box, captioned "Names kept", names the mod and both colliding paths.
    EXPECT_TRUE(prompter.shown[1].text.contains("Hud: these names would become one: resource/A.res and resource/a.res"))
        << prompter.shown[1].text.toStdString();
}

TEST_F(InstallFileTest, ACancelledCopyLeavesTheInstalledPackageAndNoPartialFile)
{
    // Three blocks: the copy reports after each and is cancelled after the first.
    const QByteArray big(3 * (1 << 20) + 5, 'n');
    const QString src = downloads.write("a.vpk", big);
    game.write("tf/custom/a.vpk", "installed package");
    // The copy is cancelled at its first progress report that shows any bytes done.
    host.runner.cancelWhen = [](const core::SharedJobControl::Snapshot &report) { return report.done > 0; };
    // Ok and Yes answer the install and replace questions. After the cancel no third box appears.
    prompter.answers = {Btn::Ok, Btn::Yes};
    installer->InstallFile(src);
    EXPECT_EQ(game.read("tf/custom/a.vpk"), "installed package");
    EXPECT_EQ(QDir(game.custom()).entryList(QDir::Files), QStringList{"a.vpk"}) << "no partial copy stays";
    EXPECT_EQ(shownBoxes().size(), 2) << "the two questions, no error";

    // Not cancelled, the same copy goes through.
    host.runner.cancelWhen = {};
    prompter.answers = {Btn::Ok, Btn::Yes, Btn::Ok};
    installer->InstallFile(src);
    EXPECT_EQ(game.read("tf/custom/a.vpk"), big);
}
