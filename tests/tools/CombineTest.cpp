#include "ToolsTestSupport.h"

#include "FakeTrash.h"
#include "core/KestrelError.h"
#include "tools/Combine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <tuple>

using namespace core;
using namespace catalogue;
using namespace tools;

namespace {

using Files = QMap<QString, QByteArray>;

// A has three files, one nested two folders deep. B shares only cfg/autoexec.cfg with A.
const Files kFilesA = {{"materials/a.vtf", "A-vtf"}, {"cfg/autoexec.cfg", "A-cfg"}, {"sound/deep/s.wav", "A-wav"}};
const Files kFilesB = {{"cfg/autoexec.cfg", "B-cfg"}, {"models/m.mdl", "B-mdl"}};
// What the combined mod holds: B's copy wins where both have a file.
const Files kCombined = {{"materials/a.vtf", "A-vtf"},
                         {"cfg/autoexec.cfg", "B-cfg"},
                         {"sound/deep/s.wav", "A-wav"},
                         {"models/m.mdl", "B-mdl"}};

struct Combine : ::testing::Test, ToolsFixtureBase {
    FakeTrash trash;
    ModTools tools{state, prompter, host};

    void SetUp() override
    {
        installStandInPacker(game);
        tools.setGamePackerRule([](const QString &) { return true; });
    }
    // A mod on disk in the custom (enabled) or disabled folder.
    KestrelModPtr place(const QString &stem, bool folder, bool enabled, const Files &files)
    {
        const QString base = enabled ? game.custom() : game.disabled();
        if (folder)
            writeFiles(base + stem, files);
        else
            makeStandInPackage(base + stem + ".vpk", files);
        return mod(folder ? stem : stem + ".vpk", folder, enabled);
    }
    void combine(const KestrelModPtr &a, const KestrelModPtr &b)
    {
        // Each call queues exactly one Ok, which the confirmation question consumes.
        prompter.answers.push_back(Prompter::Ok);
        tools.combineMods(host.row(a), host.row(b));
    }
};

} // namespace

TEST_F(Combine, FourFolderAndPackageCases)
{
    const struct {
        bool firstFolder, secondFolder;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "first folder " << c.firstFolder << ", second folder " << c.secondFolder);
        const auto a = place("A", c.firstFolder, true, kFilesA);
        const auto b = place("B", c.secondFolder, true, kFilesB);

        combine(a, b);

        // Whatever the inputs, the result is the package "A + B.vpk" in the custom folder, with
        // B's autoexec.cfg.
        EXPECT_EQ(standInPackageFiles(game.custom() + "A + B.vpk"), kCombined);
        EXPECT_FALSE(game.exists("tf/custom/A + B"));
        if (c.firstFolder) {
            // The merged folder goes whole: no empty 0 B mod stays behind.
            EXPECT_FALSE(game.exists("tf/custom/A"));
        } else {
            EXPECT_TRUE(game.exists("tf/custom/A.vpk"));
            EXPECT_FALSE(game.exists("tf/custom/A"));
        }
        if (c.secondFolder)
            EXPECT_FALSE(game.exists("tf/custom/B"));
        else
            EXPECT_EQ(standInPackageFiles(game.custom() + "B.vpk"), kFilesB);
        EXPECT_FALSE(game.exists("tf/custom/B"));
        // The list's records were not changed; the list is rebuilt as after
        // every other action.
        EXPECT_EQ(a->Name, c.firstFolder ? "A" : "A.vpk");
        EXPECT_EQ(b->Name, c.secondFolder ? "B" : "B.vpk");
        // Each combine causes one rescan. The list is cleared so the next case starts from
        // nothing.
        EXPECT_EQ(host.scans, QList<bool>{true});
        host.scans.clear();

        // Each leftover is removed both as a folder and as a file, since either kind may exist
        // under that name.
        for (const char *leftover : {"A", "B", "A.vpk", "B.vpk", "A + B.vpk"}) {
            QDir(game.custom() + leftover).removeRecursively();
            QFile::remove(game.custom() + leftover);
        }
    }
}

