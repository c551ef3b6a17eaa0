/*
 * Tests renameMod on a real temporary game folder, and the helpers that name a mod one step
 * earlier or later in the load order. Each rename row builds a fresh RenameFixture and snapshots
 * its tree before renaming. A row that succeeds is checked against the snapshot mapped through the
 * row's moves; a refused row is checked on its error text and on an unchanged tree. The order
 * tests give a copy of a mod the suggested name and expect loadOrder to differ by exactly one swap
 * with a neighbour. Seeded random mod sets widen that check.
 */
#include "catalogue/ModRename.h"

#include "catalogue/LoadOrder.h"
#include "catalogue/ModFolderOps.h"
#include "core/FileNames.h"

#include "FileTree.h"
#include "ModNames.h"
#include "ReadOnlyFolder.h"
#include "TempGame.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <utility>
#include <vector>

using namespace catalogue;

namespace {

// A game folder shaped like a player's: a folder mod with its info file and
// thumbnail, a package, a split package and a disabled mod. Every file holds
// its own path below tf/, so a test sees where each one went.
struct RenameFixture {
    TempGame game;
    AppState state;
    // Members initialise in declaration order, so game exists before game.path is called here.
    QString tf = game.path(QStringLiteral("tf"));

    explicit RenameFixture(const std::vector<const char *> &extra = {})
    {
        // Points state's folders at the temporary game, so renameMod and state.FInfoPath work
        // inside it.
        setGameFolders(state, game.root());
        // A folder mod with info file and thumbnail, a package with its info file, a split package
        // x with a directory file and two numbered files, and a mod that exists only in
        // custom_disabled.
        for (const char *f :
             {"custom/hud/resource/ui/hudplayerhealth.res", "custom_info/hud.txt", "custom_info/hud.png",
              "custom/pack.vpk", "custom_info/pack.vpk.txt", "custom/x_dir.vpk", "custom/x_000.vpk", "custom/x_001.vpk",
              "custom_disabled/old/materials/a.vmt", "custom_info/old.txt"})
            write(f);
        for (const char *f : extra)
            write(f);
    }

