#include "catalogue/ModSets.h"

#include "catalogue/ModFolderOps.h"
#include "core/KestrelError.h"

#include "FileTree.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace catalogue;
using namespace core;

namespace {

AppState gameState(const TempGame &game)
{
    AppState state;
    setGameFolders(state, game.root());
    return state;
}

// A game folder and a data folder beside it, as the window sets them.
struct ModSets : ::testing::Test {
    TempGame game;
    TempGame home;
    AppState state;
    ScriptedPrompter prompter;

    void SetUp() override
    {
        state = gameState(game);
        state.FDataFolder = home.mkdir("data/Kestrel") + QStringLiteral("/");
    }
    QString setsFolder() const { return modSetsFolder(state); }
    QStringList setFileLines(const QString &file) const
    {
        return QString::fromUtf8(home.read("data/Kestrel/sets/" + file)).split(QStringLiteral("\r\n"));
    }
};

// "c/..." lies in the custom folder, "d/..." in the disabled one; a path
// ending in "/" is an empty folder, any other a file holding its own path.
void lay(const TempGame &game, const std::vector<const char *> &paths)
{
    for (const QString p : paths) {
        const QString rel =
            (p.startsWith(u'c') ? QStringLiteral("tf/custom") : QStringLiteral("tf/custom_disabled")) + p.mid(1);
        if (rel.endsWith(u'/'))
            game.mkdir(rel);
        else
            game.write(rel, p.toUtf8());
    }
}

// Every file's contents in both mod folders, sorted: a move that replaced
// something loses one of them.
QList<QByteArray> allContents(const TempGame &game)
{
    QList<QByteArray> contents = filesBelow(game.custom()).values() + filesBelow(game.disabled()).values();
    std::sort(contents.begin(), contents.end());
    return contents;
}

struct SwitchCase {
    const char *name;
    std::vector<const char *> before;
    QStringList set;
    QStringList customAfter;
    QStringList disabledAfter;
    int enabled;
    int disabled;
    QStringList missing;
    int failures;
};

const SwitchCase switchCases[] = {
    {"FreeTargetsMoveBothWays",
     {"c/old/x", "d/new/x", "d/p.vpk"},
     {"new", "p.vpk"},
     {"new", "p.vpk"},
     {"old"},
     2,
     1,
     {},
     0},
    {"AlreadyInPlaceMovesNothing", {"c/a/x", "c/b.vpk", "d/c/x"}, {"a", "b.vpk"}, {"a", "b.vpk"}, {"c"}, 0, 0, {}, 0},
    {"PackageTakenInTheDisabledFolderStays",
     {"c/a.vpk", "d/a.vpk", "c/b/x"},
     {},
     {"a.vpk"},
     {"a.vpk", "b"},
     0,
     1,
     {},
     1},
    {"EmptyFolderInTheWayStays", {"c/hud/a.res", "d/hud/"}, {}, {"hud"}, {"hud"}, 0, 0, {}, 1},
    {"FileInTheWayOfAnEnableStays", {"d/hud/a.res", "c/hud"}, {"hud"}, {"hud"}, {"hud"}, 0, 0, {}, 1},
    {"MissingModsAreListedNotFailed",
     {"c/a/x"},
     {"a", "gone.vpk", "gone_dir.vpk"},
     {"a"},
     {},
     0,
     0,
     {"gone.vpk", "gone_dir.vpk"},
     0},
    {"PathsInTheSetReachNothing",
     {"d/a/x", "c/b/x"},
     {"../custom_disabled/a", "..", "b"},
     {"b"},
     {"a"},
     0,
     0,
     {"../custom_disabled/a", ".."},
     0},
    {"NameListedTwiceMovesOnce", {"d/a/x"}, {"a", "a"}, {"a"}, {}, 1, 0, {}, 0},
    {"SplitPackagesMoveWhole",
     {"c/p_dir.vpk", "c/p_000.vpk", "c/p_001.vpk", "d/q_dir.vpk", "d/q_000.vpk"},
     {"q_dir.vpk"},
     {"q_000.vpk", "q_dir.vpk"},
     {"p_000.vpk", "p_001.vpk", "p_dir.vpk"},
     1,
     1,
     {},
     0},
    {"SplitPartTakenKeepsThePackageWhole",
     {"c/p_dir.vpk", "c/p_000.vpk", "c/p_001.vpk", "d/p_001.vpk"},
     {},
     {"p_000.vpk", "p_001.vpk", "p_dir.vpk"},
     {"p_001.vpk"},
     0,
     0,
     {},
     1},
    // Stray numbered files in the custom folder are no enabled package: the
    // set's package is tried and told to stay.
    {"SplitEnableBlockedByAStrayPart",
     {"d/p_dir.vpk", "d/p_000.vpk", "c/p_000.vpk"},
     {"p_dir.vpk"},
     {"p_000.vpk"},
     {"p_000.vpk", "p_dir.vpk"},
     0,
     0,
     {},
     1},
};

} // namespace

