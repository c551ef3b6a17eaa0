/*
 * Tests for the install manager. Each test writes mod files into one staging folder and scans it
 * to build the candidate rows. It then drives ticking, installing, override merging or finishing
 * through the installer. Fake prompter and host objects record every box shown and every host
 * call, and they hand out scripted answers in order. Scanning must come after staging, because
 * rows are rebuilt only from what is on disk at scan time. Most checks compare the resulting game
 * tree, the rows left and the exact box texts.
 */
#include "InstallTestSupport.h"

#include "core/FileOps.h"
#include "core/HandlerGuard.h"
#include "install/Overrides.h"
#include "vpk/VpkPacker.h"

#include "SplitVpk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace core;
using namespace catalogue;
using namespace install;

namespace {

using Btn = Prompter::Button;

// Gives each test a fresh game tree with a single staging folder named pack, with install mode
// already switched on.
struct InstallManagerTest : InstallFixture {
    // Absolute path of the staging folder, ending in a slash, so tests can append names directly
    // and compare it with SourceFolder.
    QString folder;
    void SetUp() override
    {
        InstallFixture::SetUp();
        folder = game.mkdir("tf/custom_info/unzip/pack") + u'/';
        // Install mode is set before the manager is enabled. Several tests later expect it to drop
        // back to false once the manager closes.
        state.FInstalling = true;
        installer->EnableInstallManager();
    }
    // Writes a file relative to the staging folder. The default content is the single byte "x".
    void stage(const QString &rel, const QByteArray &bytes = "x")
    {
        game.write("tf/custom_info/unzip/pack/" + rel, bytes);
    }
    // Rebuilds the rows from the staging folder as it is now. Tests call it again after staging
    // more files.
    void scan() { installer->ScanStagingFolder(folder); }
};

} // namespace