    void write(const char *rel) const { game.write(QStringLiteral("tf/") + QLatin1String(rel), rel); }
    // Every file below tf/ with what it holds, and every folder: what a
    // refused rename must leave as it was.
    std::pair<QStringList, QMap<QString, QByteArray>> listing() const { return {treeOf(tf), filesBelow(tf)}; }
};

// A record as the scan makes it; ThumbExt left empty, as an older scan may have it.
KestrelMod record(const char *name, bool enabled, const std::vector<const char *> &parts = {})
{
    const QString n = QLatin1String(name);
    // IsFolder is true unless the name ends in ".vpk", and the date is null. Only Name, Enabled
    // and Parts matter to renameMod here.
    KestrelMod mod(n, QDateTime(), 0, !n.endsWith(u".vpk"), enabled);
    for (const char *p : parts)
        mod.Parts << QLatin1String(p);
    return mod;
}

// One row of the rename table. A folder in moved stands for everything below it (see movedPath),
// and every string in error must appear in the refusal message.
struct RenameCase {
    const char *label;
    std::vector<const char *> extra; // files below tf/ besides the fixture's
    const char *mod;
    bool enabled;
    std::vector<const char *> parts;
    const char *newBase;
    std::vector<std::pair<const char *, const char *>> moved; // below tf/: old path -> new path
    std::vector<const char *> newParts;
    std::vector<const char *> error; // parts of the error; none: the rename succeeds
};

const RenameCase renameCases[] = {
    {"FolderTakesInfoFileAndThumbnailAlong",
     {},
     "hud",
     true,
     {},
     "hud2",
     {{"custom/hud", "custom/hud2"},
      {"custom_info/hud.txt", "custom_info/hud2.txt"},
      {"custom_info/hud.png", "custom_info/hud2.png"}},
     {},
     {}},
    {"DisabledModIsRenamedWhereItLies",
     {},
     "old",
     false,
     {},
     "0old",
     {{"custom_disabled/old", "custom_disabled/0old"}, {"custom_info/old.txt", "custom_info/0old.txt"}},
     {},
     {}},
    {"PackageKeepsItsExtensionAndThumbnailInAnyCase",
     {"custom_info/pack.vpk.JPG"},
     "pack.vpk",
     true,
     {},
     "zpack",
     {{"custom/pack.vpk", "custom/zpack.vpk"},
      {"custom_info/pack.vpk.txt", "custom_info/zpack.vpk.txt"},
      {"custom_info/pack.vpk.JPG", "custom_info/zpack.vpk.jpg"}},
     {},
     {}},
    {"SplitPackageRenamesEveryNumberedFile",
     {},
     "x_dir.vpk",
     true,
     {"x_000.vpk", "x_001.vpk"},
     "y",
     {{"custom/x_dir.vpk", "custom/y_dir.vpk"},
      {"custom/x_000.vpk", "custom/y_000.vpk"},
      {"custom/x_001.vpk", "custom/y_001.vpk"}},
     {"y_000.vpk", "y_001.vpk"},
     {}},
    {"LetterCaseOnlyIsAllowed",
     {},
     "hud",
     true,
     {},
     "HUD",
     {{"custom/hud", "custom/HUD"},
      {"custom_info/hud.txt", "custom_info/HUD.txt"},
      {"custom_info/hud.png", "custom_info/HUD.png"}},
     {},
     {}},
    {"TakenInCustom",
     {"custom/hud2/x.res"},
     "hud",
     true,
     {},
     "hud2",
     {},
     {},
     {"\"hud2\" is taken: tf/custom already holds a mod of that name."}},
    {"TakenInDisabled", {"custom_disabled/hud2/x.res"}, "hud", true, {}, "hud2", {}, {}, {"tf/custom_disabled"}},
    {"TakenInAnotherLetterCase", {"custom/HUD2/x.res"}, "hud", true, {}, "hud2", {}, {}, {"\"HUD2\"", "letter case"}},
    {"EnabledModTakesNoNameOfTheDisabledFolder",
     {},
     "hud",
     true,
     {},
     "OLD",
     {},
     {},
     {"tf/custom_disabled already holds \"old\""}},
    {"TakenByANumberedFile",
     {"custom_disabled/y_001.vpk"},
     "x_dir.vpk",
     true,
     {"x_000.vpk", "x_001.vpk"},
     "y",
     {},
     {},
     {"\"y_001.vpk\""}},
    {"TakenByAnInfoFileAlone",
     {"custom_info/hud2.txt"},
     "hud",
     true,
     {},
     "hud2",
     {},
     {},
     {"the info folder already holds \"hud2.txt\""}},
    {"TakenByAThumbnailAlone", {"custom_info/Hud2.BMP"}, "hud", true, {}, "hud2", {}, {}, {"\"Hud2.BMP\""}},
    {"OwnNameIsRefused", {}, "pack.vpk", true, {}, "pack", {}, {}, {"already has that name"}},
    {"MissingModIsRefused", {}, "gone", true, {}, "gone2", {}, {}, {"\"gone\"", "rescan"}},
    {"MissingNumberedFileIsRefused",
     {},
     "x_dir.vpk",
     true,
     {"x_000.vpk", "x_001.vpk", "x_002.vpk"},
     "y",
     {},
     {},
     {"\"x_002.vpk\""}},
};

// The path a file has after the moves: a moved folder takes what it holds along.
QString movedPath(const QString &path, const RenameCase &c)
{
    // The first matching move wins. The '/' boundary keeps "custom/hud" from matching
    // "custom/hud2/…", while "custom/hud/resource/ui/hudplayerhealth.res" becomes
    // "custom/hud2/resource/ui/hudplayerhealth.res".
    for (const auto &[from, to] : c.moved) {
        const QString f = QLatin1String(from);
        if (path == f || path.startsWith(f + u'/'))
            return QLatin1String(to) + path.mid(f.size());
    }
    return path;
}

// Compares both the folder list, which catches folders made or left behind, and every file's path
// and contents.
void expectUnchanged(const RenameFixture &fixture, const std::pair<QStringList, QMap<QString, QByteArray>> &before)
{
    const auto after = fixture.listing();
    EXPECT_EQ(after.first, before.first);
    EXPECT_TRUE(after.second == before.second);
}

} // namespace