TEST_F(Combine, EnabledFolderWithDisabledFolderGivesAnEnabledPackage)
{
    const auto a = place("A", true, true, kFilesA);
    const auto b = place("B", true, false, kFilesB);

    // A disabled B still produces a package in the enabled folder, and B's disabled folder is
    // removed.
    combine(a, b);

    EXPECT_EQ(standInPackageFiles(game.custom() + "A + B.vpk"), kCombined);
    EXPECT_FALSE(game.exists("tf/custom_disabled/B"));
    EXPECT_EQ(prompter.shown.at(0).caption, "Combine?");
    // The confirmation question is shown with a Warning icon.
    EXPECT_EQ(prompter.shown.at(0).text, "Do you want to combine \"A\" with the \"B\"?");
    EXPECT_EQ(prompter.shown.at(0).icon, Prompter::Icon::Warning);
}

TEST_F(Combine, RowCheckBoxSaysWhereAPackageLies)
{
    // The record still says enabled, but the row was unticked (and the file
    // moved) while "Auto Refresh" was off.
    const auto a = place("A", false, false, kFilesA);
    a->Enabled = true;
    // The unticked row wins over the record's Enabled flag, so the package is read from
    // tf/custom_disabled.
    host.rowChecks[a.get()] = false;
    const auto b = place("B", true, true, kFilesB);

    combine(a, b);

    EXPECT_EQ(standInPackageFiles(game.custom() + "A + B.vpk"), kCombined);
    EXPECT_TRUE(game.exists("tf/custom_disabled/A.vpk"));
    // The package stays where it was, and no unpacked copy is left next to it.
    EXPECT_FALSE(game.exists("tf/custom_disabled/A"));
}

TEST_F(Combine, CancelChangesNothing)
{
    const auto a = place("A", true, true, kFilesA);
    const auto b = place("B", false, true, kFilesB);
    // This Cancel is answered instead of combine's Ok.
    prompter.answers.push_back(Prompter::Cancel);

    tools.combineMods(host.row(a), host.row(b));

    EXPECT_EQ(filesBelow(game.custom() + "A"), kFilesA);
    EXPECT_FALSE(game.exists("tf/custom/B"));
    EXPECT_FALSE(game.exists("tf/custom/A + B.vpk"));
    EXPECT_TRUE(standInCalls(game).isEmpty());
}

TEST_F(Combine, PackingFailureKeepsEveryFileAndSaysWhere)
{
    installStandInPacker(game, /*failing=*/true);
    const auto a = place("A", true, true, kFilesA);
    const auto b = place("B", true, false, kFilesB);

    try {
        combine(a, b);
        FAIL() << "packing failure not reported";
    } catch (const KestrelError &e) {
        EXPECT_TRUE(e.message().contains("could not be made")) << e.message().toStdString();
        // The error names the kept merged folder in native separators, so the user can find it.
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(game.custom() + "A + B")))
            << e.message().toStdString();
    }
    // Every file of both mods is still on disk: merged or left in A.
    const Files merged = filesBelow(game.custom() + "A + B");
    const Files leftInA = filesBelow(game.custom() + "A");
    EXPECT_EQ(merged, kCombined);
    EXPECT_EQ(leftInA, Files({{"cfg/autoexec.cfg", "A-cfg"}}));
    EXPECT_FALSE(game.exists("tf/custom/A + B.vpk"));
}