// A readme, a loose text file and a package's .txt and .png companions produce no rows of their
// own. Only folders and packages become candidates.
TEST_F(InstallManagerTest, ScanShowsTheReadmeThenListsCandidatesWithCompanionInfo)
{
    stage("ModA/materials/a.vtf");
    stage("x.vpk", "package bytes");
    stage("x.vpk.txt",
          "Title=Fancy X\r\nDescription=Nice\r\nAuthor=Ann\r\nRole=art\r\nAuthor=Bob\r\nDate=not a date\r\n");
    stage("x.vpk.png", "png");
    stage("readme.txt", "Line one\r\nLine two");
    stage("notes.txt", "loose file");
    stage("OnlyScripts/scripts/s.txt");
    stage("Overr/other/o.txt");
    stage("Hud/resource/ui/a.res");
    scan();

    // A scan switches the host to the install page exactly once.
    EXPECT_EQ(host.calls, QStringList{"InstPage"});
    ASSERT_GE(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Readme.txt");
    // The readme's CRLF line ends come back as LF, and the shown text ends with a newline.
    EXPECT_EQ(prompter.shown[0].text, "Line one\nLine two\n");
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Ok);
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);

    // Rows are ordered by title, and a companion Title line replaces the file name as the title.
    EXPECT_EQ(rowTitles(), (QStringList{"Fancy X", "Hud", "ModA", "OnlyScripts", "Overr"}));
    const KestrelModPtr x = row("Fancy X");
    EXPECT_EQ(x->Name, "x.vpk");
    EXPECT_FALSE(x->IsFolder);
    // Size is the package's byte count: "package bytes" is 13 characters.
    EXPECT_EQ(x->Size, 13);
    EXPECT_EQ(x->Description, "Nice");
    // Repeated Author lines are collected in order rather than the last one winning.
    EXPECT_EQ(x->Authors, (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(x->Roles, QStringList{"art"});
    EXPECT_EQ(x->Category, "Unknown"); // no Category line
    EXPECT_TRUE(x->Date.isValid());    // an unreadable Date keeps the file's own time
    EXPECT_EQ(x->SourceFolder, folder);
    // The category comes from the folders inside the mod: materials gives Texture, resource/ui
    // gives HUD, and folders with no rank give Override.
    EXPECT_EQ(row("ModA")->Category, "Texture");
    EXPECT_EQ(row("Hud")->Category, "HUD");
    EXPECT_EQ(row("OnlyScripts")->Category, "Override"); // scripts is not counted
    EXPECT_EQ(row("Overr")->Category, "Override");
    // Every candidate starts unticked after a scan.
    for (const KestrelModPtr &m : installer->rows())
        EXPECT_FALSE(m->Enabled) << m->Name.toStdString();
}

TEST_F(InstallManagerTest, StagedSplitPackageIsOneCandidateAndInstallsWhole)
{
    // Each part holds its own name as content, so each is 11 bytes and the three together make the
    // 33 checked below.
    for (const char *name : {"Pak_dir.vpk", "Pak_000.vpk", "Pak_001.vpk"})
        stage(QString::fromLatin1(name), QByteArray(name));
    // A numbered part with no _dir file forms a row of its own, titled by its base name.
    stage("Lost_000.vpk", "stray");
    // An older version is installed, disabled, with a numbered file the new one lacks.
    for (const char *name : {"Pak_dir.vpk", "Pak_000.vpk", "Pak_001.vpk", "Pak_002.vpk"})
        game.write(QStringLiteral("tf/custom_disabled/") + name, "old");
    scan();

    EXPECT_EQ(rowTitles(), (QStringList{"Lost", "Pak"}));
    const KestrelModPtr pak = row("Pak");
    // Parts lists only the numbered files; the _dir file is the row's Name.
    EXPECT_EQ(pak->Parts, (QStringList{"Pak_000.vpk", "Pak_001.vpk"}));
    EXPECT_EQ(pak->Size, 33);
    EXPECT_EQ(row("Lost")->Category, "Broken package");

    // Answers are used in order: Yes to replace the disabled Pak, then Ok for each later box.
    prompter.answers = {Btn::Yes, Btn::Ok, Btn::Ok};
    installer->installStaged({pak, row("Lost")});
    EXPECT_EQ(prompter.shown[0].caption, "Replace mod?");
    // The new set replaces the old one whole and stays in custom_disabled. The old Pak_002.vpk,
    // which the new set lacks, is gone.
    EXPECT_EQ(QDir(game.disabled()).entryList(QDir::Files, QDir::Name),
              (QStringList{"Pak_000.vpk", "Pak_001.vpk", "Pak_dir.vpk"}));
    EXPECT_EQ(game.read("tf/custom_disabled/Pak_001.vpk"), "Pak_001.vpk");
    EXPECT_EQ(entriesOf(folder), QStringList{"Lost_000.vpk"}); // not installed, still staged
    EXPECT_EQ(rowTitles(), QStringList{"Lost"});
    // The broken package stays staged and listed, and the final box names it with its missing
    // directory file.
    EXPECT_TRUE(lastShown().contains("Lost (its directory file Lost_dir.vpk is missing)")) << lastShown().toStdString();
}

TEST_F(InstallManagerTest, TickingAnOverrideShowsTheHintAndRefusesTheTick)
{
    stage("Overr/other/o.txt");
    stage("ModA/materials/a.vtf");
    scan();
    // Ticking an override is refused and shows a notice telling the user to drag it instead.
    EXPECT_FALSE(installer->tickCandidate(row("Overr"), true));
    EXPECT_EQ(prompter.textsOf("notice"),
              QStringList{"Drag overrides to the main modification in the list to install it"});
    // Unticking an override also returns false, but shows nothing.
    EXPECT_FALSE(installer->tickCandidate(row("Overr"), false)); // the untick: nothing shown
    EXPECT_EQ(prompter.textsOf("notice").size(), 1);
    EXPECT_TRUE(installer->tickCandidate(row("ModA"), true));

    // While the folder is listed again (its readme is up), a tick is not acted on.
    const KestrelModPtr overr = row("Overr");
    stage("readme.txt", "r");
    bool tickKept = false;
    // The callback runs while the readme box is up during the rescan. A tick made then is accepted
    // without any notice being shown.
    prompter.whileAsked = [&] { tickKept = installer->tickCandidate(overr, true); };
    scan();
    EXPECT_TRUE(tickKept);
    EXPECT_EQ(prompter.textsOf("notice").size(), 1);
}

// A package is a mod of its own: one with no folder Kestrel ranks is
// "Unknown", never an override, and is ticked and installed like any other.
TEST_F(InstallManagerTest, APackageWithNoRankedFolderIsTickedAndInstalled)
{
    // Each package is packed from a real folder and moved into staging. One holds only a readme,
    // the other only maps.
    const struct {
        const char *name;
        QStringList files;
    } packages[] = {{"loose", {"readme.txt"}}, {"mapfix", {"maps/ctf_2fort.bsp", "maps/readme.txt"}}};
    QList<KestrelModPtr> ticked;
    for (const auto &package : packages) {
        const QString source = game.path(QStringLiteral("packing/") + package.name);
        for (const QString &file : package.files)
            game.write(QStringLiteral("packing/%1/%2").arg(package.name, file), file.toUtf8());
        vpk::packFolder(source);
        ASSERT_TRUE(QFile::rename(source + ".vpk", folder + package.name + ".vpk"));
    }
    scan();
    for (const auto &package : packages) {
        const KestrelModPtr mod = row(package.name + QStringLiteral(".vpk"));
        ASSERT_TRUE(mod) << package.name;
        // A package with no ranked folder is Unknown rather than Override, so ticking it raises no
        // notice.
        EXPECT_EQ(mod->Category, "Unknown") << package.name;
        EXPECT_TRUE(installer->tickCandidate(mod, true)) << package.name;
        ticked << mod;
    }
    EXPECT_TRUE(prompter.textsOf("notice").isEmpty());
    installer->installStaged(ticked);
    for (const auto &package : packages)
        EXPECT_TRUE(game.exists(QStringLiteral("tf/custom/%1.vpk").arg(package.name))) << package.name;
    // Once every row is installed the list is empty.
    EXPECT_TRUE(rowTitles().isEmpty());
}

TEST_F(InstallManagerTest, InstallSelectedMovesModInfoFileAndThumbnail)
{
    stage("ModA/materials/a.vtf", "a");
    stage("ModA.jpg", "jpg");
    stage("x.vpk", "new");
    stage("x.vpk.txt", "Title=X\r\n");
    stage("x.vpk.png", "png");
    // When both a .png and a .bmp thumbnail exist, only the .png moves with the package.
    stage("x.vpk.bmp", "bmp"); // .png wins: the .bmp stays
    stage("Other/cfg/c.cfg");
    // x.vpk and its info file are already installed, so installing raises the replace question and
    // then overwrites both.
    game.write("tf/custom/x.vpk", "old package");
    game.write("tf/custom_info/x.vpk.txt", "Title=Old");
    scan();
    // Clearing the recorded boxes means the comparison below starts at the replace question.
    prompter.shown.clear();
    prompter.answers = {Btn::Yes}; // replace the installed x.vpk
    installer->installStaged({row("X"), row("ModA")});

    EXPECT_EQ(game.read("tf/custom/x.vpk"), "new");
    EXPECT_EQ(game.read("tf/custom_info/x.vpk.txt"), "Title=X\r\n");
    EXPECT_EQ(game.read("tf/custom_info/x.vpk.png"), "png");
    EXPECT_FALSE(game.exists("tf/custom_info/x.vpk.bmp"));
    EXPECT_EQ(game.read("tf/custom/ModA/materials/a.vtf"), "a");
    // A folder mod's thumbnail moves under the folder's own name plus its extension.
    EXPECT_EQ(game.read("tf/custom_info/ModA.jpg"), "jpg");
    EXPECT_FALSE(game.exists("tf/custom_info/ModA.txt")); // none staged, none written here

    // Only the package already in custom asks to be replaced. The success box counts both
    // installed mods.
    EXPECT_EQ(shownBoxes(), (QStringList{"ask:Replace mod?|A mod named \"x.vpk\" is already installed. Do you want to "
                                         "replace it with the new version?",
                                         "ask:Success|2 Modification installed."}));
    EXPECT_EQ(prompter.shown[1].icon, Prompter::Icon::Information);
    // After the install the host is asked to rescan. The remaining row Other keeps the manager
    // open, with the staging root and install mode intact.
    EXPECT_EQ(host.calls, (QStringList{"InstPage", "scan"}));
    EXPECT_EQ(rowTitles(), QStringList{"Other"});
    EXPECT_TRUE(state.FInstalling);
    EXPECT_TRUE(QFileInfo::exists(stagingRoot()));
}

TEST_F(InstallManagerTest, InstallSelectedSaysWhyAFileStayedStaged)
{
    stage("x.vpk", "new");
    stage("x.vpk.txt", "Title=X\r\n");
    stage("ModB/cfg/b.cfg", "b");
    // A folder holds the info file's name: it is never replaced.
    game.write("tf/custom_info/x.vpk.txt/mine.txt", "users");
    scan();
    prompter.shown.clear();
    installer->installStaged({row("X")});

    EXPECT_EQ(game.read("tf/custom/x.vpk"), "new");
    // The user's folder is left as it was, and the info file stays in staging.
    EXPECT_EQ(game.read("tf/custom_info/x.vpk.txt/mine.txt"), "users");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/x.vpk.txt"), "Title=X\r\n");
    // Exactly two boxes are shown: the success box, then the error box listing mods whose
    // companions did not move.
    ASSERT_EQ(prompter.shown.size(), 2u);
    const QString companion = prompter.shown[1].caption + u'|' + prompter.shown[1].text;
    EXPECT_TRUE(companion.startsWith("Error|These mods were installed, but their info file or thumbnail could not be "
                                     "moved into place:\nX: "))
        << companion.toStdString();
    // The error text names the blocked destination with native separators.
    EXPECT_TRUE(companion.contains(QDir::toNativeSeparators(game.info() + "x.vpk.txt"))) << companion.toStdString();

    // The custom folder went missing: the mod stays staged and the reason is shown.
    QDir(game.custom()).removeRecursively();
    installer->installStaged({row("ModB")});
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/ModB/cfg/b.cfg"), "b");
    EXPECT_TRUE(lastShown().startsWith("Error|These mods could not be installed:\nModB (Cannot move"))
        << lastShown().toStdString();
}

// Each mod that stays staged is named with its reason, and the message says
// what to do: a folder mod whose staged copy went away before its update, and
// a split package one of whose names is taken in the custom folder.
TEST_F(InstallManagerTest, EveryModThatStaysSaysWhyAndWhatToDo)
{
    stage("coolhud/info.vdf", "\"coolhud\" { }");
    stage("coolhud/resource/ui/hudplayerhealth.res", "new");
    // A split package whose first numbered file name is already taken in custom.
    writeSplitVpk(folder, "hitsounds", {{"sound/ui/hitsound.wav", "hit"}});
    // An installed coolhud exists, so installing it raises the replace question that the scripted
    // Yes answers.
    game.write("tf/custom/coolhud/resource/ui/hudplayerhealth.res", "old");
    game.write("tf/custom/hitsounds_000.vpk", "someone else's");
    scan();
    QList<KestrelModPtr> ticked;
    for (const KestrelModPtr &mod : installer->rows())
        ticked << mod;
    ASSERT_EQ(ticked.size(), 2);
    // The staged coolhud is deleted after the scan, while its row remains.
    RemoveFolderTree(folder + "coolhud");
    prompter.shown.clear();
    prompter.answers = {Btn::Yes};

    installer->installStaged(ticked);

    // One line per failed mod with its reason, then a closing instruction. The staging path is
    // shown without its trailing slash, via chopped(1).
    EXPECT_EQ(lastShown(), "Error|These mods could not be installed:\n"
                           "coolhud (it is no longer in the staging folder \"" +
                               QDir::toNativeSeparators(folder.chopped(1)) +
                               "\")\n"
                               "hitsounds_dir.vpk (\"" +
                               QDir::toNativeSeparators(game.custom() + "hitsounds_000.vpk") +
                               "\" already exists.)\n\n"
                               "They stay in the list: remove the cause, then tick them and press \"Install "
                               "Selected\" again.");
    // Neither failure touches the installed files or the staged package.
    EXPECT_EQ(game.read("tf/custom/coolhud/resource/ui/hudplayerhealth.res"), "old");
    EXPECT_EQ(game.read("tf/custom/hitsounds_000.vpk"), "someone else's");
    EXPECT_TRUE(game.exists("tf/custom_info/unzip/pack/hitsounds_dir.vpk"));
}

TEST_F(InstallManagerTest, NothingTickedWarnsAndAnEmptyListCloses)
{
    stage("ModA/cfg/a.cfg");
    scan();
    host.calls.clear();
    // Rows exist but none is ticked: a warning is shown, the host is not called and the list is
    // kept.
    installer->installStaged({});
    EXPECT_EQ(shownBoxes(), QStringList{"ask:No mod selected|Select at least one mod to install!"});
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(rowTitles(), QStringList{"ModA"});

    // Installing the last row closes the install manager and removes the
    // whole staging root, older staging folders included.
    game.write("tf/custom_info/unzip/older/Old/cfg/o.cfg");
    // With refresh off, the host's scan call is expected as "scan(off)".
    host.refresh = false;
    installer->installStaged({row("ModA")});
    EXPECT_EQ(lastShown(), "Success|1 Modification installed.");
    // Installing the last row rescans, returns to the main page, deletes the staging root, leaves
    // install mode and disables the list and buttons.
    EXPECT_EQ(host.calls, (QStringList{"scan(off)", "MainPage"}));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    EXPECT_FALSE(state.FInstalling);
    EXPECT_FALSE(installer->buttonsEnabled());
    EXPECT_FALSE(installer->listEnabled());
    EXPECT_EQ(installer->rows().Count(), 0);
    EXPECT_TRUE(game.exists("tf/custom/ModA/cfg/a.cfg"));
}

TEST_F(InstallManagerTest, InstallOnAnEmptyListWarnsAndCloses)
{
    scan();
    host.calls.clear();
    // With no rows at all, the same warning is followed by a return to the main page and the end
    // of install mode.
    installer->installStaged({});
    EXPECT_EQ(lastShown(), "No mod selected|Select at least one mod to install!");
    EXPECT_EQ(host.calls, QStringList{"MainPage"});
    EXPECT_FALSE(state.FInstalling);
}

TEST_F(InstallManagerTest, AnInstalledFolderIsReplacedWholeOnYesAndKeepsItsState)
{
    // Cases: Yes over an enabled copy with a staged info file, Yes over a disabled copy without
    // one, and No over an enabled copy.
    const struct {
        const char *installedIn; // "custom" or "custom_disabled"
        Btn answer;
        bool stagedInfo;
    } cases[] = {
        {"custom", Btn::Yes, true},
        {"custom_disabled", Btn::Yes, false},
        {"custom", Btn::No, true},
    };
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1 %2").arg(c.installedIn).arg(c.answer == Btn::Yes ? "yes" : "no");
        // Each case clears every copy of ModA, in custom, custom_disabled and staging, before
        // staging it afresh.
        RemoveFolderTree(game.custom() + "ModA");
        RemoveFolderTree(game.disabled() + "ModA");
        RemoveFolderTree(folder + "ModA");
        QFile::remove(folder + "ModA.txt");
        stage("ModA/cfg/new.cfg", "new");
        if (c.stagedInfo)
            stage("ModA.txt", "Title=ModA");
        // The replacement is expected in the same folder the installed copy was in, so its enabled
        // or disabled state is kept.
        const QString installed = game.root() + "/tf/" + c.installedIn + "/ModA/";
        game.write(QStringLiteral("tf/%1/ModA/cfg/old.cfg").arg(c.installedIn), "old");
        game.write("tf/custom_info/ModA.txt", "Title=ModA\r\nDescription=installed");
        scan();
        prompter.shown.clear();
        prompter.answers = {c.answer};
        installer->installStaged({row("ModA")});
        EXPECT_EQ(prompter.shown.at(0).caption, "Replace mod?") << label.toStdString();
        EXPECT_EQ(prompter.shown.at(0).buttons, Prompter::Yes | Prompter::No);
        if (c.answer == Btn::Yes) {
            // The old tree is replaced whole: old.cfg is gone, not merged with new.cfg.
            EXPECT_EQ(treeOf(installed), (QStringList{"cfg", "cfg/new.cfg"})) << label.toStdString();
            EXPECT_EQ(game.read("tf/custom_info/ModA.txt"),
                      c.stagedInfo ? QByteArray("Title=ModA") : QByteArray("Title=ModA\r\nDescription=installed"));
            EXPECT_EQ(lastShown(), "Success|1 Modification installed.");
            // Exactly one entry across custom and custom_disabled: no set-aside copy of the old
            // mod remains.
            EXPECT_EQ(entriesOf(game.custom()).size() + entriesOf(game.disabled()).size(), 1) << "nothing left aside";
        } else {
            EXPECT_EQ(treeOf(installed), (QStringList{"cfg", "cfg/old.cfg"})) << label.toStdString();
            EXPECT_EQ(rowTitles(), QStringList{"ModA"}); // still staged
            EXPECT_EQ(prompter.shown.size(), 1u);
        }
        // Only a Yes that installs the sole row can close the manager. In that case the loop
        // re-creates staging and re-enables it for the next case.
        EXPECT_TRUE(state.FInstalling || c.answer == Btn::Yes);
        if (!state.FInstalling) {
            game.mkdir("tf/custom_info/unzip/pack");
            installer->EnableInstallManager();
        }
    }
}