// Renames on disk: the mod's files move with their info file and thumbnail,
// and a refused rename changes nothing.
TEST(ModRename, RenameTable)
{
    for (const RenameCase &c : renameCases) {
        SCOPED_TRACE(c.label);
        // Each row gets a fresh game folder, so no row sees another row's moves.
        const RenameFixture fixture(c.extra);
        const KestrelMod mod = record(c.mod, c.enabled, c.parts);
        const auto before = fixture.listing();

        const ModRename result = renameMod(fixture.state, mod, QLatin1String(c.newBase));

        for (const char *part : c.error)
            EXPECT_TRUE(result.status.why().contains(QLatin1String(part))) << result.status.why().toStdString();
        // Every refusal ends with the same sentence and leaves the result's name and parts as the
        // record had them.
        if (!c.error.empty()) {
            EXPECT_TRUE(result.status.why().endsWith(u"Nothing was renamed.")) << result.status.why().toStdString();
            EXPECT_EQ(result.newName, mod.Name);
            EXPECT_EQ(result.newParts, mod.Parts);
            expectUnchanged(fixture, before);
            continue;
        }
        EXPECT_TRUE(result.status.ok()) << result.status.why().toStdString();
        // The expected name comes from renamedFileName, so extension rules such as keeping ".vpk"
        // are not repeated here.
        EXPECT_EQ(result.newName, renamedFileName(mod, QLatin1String(c.newBase)));
        QStringList parts;
        for (const char *p : c.newParts)
            parts << QLatin1String(p);
        EXPECT_EQ(result.newParts, parts);
        QMap<QString, QByteArray> expected;
        // Each original file is mapped through the row's moves. The key check shows that no file
        // appeared or vanished; the map check shows that each file holds the bytes it held before.
        for (auto it = before.second.cbegin(); it != before.second.cend(); ++it)
            expected.insert(movedPath(it.key(), c), it.value());
        const QMap<QString, QByteArray> after = filesBelow(fixture.tf);
        EXPECT_EQ(after.keys(), expected.keys());
        EXPECT_TRUE(after == expected);
    }
}

// Names no file system everywhere takes are refused before anything is looked at.
TEST(ModRename, InvalidNamesAreRefused)
{
    const RenameFixture fixture;
    const auto before = fixture.listing();
    // Empty and dot names, path and reserved characters, a control character, a trailing dot or
    // space, device names in any letter case and with an extension, and the reserved work suffixes
    // in any letter case.
    for (const char *name : {"",
                             ".",
                             "..",
                             "a/b",
                             "a\\b",
                             "a:b",
                             "a<b",
                             "a>b",
                             "a|b",
                             "a?b",
                             "a*b",
                             "a\"b",
                             "tab\tname",
                             "dot.",
                             "space ",
                             "CON",
                             "con.hud",
                             "Lpt9",
                             "nul",
                             "COM1",
                             "hud.kestrel-old",
                             "Hud.Kestrel-Unpack2",
                             "x.kestrel-part"}) {
        SCOPED_TRACE(name);
        const ModRename result = renameMod(fixture.state, record("hud", true), QLatin1String(name));
        // Each refusal begins by quoting the rejected name, and the tree must be untouched, so
        // these checks run before any file is looked at.
        EXPECT_TRUE(result.status.why().startsWith(QStringLiteral("The name \"%1\" ").arg(QLatin1String(name))))
            << result.status.why().toStdString();
        EXPECT_EQ(result.newName, QStringLiteral("hud"));
        expectUnchanged(fixture, before);
    }
}

// A move that fails after others were done puts them back: the info folder
// refuses every change (also to root), after the mod itself has moved.
TEST(ModRename, FailedMoveIsUndone)
{
    const RenameFixture fixture;
    const auto before = fixture.listing();
    ModRename result;
    {
        // The inner braces release the lock before the listing is compared. Where the folder
        // cannot be locked, the test is skipped rather than failing.
        const ReadOnlyFolder locked(fixture.state.FInfoPath);
        if (!locked.held())
            GTEST_SKIP() << locked.whyNot().toStdString();
        result = renameMod(fixture.state, record("hud", true), QStringLiteral("hud2"));
    }
    EXPECT_TRUE(result.status.why().endsWith(u"Nothing was renamed.")) << result.status.why().toStdString();
    expectUnchanged(fixture, before);
}

