#include "catalogue/ModFolderOps.h"

#include "TempGame.h"

#include <QDir>

#include <gtest/gtest.h>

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
    {"TakenByFileStaysOthersMove", Selection::WithClicked, Target::File, Op::Disable, false, false, true, false},
    {"TakenByEmptyFolderIsNotReplaced", Selection::OthersOnly, Target::EmptyFolder, Op::Enable, false, false, false,
     false},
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
            for (const KestrelModPtr &m : acting)
                deleteMod(state, *m);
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
    deleteMod(state, a);
    EXPECT_TRUE(moveMods(state, {std::make_shared<KestrelMod>(a)}, false).isEmpty());
    QDir::setCurrent(old);
    EXPECT_TRUE(game.exists("a/cfg"));
}