TEST_F(InstallManagerTest, DuplicateTitlesInstallTheRowsOwnCandidate)
{
    stage("a.vpk", "A");
    stage("a.vpk.txt", "Title=Same");
    stage("b.vpk", "B");
    stage("b.vpk.txt", "Title=Same");
    scan();
    KestrelModPtr second;
    // Both rows share the title "Same", so the second is picked by Name. This checks that
    // installing uses the row's own candidate.
    for (const KestrelModPtr &m : installer->rows())
        if (m->Name == "b.vpk")
            second = m;
    installer->installStaged({second});
    EXPECT_EQ(game.read("tf/custom/b.vpk"), "B");
    EXPECT_FALSE(game.exists("tf/custom/a.vpk"));
}

TEST_F(InstallManagerTest, FinishInstallingAsksThenRemovesTheStagingRoot)
{
    stage("ModA/cfg/a.cfg");
    scan();
    host.calls.clear();
    prompter.shown.clear();
    // No answer is scripted, so the prompter's default is taken and nothing changes.
    installer->finishInstalling(); // Cancel
    EXPECT_EQ(shownBoxes(), QStringList{"ask:Finish installation|Do you want to finish installation?"});
    EXPECT_TRUE(QFileInfo::exists(stagingRoot()));
    EXPECT_TRUE(state.FInstalling);

    prompter.answers = {Btn::Ok};
    installer->finishInstalling();
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    EXPECT_FALSE(state.FInstalling);
    EXPECT_FALSE(installer->buttonsEnabled());
    EXPECT_EQ(installer->rows().Count(), 0);
    // Finishing clears the staging root, the rows and install mode, but neither changes page nor
    // rescans.
    EXPECT_TRUE(host.calls.isEmpty()); // page stays, no rescan
}