namespace {

struct ModSpec {
    const char *name; // a package when it ends in ".vpk", a split package in "_dir.vpk", else a folder
    bool enabled = true;
};

// Every record comes from record(), so IsFolder follows the name and there are no parts.
QList<KestrelModPtr> modsOf(const std::vector<ModSpec> &specs)
{
    QList<KestrelModPtr> mods;
    for (const ModSpec &s : specs)
        mods << std::make_shared<KestrelMod>(record(s.name, s.enabled));
    return mods;
}

// The new name moves the mod one place in the load order (step -1 earlier,
// +1 later) and nothing else; it ends in the mod's base name, is a valid
// file name and is no listed mod's base name in any letter case.
void expectOneStep(const QList<KestrelModPtr> &mods, const KestrelModPtr &mod, int step, const QString &newBase)
{
    // Example: with alpha, bravo, charlie and delta, delta at step -1 should give alpha, bravo,
    // delta, charlie. A name such as "cdelta" sorts between bravo and charlie, so it would pass
    // with a one-character prefix.
    SCOPED_TRACE(newBase.toStdString());
    QStringList expected = namesOf(loadOrder(mods));
    const qsizetype at = expected.indexOf(mod->Name);
    ASSERT_GE(at, 0);
    ASSERT_TRUE(at + step >= 0 && at + step < expected.size());
    expected.swapItemsAt(at, at + step);

    QList<KestrelModPtr> renamed = mods;
    // The rename is applied to a copy, so the caller's shared record keeps its name for the later
    // checks.
    const auto copy = std::make_shared<KestrelMod>(*mod);
    copy->Name = renamedFileName(*mod, newBase);
    renamed[mods.indexOf(mod)] = copy;
    QStringList after = namesOf(loadOrder(renamed));
    // The new name is put back to the old one, so the two orders compare name for name.
    after.replace(after.indexOf(copy->Name), mod->Name);
    EXPECT_EQ(after, expected);

    // The base must keep the old base at its end, be a valid file name, and differ in case-folded
    // form from every listed base, disabled mods and the mod itself included.
    EXPECT_TRUE(newBase.endsWith(modBaseName(*mod)));
    EXPECT_EQ(core::fileNameProblem(newBase), QString());
    for (const KestrelModPtr &m : mods) {
        EXPECT_NE(modBaseName(*m).toCaseFolded(), newBase.toCaseFolded()) << m->Name.toStdString();
    }
}

QString oneStepName(const KestrelMod &mod, const QList<KestrelModPtr> &mods, int step)
{
    return step < 0 ? loadEarlierName(mod, mods) : loadLaterName(mod, mods);
}

struct OrderCase {
    const char *label;
    std::vector<ModSpec> mods;
    const char *mod;
    int step;          // -1 earlier, +1 later
    bool moves;        // false: no name is given
    // The prefix is the characters added in front of the old base name.
    int longestPrefix; // the most characters the prefix may have; 0: not checked
};

const std::vector<ModSpec> kFolders = {{"alpha"}, {"bravo"}, {"charlie"}, {"delta"}};

// Disabled mods and the ends of the order get no name. Hud and hud are equal once lower-cased, so
// no name fits between them. For BRAVO moving later, the only one-letter choice is d + bravo,
// between charlie and delta. That choice is taken by the disabled "dbravo", so the prefix may need
// two characters.
const OrderCase orderCases[] = {
    {"FolderEarlier", kFolders, "delta", -1, true, 1},
    {"FolderLater", kFolders, "bravo", +1, true, 1},
    {"SecondBecomesFirst", kFolders, "bravo", -1, true, 1},
    {"NextToLastBecomesLast", kFolders, "charlie", +1, true, 1},
    {"FirstHasNoEarlier", kFolders, "alpha", -1, false, 0},
    {"LastHasNoLater", kFolders, "delta", +1, false, 0},
    {"DisabledHasNoEarlier", {{"alpha"}, {"bravo"}, {"charlie", false}}, "charlie", -1, false, 0},
    {"DisabledHasNoLater", {{"alpha", false}, {"bravo"}, {"charlie"}}, "alpha", +1, false, 0},
    {"PackageAmongFolders", {{"hud"}, {"hud-x"}, {"hud.vpk"}}, "hud.vpk", -1, true, 0},
    {"FolderAmongPackages", {{"a.vpk"}, {"b"}, {"b.vpk"}, {"c.vpk"}}, "b", +1, true, 1},
    {"SplitPackageEarlier", {{"x"}, {"x-1"}, {"x_dir.vpk"}, {"x_a"}}, "x_dir.vpk", -1, true, 0},
    {"SplitPackageLater", {{"x"}, {"x-1"}, {"x_dir.vpk"}, {"x_a"}}, "x_dir.vpk", +1, true, 0},
    {"UnderscoreAndDigitsEarlier", {{"hud_1"}, {"hud_10"}, {"hud_2"}}, "hud_2", -1, true, 0},
    {"UnderscoreAndDigitsLater", {{"hud_1"}, {"hud_10"}, {"hud_2"}}, "hud_1", +1, true, 0},
    {"DigitsBelowDigits", {{"0"}, {"00"}, {"1"}}, "1", -1, true, 0},
    {"CapitalsSortAsLowerCase",
     {{"Alpha"}, {"BRAVO"}, {"charlie"}, {"Delta"}, {"dbravo", false}},
     "BRAVO",
     +1,
     true,
     2},
    {"ShortestPrefixTakenByDisabledMod", {{"b"}, {"c"}, {"0c", false}, {"1C", false}}, "c", -1, true, 1},
    {"NeighboursDifferLateEarlier", {{"hud_settings_blue"}, {"hud_settings_bluf"}, {"zed"}}, "zed", -1, true, 0},
    {"NeighboursDifferLateLater", {{"a"}, {"hud_settings_blue"}, {"hud_settings_bluf"}}, "a", +1, true, 0},
    {"BelowADashFolder", {{"-"}, {"-x_dir.vpk"}}, "-x_dir.vpk", -1, true, 1},
    {"NeighboursEqualInLowerCase", {{"Hud"}, {"hud"}, {"zed"}}, "zed", -1, false, 0},
};

} // namespace