// Switching moves each mod the way its check box would: only what the set
// changes, split packages whole, nothing replaced, every stay told.
TEST_F(ModSets, SwitchTable)
{
    for (const SwitchCase &c : switchCases) {
        SCOPED_TRACE(c.name);
        TempGame g;
        lay(g, c.before);
        const AppState s = gameState(g);
        const QList<QByteArray> contents = allContents(g);

        const ModSetSwitch result = switchToModSet(s, c.set);
        EXPECT_EQ(entriesOf(g.custom()), c.customAfter);
        EXPECT_EQ(entriesOf(g.disabled()), c.disabledAfter);
        EXPECT_EQ(allContents(g), contents);
        EXPECT_EQ(result.enabled, c.enabled);
        EXPECT_EQ(result.disabled, c.disabled);
        EXPECT_EQ(result.missing, c.missing);
        ASSERT_EQ(result.failures.size(), c.failures) << result.summary().toStdString();
        for (const QString &failure : result.failures)
            EXPECT_TRUE(failure.contains(u'"')) << failure.toStdString(); // names the mod
        for (const QString &name : c.missing)
            EXPECT_TRUE(result.summary().contains(name));
    }
}

TEST_F(ModSets, SaveThenSwitchBringsTheFoldersBack)
{
    lay(game, {"c/hud/x", "c/a.vpk", "c/p_dir.vpk", "c/p_000.vpk", "c/x.vpk.kestrel-tmp", "d/b/x"});
    const QStringList enabled = enabledModNames(state);
    EXPECT_EQ(enabled, QStringList({"a.vpk", "hud", "p_dir.vpk"}));
    ASSERT_TRUE(saveModSet(state, "Comp", enabled, prompter));

    ASSERT_TRUE(moveModFiles(state, KestrelMod("hud", {}, 0, true, true), false).ok());
    ASSERT_TRUE(moveModFiles(state, KestrelMod("b", {}, 0, true, false), true).ok());
    const ModSetSwitch result = switchToModSet(state, loadModSet(state, "Comp").mods);
    EXPECT_EQ(entriesOf(game.custom()), QStringList({"a.vpk", "hud", "p_000.vpk", "p_dir.vpk", "x.vpk.kestrel-tmp"}));
    EXPECT_EQ(entriesOf(game.disabled()), QStringList({"b"}));
    EXPECT_EQ(result.summary(), "Enabled 1 and disabled 1 mods.");
}

TEST_F(ModSets, MissingModsAreThoseInNeitherFolder)
{
    lay(game, {"c/a/x", "d/b.vpk", "d/p_000.vpk", "c/q_dir.vpk"});
    EXPECT_EQ(missingMods(state, {"a", "b.vpk", "gone", "p_dir.vpk", "q_dir.vpk"}), QStringList({"gone", "p_dir.vpk"}));
}

TEST_F(ModSets, NothingHappensWithoutAGameFolder)
{
    AppState none;
    none.FDataFolder = state.FDataFolder;
    EXPECT_THROW(switchToModSet(none, {"a"}), KestrelError);
    EXPECT_THROW(enabledModNames(none), KestrelError);
    EXPECT_THROW(missingMods(none, {"a"}), KestrelError);
}

struct ReadCase {
    const char *name;
    QByteArray bytes;
    QStringList mods;
    QStringList problemsMention; // one text each problem must contain, in order
};