TEST_F(InstallManagerTest, OverrideDragRules)
{
    stage("Main/materials/a.vtf");
    stage("Main2/models/m.mdl");
    stage("Over/materials2/a.vtf");
    stage("p.vpk");
    scan();
    const auto main = row("Main"), main2 = row("Main2"), over = row("Over"), pkg = row("p.vpk");
    // Any folder may be dropped onto a folder that is not an override.
    EXPECT_TRUE(installer->canMergeOverride(over, main));
    EXPECT_TRUE(installer->canMergeOverride(main2, main)); // any folder onto a non-override folder
    EXPECT_FALSE(installer->canMergeOverride(main, main));
    // A folder may not be dropped onto itself, onto an override or onto a package, and a package
    // or null may not be dragged.
    EXPECT_FALSE(installer->canMergeOverride(main, over)); // onto an override
    EXPECT_FALSE(installer->canMergeOverride(over, pkg));  // onto a package
    EXPECT_FALSE(installer->canMergeOverride(pkg, main));  // dragging a package
    EXPECT_FALSE(installer->canMergeOverride(nullptr, main));
}

TEST_F(InstallManagerTest, OverrideMergeReplacesSameNamedFilesAndLiftsNewOnes)
{
    stage("O/materials/a.vtf", "override a");
    stage("O/extra.txt", "extra");
    stage("M/materials/a.vtf", "main a");
    stage("M/models/keep.mdl", "keep");
    scan();
    prompter.shown.clear();
    host.calls.clear();
    prompter.answers = {Btn::Ok};
    // Ok confirms the merge question, whose text and Ok|Cancel buttons are checked below.
    installer->mergeOverride(row("O"), row("M"));

    ASSERT_GE(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Override?");
    EXPECT_EQ(prompter.shown[0].text, "Do you want to add \"O\" as override to \"M\"?");
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Ok | Prompter::Cancel);
    // An override file replaces the main mod's file of the same name. A file with no match is
    // lifted to the main folder's top level, and the main mod's other files remain.
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/materials/a.vtf"), "override a");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/extra.txt"), "extra");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/models/keep.mdl"), "keep");
    // The emptied override folder is removed and the rescan leaves only M, which shows the install
    // page again.
    EXPECT_FALSE(QFileInfo::exists(folder + "O"));
    EXPECT_EQ(rowTitles(), QStringList{"M"});
    EXPECT_EQ(host.calls, QStringList{"InstPage"});
}