// One step earlier or later over the kinds of names mods have.
TEST(ModRename, OneStepTable)
{
    for (const OrderCase &c : orderCases) {
        SCOPED_TRACE(c.label);
        const QList<KestrelModPtr> mods = modsOf(c.mods);
        // Finds the mod by its exact Name; the assertion below stops the row if the table names no
        // listed mod.
        KestrelModPtr mod;
        for (const KestrelModPtr &m : mods)
            if (m->Name == QLatin1String(c.mod))
                mod = m;
        ASSERT_TRUE(mod);
        const QString name = oneStepName(*mod, mods, c.step);
        if (!c.moves) {
            EXPECT_EQ(name, QString());
            continue;
        }
        ASSERT_FALSE(name.isEmpty());
        expectOneStep(mods, mod, c.step, name);
        if (c.longestPrefix > 0) {
            // Size difference between the new name and the base equals the prefix length, since
            // the new name ends in the base.
            EXPECT_LE(name.size() - modBaseName(*mod).size(), c.longestPrefix);
        }
    }
}

// Every enabled mod of generated sets moves one step either way, and only the
// first and last have no name that way.
TEST(ModRename, OneStepForEveryModOfGeneratedSets)
{
    // Pieces mix letter cases, underscore, dash, digits and a space, so generated names reach the
    // lower-casing, split-package and digit-ordering cases.
    const char *pieces[] = {"hud", "Hud", "HUD", "sky", "Sky", "x", "_", "-", "1", "10", "2", "0", "z", "a b"};
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        QList<KestrelModPtr> mods;
        QSet<QString> bases;
        for (int i = 0; i < 40; ++i) {
            QString base;
            // pick(3) gives 0 to 2, so each base joins one to three pieces.
            for (int k = pick(3); k >= 0; --k)
                base += QLatin1String(pieces[pick(int(std::size(pieces)))]);
            // Invalid names and bases already used in any letter case are skipped. Fewer than 40
            // mods may result, hence the check for more than 10.
            if (!core::fileNameProblem(base).isEmpty() || bases.contains(base.toCaseFolded()))
                continue;
            bases.insert(base.toCaseFolded());
            // Kind 0 makes a folder, 1 a package and 2 a split package's directory file. pick(5)
            // != 0 leaves about one mod in five disabled.
            const int kind = pick(3);
            const QString name = kind == 0 ? base : kind == 1 ? base + QStringLiteral(".vpk") : splitDirName(base);
            mods << std::make_shared<KestrelMod>(name, QDateTime(), 0, kind == 0, pick(5) != 0);
        }
        const QList<KestrelModPtr> ordered = loadOrder(mods);
        ASSERT_GT(ordered.size(), 10);
        for (qsizetype at = 0; at < ordered.size(); ++at) {
            const KestrelModPtr &mod = ordered[at];
            SCOPED_TRACE(mod->Name.toStdString());
            for (const int step : {-1, +1}) {
                const QString name = oneStepName(*mod, mods, step);
                // Only the first mod in the order lacks an earlier name, and only the last lacks a
                // later one.
                if (at + step < 0 || at + step >= ordered.size()) {
                    EXPECT_EQ(name, QString());
                    continue;
                }
                ASSERT_FALSE(name.isEmpty()) << step;
                expectOneStep(mods, mod, step, name);
            }
        }
        for (const KestrelModPtr &mod : mods) {
            if (!mod->Enabled) {
                // The joined string is empty only when both names are empty.
                EXPECT_EQ(loadEarlierName(*mod, mods) + loadLaterName(*mod, mods), QString());
            }
        }
    }
}
