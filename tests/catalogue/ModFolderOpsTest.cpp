#include "catalogue/ModFolderOps.h"
#include "core/FileOps.h"

#include "FakeTrash.h"
#include "FileTree.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

using namespace catalogue;

namespace {

enum class Selection { Empty, OthersOnly, WithClicked };
enum class Target { Free, File, EmptyFolder, SourceMissing };
enum class Op { Enable, Disable, Delete };

// Three mods side by side: "a" is the clicked row, "b" another mod that is
// selected in every case but Empty, "c" one that is selected only with
// OthersOnly. The target condition is applied to "a" in the folder it would
// go to (for Delete: the other mod folder, which must not be touched).
struct Case {
    const char *name;
    Selection selection;
    Target target;
    Op op;
    bool split; // "a" is a split package a_dir.vpk + a_000.vpk
    bool aActs; // a's files left the source folder (moved or deleted)
    bool bActs;
    bool reported; // a text says why something stayed
};

const Case cases[] = {
    {"AloneWithoutSelectionDisables", Selection::Empty, Target::Free, Op::Disable, false, true, false, false},
    {"OutsideSelectionActsAlone", Selection::OthersOnly, Target::Free, Op::Disable, false, true, false, false},
    {"InsideSelectionMovesAll", Selection::WithClicked, Target::Free, Op::Enable, false, true, true, false},
    {"TakenByFileStaysOthersMove", Selection::WithClicked, Target::File, Op::Disable, false, false, true, true},
    {"TakenByEmptyFolderIsNotReplaced", Selection::OthersOnly, Target::EmptyFolder, Op::Enable, false, false, false,
     true},
    {"MissingSourceLetsOthersMove", Selection::WithClicked, Target::SourceMissing, Op::Enable, false, false, true,
     false},
    {"SplitTakenByFileStaysWholeAndSaysWhy", Selection::WithClicked, Target::File, Op::Disable, true, false, true,
     true},
    {"SplitTakenByEmptyFolderSaysWhy", Selection::OthersOnly, Target::EmptyFolder, Op::Enable, true, false, false,
     true},
    {"SplitMovesWhole", Selection::WithClicked, Target::Free, Op::Enable, true, true, true, false},
    {"DeleteOutsideSelectionDeletesOnlyClicked", Selection::OthersOnly, Target::Free, Op::Delete, true, true, false,
     false},
    {"DeleteLeavesTheSameNameInTheOtherFolder", Selection::WithClicked, Target::File, Op::Delete, false, true, true,
     false},
    {"DeleteOfMissingFilesDeletesTheRest", Selection::WithClicked, Target::SourceMissing, Op::Delete, false, false,
     true, false},
};

} // namespace

// Enable, disable and delete on the rows a check-box click or Delete acts on:
// only those rows' files go, nothing in the way is replaced, a split package
// moves whole or not at all.
TEST(ModFolderOps, ClickedRowSelectionAndTargetTable)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame game;
        FakeTrash trash;
        ScriptedPrompter prompter;
        AppState state;
        setGameFolders(state, game.root());
        ASSERT_EQ(state.FCustomPath, game.custom());

        const bool startEnabled = c.op != Op::Enable;
        const QString from = startEnabled ? game.custom() : game.disabled();
        const QString to = startEnabled ? game.disabled() : game.custom();

        auto record = [&](const QString &name) {
            auto m = std::make_shared<KestrelMod>(name, QDateTime(), 0, true, startEnabled);
            m->Title = name;
            return m;
        };
        KestrelModPtr a = record(c.split ? QStringLiteral("a_dir.vpk") : QStringLiteral("a"));
        if (c.split) {
            a->IsFolder = false;
            a->Parts = {QStringLiteral("a_000.vpk")};
        }
        const KestrelModPtr b = record(QStringLiteral("b"));
        const KestrelModPtr cMod = record(QStringLiteral("c"));
        const QStringList aFiles = c.split ? QStringList{"a_dir.vpk", "a_000.vpk"} : QStringList{"a"};
        if (c.target != Target::SourceMissing) {
            for (const QString &f : aFiles) {
                QFile file(from + f);
                if (c.split)
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                else
                    ASSERT_TRUE(QDir().mkpath(from + f + "/cfg"));
            }
        }
        QDir().mkpath(from + "b/cfg");
        QDir().mkpath(from + "c/cfg");
        // The blocker takes the last of a's names: a split package then has
        // moved its first file before it finds the way blocked.
        const QString blocker = to + aFiles.last();
        if (c.target == Target::File) {
            QFile f(blocker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        } else if (c.target == Target::EmptyFolder) {
            ASSERT_TRUE(QDir().mkpath(blocker));
        }

        QList<KestrelModPtr> selected;
        if (c.selection == Selection::OthersOnly)
            selected = {b, cMod};
        else if (c.selection == Selection::WithClicked)
            selected = {b, a};
        const QList<KestrelModPtr> acting = modsActedOn(a, selected);
        QStringList errors;
        if (c.op == Op::Delete) {
            deleteMods(state, acting, prompter);
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            errors = moveMods(state, acting, c.op == Op::Enable);
        }

        EXPECT_EQ(!errors.isEmpty(), c.reported) << errors.join(u'\n').toStdString();
        for (const QString &f : aFiles) {
            const bool existedAtSource = c.target != Target::SourceMissing;
            EXPECT_EQ(QFileInfo::exists(from + f), existedAtSource && !c.aActs) << f.toStdString();
            if (c.op != Op::Delete && to + f != blocker) {
                EXPECT_EQ(QFileInfo::exists(to + f), c.aActs) << f.toStdString();
            }
        }
        if (c.target == Target::File) {
            QFile f(blocker);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "keep");
        } else if (c.target == Target::EmptyFolder) {
            EXPECT_TRUE(QFileInfo(blocker).isDir());
            EXPECT_TRUE(QDir(blocker).isEmpty());
        }
        EXPECT_EQ(QFileInfo::exists(from + "b/cfg"), !c.bActs);
        if (c.op != Op::Delete) {
            EXPECT_EQ(QFileInfo::exists(to + "b/cfg"), c.bActs);
        }
        EXPECT_TRUE(QFileInfo::exists(from + "c/cfg"));
    }
}