// A file of the override that cannot move (the main mod has a folder of its
// name) stays in the override's folder, which is kept, and the merge says so.
TEST_F(InstallManagerTest, AnOverrideFileThatCannotMoveStaysAndIsTold)
{
    stage("O/notes", "override notes");
    stage("O/cfg/a.cfg", "override a");
    stage("M/notes/inside.txt", "main notes");
    stage("M/cfg/a.cfg", "main a");
    scan();
    prompter.answers = {Btn::Ok};
    // The merge must end by throwing a KestrelError whose message lists the file that could not be
    // added.
    try {
        installer->mergeOverride(row("O"), row("M"));
        ADD_FAILURE() << "the file that stayed was not told";
    } catch (const KestrelError &e) {
        EXPECT_TRUE(e.message().contains("could not be added")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("already exists")) << e.message().toStdString();
    }
    // O/notes cannot replace M's notes folder, so it stays in O. The cfg file still moves.
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/O/notes"), "override notes");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/cfg/a.cfg"), "override a");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/notes/inside.txt"), "main notes");
    // O keeps the file that stayed, so both rows remain.
    EXPECT_EQ(rowTitles().size(), 2);
}

TEST_F(InstallManagerTest, CancelledOverrideStillRebuildsTheList)
{
    stage("O/x/a.txt", "o");
    stage("M/cfg/a.txt", "m");
    stage("readme.txt", "read me");
    scan();
    prompter.shown.clear();
    const KestrelModPtr before = row("M");
    // No answer is scripted, so the merge is cancelled and no file moves.
    installer->mergeOverride(row("O"), row("M")); // Cancel
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/M/cfg/a.txt"), "m");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/O/x/a.txt"), "o");
    // The list is rescanned even on cancel, so the readme is shown again after the merge question.
    EXPECT_EQ(prompter.textsOf("ask"), (QStringList{"Do you want to add \"O\" as override to \"M\"?", "read me\n"}));
    // The row for M is a new object after the rebuild, so earlier pointers are stale.
    EXPECT_NE(row("M"), before); // rebuilt
}