TEST_F(Combine, WhatIsLeftOfFolderModsGoesToTheTrashOrIsKeptDisabled)
{
    // A's own cfg/autoexec.cfg stays in A (B has one); the merged folder holds
    // everything. Where each ends up below the game folder: "trash", "gone"
    // (an unpacked copy of a package: the package stays) or the kept folder.
    const Files leftInA = {{"cfg/autoexec.cfg", "A-cfg"}};
    // refuse makes the trash refuse, so folders are kept under tf/custom_disabled. disabledATaken
    // places a user's folder at disabled/A, so A's leftover goes to "A (2)". firstEnabled false
    // means A already lies in the disabled folder. leftOfA and merged name where each ends up.
    const struct {
        const char *name;
        bool firstFolder, firstEnabled, refuse, disabledATaken;
        const char *leftOfA, *merged;
    } cases[] = {
        {"the trash takes both", true, true, false, false, "trash", "trash"},
        {"refused: both kept disabled", true, true, true, false, "tf/custom_disabled/A", "tf/custom_disabled/A + B"},
        {"refused: under a free name", true, true, true, true, "tf/custom_disabled/A (2)", "tf/custom_disabled/A + B"},
        {"refused: a disabled A stays where it is", true, false, true, false, "tf/custom_disabled/A",
         "tf/custom_disabled/A + B"},
        {"refused: an unpacked copy still goes", false, true, true, false, "gone", "tf/custom_disabled/A + B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrash caseTrash;
        if (c.refuse)
            caseTrash.refuse();
        const auto a = place("A", c.firstFolder, c.firstEnabled, kFilesA);
        const auto b = place("B", true, true, kFilesB);
        if (c.disabledATaken)
            writeFiles(game.disabled() + "A", {{"mine.txt", "users"}});
        prompter.shown.clear();

        combine(a, b);

        EXPECT_EQ(standInPackageFiles(game.custom() + "A + B.vpk"), kCombined);
        // Only the new package stays in custom, plus A.vpk when A was a package.
        EXPECT_EQ(entriesOf(game.custom()),
                  c.firstFolder ? QStringList{"A + B.vpk"} : QStringList({"A + B.vpk", "A.vpk"}));
        if (c.disabledATaken) {
            // The user's own folder under the taken name is left as it was.
            EXPECT_EQ(filesBelow(game.disabled() + "A"), Files({{"mine.txt", "users"}}));
        }
        QStringList trashed;
        QStringList keptPaths;
        // Each tuple gives where the files end up, the files expected there, and the name they
        // carry in the trash.
        for (const auto &[where, files, trashName] :
             {std::tuple{c.leftOfA, leftInA, "A"}, std::tuple{c.merged, kCombined, "A + B"}}) {
            if (QString(where) == "trash") {
                trashed << trashName;
                EXPECT_EQ(filesBelow(caseTrash.files() + trashName), files);
            } else if (QString(where) != "gone") {
                keptPaths << QDir::toNativeSeparators(game.path(where));
                EXPECT_EQ(filesBelow(game.path(where)), files) << where;
            }
        }
        if (!c.refuse) {
            // When the trash accepts, it holds exactly the trashed folders and nothing else.
            EXPECT_EQ(entriesOf(caseTrash.files()), trashed);
        }
        // The user reads where each kept folder is.
        const QStringList notices = prompter.textsOf("notice");
        if (keptPaths.isEmpty()) {
            EXPECT_TRUE(notices.isEmpty()) << notices.join("|").toStdString();
        } else {
            ASSERT_EQ(notices.size(), 1);
            for (const QString &path : keptPaths)
                EXPECT_TRUE(notices[0].contains("\"" + path + "\"")) << notices[0].toStdString();
        }

        // Both mod folders are emptied and recreated between cases.
        for (const QString &folder : {game.custom(), game.disabled()}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
    }
}

TEST_F(Combine, ThrowingPackerKeepsTheMergedFolderAndLeavesNoPartialPackage)
{
    // Kestrel's own packer reports failures by throwing, possibly after it
    // started writing.
    struct Failing : ModPacker {
        // Writes a partial package before throwing, as a failure midway through writing would.
        void pack(const QString &folder) override
        {
            QFile f(folder + ".vpk");
            f.open(QIODevice::WriteOnly);
            f.write("partial");
            f.close();
            throw KestrelError("disk full");
        }
        void unpack(const QString &) override {}
    } packer;
    writeFiles(game.custom() + "A", kFilesA);
    writeFiles(game.custom() + "B", kFilesB);
    const auto a = mod("A", true, true);
    const auto b = mod("B", true, true);

    // The return value of CombineMods is discarded; only the throw matters.
    EXPECT_THROW(static_cast<void>(CombineMods(state, packer, *a, *b)), KestrelError);

    // The merged folder survives with every file, and the partial package is gone.
    EXPECT_EQ(filesBelow(game.custom() + "A + B"), kCombined);
    EXPECT_FALSE(game.exists("tf/custom/A + B.vpk"));
}

TEST_F(Combine, ExistingFolderOrPackageOfTheCombinedNameIsNeverTouched)
{
    // Each clash is tried both as a folder and as a package.
    for (const char *existing : {"A + B", "A + B.vpk"}) {
        SCOPED_TRACE(existing);
        const auto a = place("A", true, true, kFilesA);
        const auto b = place("B", false, true, kFilesB);
        if (QString(existing).endsWith(".vpk"))
            game.write(QString("tf/custom/") + existing, "users package");
        else
            writeFiles(game.custom() + existing, {{"mine.txt", "users file"}});

        // The name clash is refused. A keeps its files, B's package is untouched, and the user's
        // folder or package keeps its content.
        EXPECT_THROW(combine(a, b), KestrelError);

        EXPECT_EQ(filesBelow(game.custom() + "A"), kFilesA);
        EXPECT_FALSE(game.exists("tf/custom/B"));
        if (QString(existing).endsWith(".vpk")) {
            EXPECT_EQ(game.read(QString("tf/custom/") + existing), "users package");
            EXPECT_FALSE(game.exists("tf/custom/A + B"));
        } else {
            EXPECT_EQ(filesBelow(game.custom() + existing), Files({{"mine.txt", "users file"}}));
            EXPECT_FALSE(game.exists("tf/custom/A + B.vpk"));
        }
        EXPECT_TRUE(standInCalls(game).isEmpty());
        QDir(game.custom() + "A + B").removeRecursively();
        QFile::remove(game.custom() + "A + B.vpk");
    }
}

// The folder that unpacking A would create already holds the user's file.
TEST_F(Combine, PackageWhoseFolderAlreadyExistsIsRefusedBeforeUnpacking)
{
    const auto a = place("A", false, true, kFilesA);
    writeFiles(game.custom() + "A", {{"own.txt", "own"}});
    const auto b = place("B", true, true, kFilesB);

    EXPECT_THROW(combine(a, b), KestrelError);

    // The user's folder keeps only its own file, and B is left whole.
    EXPECT_EQ(filesBelow(game.custom() + "A"), Files({{"own.txt", "own"}}));
    EXPECT_EQ(filesBelow(game.custom() + "B"), kFilesB);
}

TEST_F(Combine, FailedUnpackStopsBeforeMerging)
{
    installStandInPacker(game, /*failing=*/true);
    const auto a = place("A", true, true, kFilesA);
    const auto b = place("B", false, true, kFilesB);

    EXPECT_THROW(combine(a, b), KestrelError);

    EXPECT_EQ(filesBelow(game.custom() + "A"), kFilesA);
    EXPECT_FALSE(game.exists("tf/custom/A + B"));
    EXPECT_FALSE(game.exists("tf/custom/A + B.vpk"));
}

// canCombine takes the dragged mod first and the target second. An Override target is refused,
// while an Override mod being dragged is accepted. The same mod twice, or a null target, is
// refused.
TEST_F(Combine, DropRule)
{
    const auto a = place("A", true, true, kFilesA);
    const auto pkg = place("P", false, true, kFilesB);
    auto over = place("O", true, true, {{"x.txt", "x"}});
    over->Category = "Override";
    EXPECT_TRUE(tools.canCombine(a, pkg));
    EXPECT_TRUE(tools.canCombine(over, a)); // the dragged row is not examined
    EXPECT_FALSE(tools.canCombine(a, over));
    EXPECT_FALSE(tools.canCombine(a, a));
    EXPECT_FALSE(tools.canCombine(a, nullptr));
}

TEST(MoveTree, KeepsRelativePathsAndNeverReplaces)
{
    TempGame game;
    const QString src = game.root() + "/src";
    const QString dst = game.root() + "/dst";
    writeFiles(src, {{"top.txt", "s-top"}, {"a/b/c/deep.txt", "s-deep"}, {"a/same.txt", "s-same"}, {".hidden", "h"}});
    writeFiles(dst, {{"a/same.txt", "d-same"}});

    // Each file moves to the same relative path below dst, the hidden file included. The dst copy
    // of a/same.txt is kept, and the source copy stays in src.
    MoveTree(src, src, dst);

    EXPECT_EQ(filesBelow(dst),
              Files({{"top.txt", "s-top"}, {"a/b/c/deep.txt", "s-deep"}, {"a/same.txt", "d-same"}, {".hidden", "h"}}));
    EXPECT_EQ(filesBelow(src), Files({{"a/same.txt", "s-same"}}));
    // Folders emptied by the move are left in place.
    EXPECT_TRUE(QFileInfo(src + "/a/b/c").isDir());
}

TEST_F(Combine, TheCombinedModKeepsTheTargetsInfoFileAndThumbnail)
{
    const auto a = place("A", true, true, kFilesA);
    writeInfo("B", {"Title=Edited B", "Description=by hand", "Category=HUD"});
    game.write("tf/custom_info/B.png", "thumbnail of B");
    const auto b = place("B", true, true, kFilesB);
    // ThumbExt tells which thumbnail file belongs to B.
    b->ThumbExt = ".png";
    combine(a, b);
    // The second mod's info file and thumbnail are renamed for "A + B.vpk", so hand edits to B
    // survive the combine.
    EXPECT_TRUE(game.read("tf/custom_info/A + B.vpk.txt").contains("Title=Edited B"));
    EXPECT_EQ(game.read("tf/custom_info/A + B.vpk.png"), "thumbnail of B");
}

// Combining moves files between the two mods' folders: a mod that is a link
// (its files live elsewhere) is refused before anything moves, either way round.
TEST_F(Combine, ALinkedFolderModIsNeverWrittenThrough)
{
    // The linked mod is tried as both the first and the second mod.
    for (const bool linkedFirst : {true, false}) {
        SCOPED_TRACE(linkedFirst);
        TempGame checkout;
        writeFiles(checkout.path("hud"), kFilesA);
        // Custom/A is a link to the hud folder of a separate temporary folder.
        ASSERT_TRUE(QFile::link(checkout.path("hud"), game.custom() + "A"));
        const auto linked = mod("A", true, true);
        const auto other = place("B", true, true, kFilesB);
        try {
            linkedFirst ? combine(linked, other) : combine(other, linked);
            ADD_FAILURE() << "combined through a link";
        } catch (const KestrelError &e) {
            EXPECT_TRUE(e.message().contains("is a link to")) << e.message().toStdString();
        }
        // Neither the linked files, B, nor the link itself changed.
        EXPECT_EQ(filesBelow(checkout.path("hud")), kFilesA);
        EXPECT_EQ(filesBelow(game.custom() + "B"), kFilesB);
        EXPECT_TRUE(QFileInfo(game.custom() + "A").isSymLink());
        // QFile::remove deletes only the link. removeRecursively could reach into the linked
        // folder, so it is used only for B.
        QFile::remove(game.custom() + "A");
        QDir(game.custom() + "B").removeRecursively();
    }
}