// Before a game folder is in use nothing moves or goes, wherever the program runs.
TEST(ModFolderOps, NoGameFolderTouchesNothing)
{
    TempGame game;
    game.mkdir("a/cfg");
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(game.root()));
    AppState state;
    setGameFolders(state, QString());
    EXPECT_TRUE(state.FCustomPath.isEmpty());
    KestrelMod a(QStringLiteral("a"), QDateTime(), 0, true, true);
    ScriptedPrompter prompter;
    prompter.answers = {core::Prompter::Yes};
    deleteMods(state, {std::make_shared<KestrelMod>(a)}, prompter);
    EXPECT_TRUE(moveMods(state, {std::make_shared<KestrelMod>(a)}, false).isEmpty());
    QDir::setCurrent(old);
    EXPECT_TRUE(game.exists("a/cfg"));
}

// Delete sends a mod's files (every file of a split package) to the trash.
// When the trash refuses, one question decides for the whole Delete: Yes
// removes them for good, No keeps every mod whole. The other folder and the
// info folder are never touched.
TEST(ModFolderOps, DeleteGoesToTheTrashOrAsksOnce)
{
    enum class Trash { Takes, Refuses };
    const struct {
        const char *name;
        Trash trash;
        core::Prompter::Button answer; // to "delete permanently?", when it is asked
        bool gone;                     // the mods left their folder
        bool inTrash;                  // ...into the trash
    } cases[] = {
        {"TrashTakesAll", Trash::Takes, core::Prompter::NoButton, true, true},
        {"RefusedAndYesDeletesForGood", Trash::Refuses, core::Prompter::Yes, true, false},
        {"RefusedAndNoKeepsEveryMod", Trash::Refuses, core::Prompter::No, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame game;
        FakeTrash trash;
        if (c.trash == Trash::Refuses)
            trash.refuse();
        ScriptedPrompter prompter;
        if (c.answer != core::Prompter::NoButton)
            prompter.answers = {c.answer};
        AppState state;
        setGameFolders(state, game.root());
        for (const char *f : {"Pack_dir.vpk", "Pack_000.vpk", "Pack_001.vpk"})
            game.write(QStringLiteral("tf/custom/") + f, f);
        game.write("tf/custom_disabled/hud/resource/ui.res", "ui");
        game.write("tf/custom_disabled/Pack_dir.vpk", "other");
        game.write("tf/custom_info/hud.txt", "Title=HUD\r\n");
        auto pack = std::make_shared<KestrelMod>(QStringLiteral("Pack_dir.vpk"), QDateTime(), 0, false, true);
        pack->Parts = {QStringLiteral("Pack_000.vpk"), QStringLiteral("Pack_001.vpk")};
        auto hud = std::make_shared<KestrelMod>(QStringLiteral("hud"), QDateTime(), 0, true, false);

        deleteMods(state, {pack, hud}, prompter);

        const QStringList packFiles = {"Pack_000.vpk", "Pack_001.vpk", "Pack_dir.vpk"};
        EXPECT_EQ(entriesOf(game.custom()), c.gone ? QStringList() : packFiles);
        EXPECT_EQ(entriesOf(game.disabled()),
                  c.gone ? QStringList({"Pack_dir.vpk"}) : QStringList({"Pack_dir.vpk", "hud"}));
        EXPECT_EQ(game.read("tf/custom_disabled/Pack_dir.vpk"), "other");
        EXPECT_TRUE(game.exists("tf/custom_info/hud.txt"));
        if (c.inTrash) {
            EXPECT_EQ(entriesOf(trash.files()), QStringList({"Pack_000.vpk", "Pack_001.vpk", "Pack_dir.vpk", "hud"}));
            EXPECT_EQ(filesBelow(trash.files()).value("hud/resource/ui.res"), "ui");
        } else {
            EXPECT_TRUE(entriesOf(trash.files()).isEmpty());
        }
        // One question for the whole Delete, and only when the trash refused.
        const QStringList asked = prompter.textsOf("ask");
        ASSERT_EQ(asked.size(), c.trash == Trash::Refuses ? 1 : 0);
        if (!asked.isEmpty()) {
            EXPECT_EQ(prompter.shown[0].caption, "Delete permanently?");
            EXPECT_EQ(prompter.shown[0].buttons, core::Prompter::Yes | core::Prompter::No);
            EXPECT_TRUE(asked[0].contains("Pack_dir.vpk"));
        }
    }
}

// A move the file system refuses is told; while the game runs it is put
// down to the game. A name taken in the target is never the game's fault.
TEST(ModFolderOps, AFailedMoveNamesTheRunningGame)
{
    enum class Cause { NoTargetFolder, NameTaken };
    const struct {
        const char *name;
        Cause cause;
        bool split;
        bool running;
        const char *said; // the start of the text, empty: nothing is said
    } cases[] = {
        {"RefusedWhileRunning", Cause::NoTargetFolder, false, true,
         "\"a\" is in use by Team Fortress 2; close the game and try again."},
        {"SplitRefusedWhileRunning", Cause::NoTargetFolder, true, true,
         "\"a\" is in use by Team Fortress 2; close the game and try again."},
        {"RefusedWithoutTheGame", Cause::NoTargetFolder, false, false, "\"a\" could not be moved:"},
        {"SplitRefusedWithoutTheGame", Cause::NoTargetFolder, true, false,
         "The split package \"a\" was left where it was:"},
        {"TakenWhileRunningIsNoFaultOfTheGame", Cause::NameTaken, false, true,
         "\"a\" was not disabled: the name \"a.vpk\" is already taken in "},
        {"SplitTakenWhileRunningIsNoFaultOfTheGame", Cause::NameTaken, true, true,
         "\"a\" was not disabled: the name \"a_000.vpk\" is already taken in "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame game;
        AppState state;
        setGameFolders(state, game.root());
        const QStringList files = c.split ? QStringList{"a_dir.vpk", "a_000.vpk"} : QStringList{"a.vpk"};
        for (const QString &f : files)
            game.write("tf/custom/" + f, "mod");
        if (c.cause == Cause::NoTargetFolder)
            ASSERT_TRUE(QDir(game.disabled()).removeRecursively());
        else
            game.write("tf/custom_disabled/" + files.last(), "other");
        auto a = std::make_shared<KestrelMod>(files.first(), QDateTime(), 0, false, true);
        a->Title = QStringLiteral("a");
        if (c.split)
            a->Parts = {files.last()};

        const QStringList errors = moveMods(state, {a}, false, [&] { return c.running; });

        const QString said = QString::fromUtf8(c.said);
        ASSERT_EQ(errors.size(), said.isEmpty() ? 0 : 1) << errors.join(u'\n').toStdString();
        if (!said.isEmpty()) {
            EXPECT_TRUE(errors[0].startsWith(said)) << errors[0].toStdString();
        }
        QStringList stayed = files;
        stayed.sort();
        EXPECT_EQ(entriesOf(game.custom()), stayed);
    }
}

// A mod whose name is taken where it would go stays where it is, and the
// text names the name, the folder and what to do.
TEST(ModFolderOps, EnablingAModWhoseNameIsTakenSaysWhereAndWhatToDo)
{
    TempGame game;
    AppState state;
    setGameFolders(state, game.root());
    game.write("tf/custom/coolhud/resource/ui/hudplayerhealth.res", "enabled one");
    game.write("tf/custom_disabled/coolhud/resource/ui/hudplayerhealth.res", "disabled one");
    auto hud = std::make_shared<KestrelMod>(QStringLiteral("coolhud"), QDateTime(), 0, true, false);
    hud->Title = QStringLiteral("Cool HUD");

    EXPECT_EQ(moveMods(state, {hud}, true, [] { return false; }),
              QStringList{"\"Cool HUD\" was not enabled: the name \"coolhud\" is already taken in \"" +
                          QDir::toNativeSeparators(game.root() + "/tf/custom") +
                          "\". Rename or delete one of the two, then enable it again."});
    EXPECT_EQ(game.read("tf/custom/coolhud/resource/ui/hudplayerhealth.res"), "enabled one");
    EXPECT_EQ(game.read("tf/custom_disabled/coolhud/resource/ui/hudplayerhealth.res"), "disabled one");
}

// A mod is kept whole: when the trash takes some of a split package's files
// and refuses the next (here a dangling link, which Qt's trash does not
// take), No brings back what went to the trash.
TEST(ModFolderOps, NoToDeletingForGoodKeepsASplitPackageWhole)
{
    TempGame game;
    FakeTrash trash;
    ScriptedPrompter prompter;
    prompter.answers = {core::Prompter::No};
    AppState state;
    setGameFolders(state, game.root());
    game.write("tf/custom/Pack_dir.vpk", "dir");
    game.write("tf/custom/Pack_000.vpk", "000");
    ASSERT_TRUE(QFile::link(game.path("gone.vpk"), game.custom() + "Pack_001.vpk"));
    auto pack = std::make_shared<KestrelMod>(QStringLiteral("Pack_dir.vpk"), QDateTime(), 0, false, true);
    pack->Parts = {QStringLiteral("Pack_000.vpk"), QStringLiteral("Pack_001.vpk")};

    deleteMods(state, {pack}, prompter);

    ASSERT_EQ(prompter.textsOf("ask").size(), 1u);
    EXPECT_EQ(entriesOf(game.custom()), QStringList({"Pack_000.vpk", "Pack_001.vpk", "Pack_dir.vpk"}));
    EXPECT_EQ(game.read("tf/custom/Pack_000.vpk"), "000");
    EXPECT_TRUE(entriesOf(trash.files()).isEmpty());
}

// Deleting for good can fail (files on a read-only file system, files held):
// one message after the Delete names the mod, the files that stay and the
// system's reason, the first few of them and how many more. What could go,
// went; a mod deleted whole is not mentioned.
TEST(ModFolderOps, AFailedDeletionForGoodSaysWhatStaysAndWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a read-only file system inside a mod needs root";
    TempGame game;
    game.write("tf/custom/hud/resource/ui.res", "ui");
    game.write("tf/custom/other.vpk", "other");
    const QString held = game.mkdir("tf/custom/hud/materials");
    const QByteArray mountPoint = QFile::encodeName(held);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    for (int i = 1; i <= 7; ++i) {
        QFile skin(held + QStringLiteral("/skin%1.vtf").arg(i));
        ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    FakeTrash trash;
    trash.refuse();
    ScriptedPrompter prompter;
    prompter.answers = {core::Prompter::Yes};
    AppState state;
    setGameFolders(state, game.root());
    auto hud = std::make_shared<KestrelMod>(QStringLiteral("hud"), QDateTime(), 0, true, true);
    hud->Title = QStringLiteral("Blue HUD");
    auto other = std::make_shared<KestrelMod>(QStringLiteral("other.vpk"), QDateTime(), 0, false, true);

    deleteMods(state, {hud, other}, prompter);

    EXPECT_FALSE(game.exists("tf/custom/other.vpk"));
    EXPECT_FALSE(game.exists("tf/custom/hud/resource"));
    EXPECT_EQ(entriesOf(held).size(), 7);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].caption, "Delete permanently?");
    const ScriptedPrompter::Shown &told = prompter.shown[1];
    EXPECT_EQ(told.caption, "Not deleted");
    EXPECT_EQ(told.icon, core::Prompter::Icon::Warning);
    EXPECT_TRUE(told.text.contains("\"Blue HUD\": " + game.custom() + "hud")) << told.text.toStdString();
    EXPECT_EQ(told.text.count("Read-only file system"), 5) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(held + "/skin")) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains("and 2 more")) << told.text.toStdString();
    EXPECT_FALSE(told.text.contains("other.vpk")) << told.text.toStdString();
}

// A mod that is a link is deleted as a link, into the trash or for good: what
// it points to stays whole.
TEST(ModFolderOps, ALinkedModIsDeletedAsALink)
{
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        TempGame game;
        TempGame checkout;
        checkout.write("hud/resource/ui.res", "ui");
        FakeTrash trash;
        if (refuse)
            trash.refuse();
        ScriptedPrompter prompter;
        prompter.answers = {core::Prompter::Yes};
        AppState state;
        setGameFolders(state, game.root());
        ASSERT_TRUE(QFile::link(checkout.path("hud"), game.custom() + "hud"));
        auto hud = std::make_shared<KestrelMod>(QStringLiteral("hud"), QDateTime(), 0, true, true);
        deleteMods(state, {hud}, prompter);
        EXPECT_FALSE(core::pathExists(game.custom() + "hud"));
        EXPECT_EQ(checkout.read("hud/resource/ui.res"), "ui");
        if (!refuse) {
            EXPECT_TRUE(QFileInfo(trash.files() + "hud").isSymLink());
        }
    }
}