TEST(OverrideMerge, AFileNamedTwiceInTheMainFolderReplacesOnlyOne)
{
    TempGame g;
    g.write("O/sub/deep/dup.txt", "override");
    g.write("M/one/dup.txt", "first");
    g.write("M/two/dup.txt", "second");
    g.write("M/two/other.txt", "other");
    OverrideMerge merge;
    // dup.txt exists in two places inside M. The override copy replaces exactly one of them,
    // leaving the other's content intact.
    merge.MergeOverrideFolder(g.path("O"), g.path("M"));
    EXPECT_TRUE(merge.found);
    const QByteArray one = g.read("M/one/dup.txt"), two = g.read("M/two/dup.txt");
    EXPECT_TRUE((one == "override") != (two == "override")) << one.toStdString() << " / " << two.toStdString();
    EXPECT_TRUE(one == "first" || two == "second");
    // It is not also lifted to M's top level, and the source file is removed.
    EXPECT_FALSE(g.exists("M/dup.txt"));
    EXPECT_FALSE(g.exists("O/sub/deep/dup.txt"));
    EXPECT_EQ(g.read("M/two/other.txt"), "other");

    OverrideMerge empty;
    // Empty source or destination paths do nothing and leave found false.
    empty.MergeOverrideFolder(QString(), g.path("M")); // empty source: nothing
    empty.PlaceOverrideFile(g.path("M/one/dup.txt"), QString());
    EXPECT_FALSE(empty.found);
}