// What a set file gives: names trimmed, empty lines skipped, duplicates and
// anything that is no single file name left out and told by line.
TEST_F(ModSets, ReadTable)
{
    const ReadCase cases[] = {
        {"EmptyFileIsAnEmptySet", "", {}, {}},
        {"AnyLineBreakAndSpaces",
         "a\r\nb.vpk\n\n  c d  \rp_dir.vpk\r\n",
         {"a", "b.vpk", "c d", "p_dir.vpk"},
         {"Empty lines skipped: 1"}},
        {"PathsAreRefused", "../x\na/b\nc\\d\n..\n.\nok\n", {"ok"}, {"Line 1", "Line 2", "Line 3", "Line 4", "Line 5"}},
        {"DuplicatesOnce", "a\nb\na\n", {"a", "b"}, {"Line 3"}},
        {"ControlCharacters", "a\tb\nc\n", {"c"}, {"control"}},
        {"Utf8WithBom",
         "\xEF\xBB\xBF\xC3\x9C"
         "ber.vpk\r\n",
         {QStringLiteral(u"\u00DCber.vpk")},
         {}},
        {"DotsInsideANameAreFine", "a..b.vpk\n", {"a..b.vpk"}, {}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.write("in.txt", c.bytes);
        const ModSetFile set = readModSetFile(path);
        EXPECT_EQ(set.mods, c.mods);
        ASSERT_EQ(set.problems.size(), c.problemsMention.size()) << set.problems.join('\n').toStdString();
        for (qsizetype i = 0; i < set.problems.size(); ++i)
            EXPECT_TRUE(set.problems[i].contains(c.problemsMention[i])) << set.problems[i].toStdString();
    }
}

// A file beyond the bound is read up to it; the line the cut fell in is
// left out rather than read as a shorter name.
TEST_F(ModSets, AHugeFileIsCutAtTheBound)
{
    QByteArray bytes;
    QStringList names;
    const int lineBytes = 14; // "mod00000.vpk\r\n"
    const int lines = static_cast<int>(kModSetFileLimit / lineBytes) + 1000;
    for (int i = 0; i < lines; ++i) {
        names << QStringLiteral("mod%1.vpk").arg(i, 5, 10, QLatin1Char('0'));
        bytes += names.back().toLatin1() + "\r\n";
    }
    ASSERT_NE(kModSetFileLimit % lineBytes, 0); // the cut falls inside a line
    const ModSetFile set = readModSetFile(home.write("huge.txt", bytes));
    // Compared whole but printed short: a failure would list 75,000 names.
    const qsizetype whole = kModSetFileLimit / lineBytes;
    ASSERT_EQ(set.mods.size(), whole);
    EXPECT_EQ(set.mods.back(), names.at(whole - 1));
    EXPECT_TRUE(set.mods == names.mid(0, whole));
    ASSERT_EQ(set.problems.size(), 1);
    EXPECT_TRUE(set.problems[0].contains("larger than")) << set.problems[0].toStdString();
}

TEST_F(ModSets, SetsAreListedSortedAndReplacedOnlyWhenTheUserSaysSo)
{
    for (const char *name : {"beta", "Alpha", "gamma"})
        ASSERT_TRUE(saveModSet(state, name, {name}, prompter));
    home.write("data/Kestrel/sets/notes.md", "not a set");
    EXPECT_EQ(listModSets(state), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_TRUE(prompter.shown.empty());

    // The same name in other letters is the same set.
    prompter.answers = {Prompter::No};
    EXPECT_FALSE(saveModSet(state, "ALPHA", {"other"}, prompter));
    EXPECT_EQ(setFileLines("Alpha.txt"), QStringList({"Alpha", ""}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("\"Alpha\"")) << prompter.shown[0].text.toStdString();

    prompter.answers = {Prompter::Yes};
    EXPECT_TRUE(saveModSet(state, "ALPHA", {"other", "more"}, prompter));
    EXPECT_EQ(setFileLines("Alpha.txt"), QStringList({"other", "more", ""}));
    EXPECT_EQ(listModSets(state), QStringList({"Alpha", "beta", "gamma"}));
}

// Whatever is typed, a set's file lies directly in the sets folder.
TEST_F(ModSets, NamesNeverLeaveTheSetsFolder)
{
    for (const char *typed : {"../../evil", "a\\..\\b", "x/y", "C:stuff"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(saveModSet(state, typed, {"a"}, prompter));
    }
    for (const char *typed : {"", "  ", "..", "."}) {
        SCOPED_TRACE(typed);
        EXPECT_THROW(saveModSet(state, typed, {"a"}, prompter), KestrelError);
        EXPECT_THROW(renameModSet(state, "x_y", typed), KestrelError);
    }
    EXPECT_EQ(treeOf(home.path("data")),
              QStringList({"Kestrel", "Kestrel/sets", "Kestrel/sets/.._.._evil.txt", "Kestrel/sets/C_stuff.txt",
                           "Kestrel/sets/a_.._b.txt", "Kestrel/sets/x_y.txt"}));
}

// A name Windows keeps for a device is refused for a new set, with the
// reason; a set file that has such a name (or another name Linux allows and
// Windows does not) is listed and used like any set: switched to, exported,
// renamed, deleted.
TEST_F(ModSets, EveryListedSetIsUsableAndDeviceNamesAreRefusedForNewOnes)
{
    ASSERT_TRUE(saveModSet(state, "mine", {"a"}, prompter));
    for (const char *typed : {"nul", "CON", "Aux.txt", "com1", "LPT9.set", " prn "}) {
        SCOPED_TRACE(typed);
        for (const auto &[what, run] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
                 {"save", [&] { saveModSet(state, typed, {"a"}, prompter); }},
                 {"rename", [&] { renameModSet(state, "mine", typed); }},
                 {"import", [&] { importModSet(state, setsFolder() + "mine.txt", typed, prompter); }}}) {
            try {
                run();
                ADD_FAILURE() << what << ": accepted";
            } catch (const KestrelError &e) {
                EXPECT_TRUE(e.message().contains("Windows keeps")) << what << ": " << e.message().toStdString();
            }
        }
    }
    EXPECT_EQ(listModSets(state), QStringList{"mine"});

    const QStringList existing = {"nul", "com1.old", "a:b", "ends in a dot.", " spaced"};
    for (const QString &name : existing)
        home.write("data/Kestrel/sets/" + name + ".txt", "b.vpk\r\n");
    QStringList listed = existing + QStringList{"mine"};
    std::sort(listed.begin(), listed.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(listModSets(state), listed);
    for (const QString &name : existing) {
        SCOPED_TRACE(name.toStdString());
        TempGame g;
        lay(g, {"c/a.vpk", "d/b.vpk"});
        const ModSetSwitch result = switchToModSet(gameState(g), loadModSet(state, name).mods);
        EXPECT_EQ(entriesOf(g.custom()), QStringList{"b.vpk"});
        EXPECT_EQ(result.enabled + result.disabled, 2);
        exportModSet(state, name, home.path("out.txt"));
        EXPECT_EQ(home.read("out.txt"), "b.vpk\r\n");
        renameModSet(state, name, "renamed");
        EXPECT_EQ(loadModSet(state, "renamed").mods, QStringList{"b.vpk"});
        deleteModSet(state, "renamed");
    }
    EXPECT_EQ(listModSets(state), QStringList{"mine"});
}

// A set file beyond the bound is read only in part; switching to that part
// would disable the mods in the rest, so the switch is refused before
// anything moves, naming the file and why.
TEST_F(ModSets, ASetFileTooLargeIsNotSwitchedTo)
{
    lay(game, {"c/kept.vpk", "d/wanted.vpk"});
    QByteArray bytes = "wanted.vpk\r\n";
    for (int i = 0; bytes.size() <= kModSetFileLimit; ++i)
        bytes += QStringLiteral("mod%1.vpk\r\n").arg(i, 6, 10, QLatin1Char('0')).toLatin1();
    bytes += "kept.vpk\r\n";
    const QString file = home.write("data/Kestrel/sets/Big.txt", bytes);

    try {
        switchToModSet(state, loadModSet(state, "Big").mods);
        ADD_FAILURE() << "switched to a set read in part";
    } catch (const KestrelError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("larger than")) << e.message().toStdString();
    }
    EXPECT_EQ(entriesOf(game.custom()), QStringList{"kept.vpk"});
    EXPECT_EQ(entriesOf(game.disabled()), QStringList{"wanted.vpk"});
}

TEST_F(ModSets, RenameDeleteExportImport)
{
    ASSERT_TRUE(saveModSet(state, "casual", {"hud", "b.vpk"}, prompter));
    ASSERT_TRUE(saveModSet(state, "comp", {"a"}, prompter));

    // Never onto another set; a change of letters only is fine.
    EXPECT_THROW(renameModSet(state, "casual", "COMP"), KestrelError);
    EXPECT_THROW(renameModSet(state, "nothing", "new"), KestrelError);
    renameModSet(state, "casual", "Casual");
    renameModSet(state, "comp", "Competitive");
    EXPECT_EQ(listModSets(state), QStringList({"Casual", "Competitive"}));
    EXPECT_EQ(loadModSet(state, "competitive").mods, QStringList{"a"});

    const QString out = home.path("shared.txt");
    exportModSet(state, "Casual", out);
    EXPECT_EQ(home.read("shared.txt"), "hud\r\nb.vpk\r\n");

    bool saved = false;
    const ModSetFile imported = importModSet(state, out, "From a friend", prompter, &saved);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(imported.problems.isEmpty());
    EXPECT_EQ(loadModSet(state, "From a friend").mods, QStringList({"hud", "b.vpk"}));

    // Importing under a taken name asks like saving does.
    home.write("other.txt", "x\n");
    importModSet(state, home.path("other.txt"), "casual", prompter, &saved);
    EXPECT_FALSE(saved);
    EXPECT_EQ(loadModSet(state, "Casual").mods, QStringList({"hud", "b.vpk"}));

    deleteModSet(state, "casual");
    EXPECT_EQ(listModSets(state), QStringList({"Competitive", "From a friend"}));
    EXPECT_THROW(deleteModSet(state, "casual"), KestrelError);
}