TEST_F(InstallManagerTest, AHugeReadmeShowsItsStart)
{
    // The readme is about five megabytes (5 << 20 bytes of 'r').
    stage("readme.txt", "Start of the readme\r\n" + QByteArray(5 << 20, 'r'));
    stage("M/cfg/a.cfg");
    scan();
    const QStringList shown = prompter.textsOf("ask");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith("Start of the readme\n"));
    // Only the start is shown, ending in a "[...]" marker line and kept under 70000 characters.
    EXPECT_TRUE(shown.first().endsWith("[...]\n"));
    EXPECT_LT(shown.first().size(), 70000);
    EXPECT_EQ(rowTitles(), QStringList{"M"});
}

// Files made on Windows arrive in any letter case: the readme and the
// thumbnail are found whatever the case of their names, and keep it.
TEST_F(InstallManagerTest, ReadmeAndThumbnailAreFoundInAnyLetterCase)
{
    stage("README.TXT", "Read me first");
    stage("x.vpk", "package");
    stage("x.vpk.PNG", "png");
    scan();
    // Upper-case README.TXT is still found and shown.
    EXPECT_EQ(prompter.textsOf("ask"), QStringList{"Read me first\n"});
    installer->installStaged({row("x.vpk")});
    // The thumbnail keeps its upper-case .PNG extension where it is installed.
    EXPECT_EQ(game.read("tf/custom_info/x.vpk.PNG"), "png");
}

// A staged mod whose name is one of Kestrel's leftover shapes is not
// installed (the next start would clean it away); a name that merely holds
// ".kestrel-" installs like any other and is listed after a scan.
TEST_F(InstallManagerTest, LeftoverShapedNamesAreRefusedOthersInstall)
{
    stage("hud.kestrel-old/resource/a.res", "a");
    stage("sniper.kestrel-v2/cfg/a.cfg", "b");
    scan();
    prompter.shown.clear();
    // A name ending in .kestrel-old is refused with a reason and stays staged, while one merely
    // holding ".kestrel-" installs.
    installer->installStaged({row("hud.kestrel-old"), row("sniper.kestrel-v2")});
    EXPECT_EQ(game.read("tf/custom/sniper.kestrel-v2/cfg/a.cfg"), "b");
    EXPECT_FALSE(game.exists("tf/custom/hud.kestrel-old"));
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/hud.kestrel-old/resource/a.res"), "a");
    EXPECT_TRUE(lastShown().startsWith("Error|These mods could not be installed:\nhud.kestrel-old (its name ends like "
                                       "a file Kestrel leaves"))
        << lastShown().toStdString();
}
