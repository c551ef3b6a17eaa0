/*
 * These tests lay out real folder mods, whole VPK packages and split packages in a temporary
 * game's custom and disabled folders. They then run the mod scan, feed the scanned records to a
 * ContentIndex and check load order, conflict reports and how many mods each update reads.
 * Catalogue ties a TempGame to an AppState whose paths point into it, so scan() fills
 * state.FModList and record() looks names up there. index.update takes the records of a scan, so
 * it runs after one. The describe helpers flatten reports into one-line strings so whole reports
 * compare as string lists, and the last test runs the same work on a BackgroundIndex worker.
 */
#include "catalogue/ContentIndex.h"
#include "IndexWait.h"
#include "ModNames.h"
#include "SplitVpk.h"
#include "TempGame.h"
#include "catalogue/BackgroundIndex.h"
#include "catalogue/LoadOrder.h"
#include "catalogue/ModScan.h"
#include "vpk/VpkPacker.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// Folder is a plain directory, Package a single .vpk, and Split a "_dir.vpk" whose data sits in
// numbered archives such as "bad_000.vpk".
enum class Kind { Folder, Package, Split };

// One mod of a fixture: where it lies, what it is and the files it holds.
struct ModLayout {
    QString name; // folder name, or package base name ("hud" for hud.vpk / hud_dir.vpk)
    Kind kind = Kind::Folder;
    QStringList files;
    // False puts the mod in the disabled folder (see folderOf), where the scan still records it
    // but the game does not mount it.
    bool enabled = true;
};

// Gives the name the mod has on disk, which is also the name its scan record carries; for example
// {"skin", Split} gives "skin_dir.vpk", looked up later as record("skin_dir.vpk").
QString fileNameOf(const ModLayout &layout)
{
    switch (layout.kind) {
    case Kind::Folder:
        return layout.name;
    case Kind::Package:
        return layout.name + ".vpk";
    case Kind::Split:
        return layout.name + "_dir.vpk";
    }
    // Only reached for a Kind value outside the three cases.
    return {};
}

// A game folder with its catalogue state and an index over it.
struct Catalogue {
    TempGame game;
    AppState state;
    ContentIndex index;

    // linuxNames: scan as on Linux, where the game takes names exactly.
    explicit Catalogue(bool linuxNames = false)
    {
        state.GameFolder = game.root();
        state.FCustomPath = game.custom();
        state.FDisabledPath = game.disabled();
        state.FInfoPath = game.info();
        state.FCheckLinuxNames = linuxNames;
    }

    QString folderOf(bool enabled) const { return enabled ? game.custom() : game.disabled(); }

    // Writes a mod; each file holds its own path, so sizes differ by path.
    void add(const ModLayout &layout) const
    {
        // A QMap orders the files by path and keeps one entry per path.
        QMap<QString, QByteArray> files;
        for (const QString &file : layout.files)
            files.insert(file, file.toUtf8());
        const QString folder = folderOf(layout.enabled);
        // writeSplitVpk writes the split package straight into the mod folder, so no staging is
        // needed.
        if (layout.kind == Kind::Split) {
            writeSplitVpk(folder, layout.name, files);
            return;
        }
        // A package is packed from a folder outside the mod folders.
        const QString source = layout.kind == Kind::Folder ? folder + layout.name : game.path("stage/" + layout.name);
        QDir().mkpath(source);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QDir().mkpath(QFileInfo(source + '/' + it.key()).path());
            QFile f(source + '/' + it.key());
            // A failed ASSERT in this void method returns only from add, so the calling test goes
            // on and fails later on the missing files.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        if (layout.kind == Kind::Package) {
            // packFolder leaves "<source>.vpk" beside the staging folder, and the next line moves
            // it into the mod folder; the staging folder itself stays behind.
            vpk::packFolder(source);
            ASSERT_TRUE(QFile::rename(source + ".vpk", folder + fileNameOf(layout)));
        }
    }

    QList<KestrelModPtr> scan()
    {
        // The scan fills state.FModList; the copy returned is what index.update and findConflicts
        // take.
        ScanModFolders(state);
        return QList<KestrelModPtr>(state.FModList.begin(), state.FModList.end());
    }

    // Package records are named with their extension, so lookups use "hud.vpk", not "hud".
    KestrelModPtr record(const QString &name) const { return state.FModList.FindMod(name); }
};

// Writes "namexcount" for each overlap in report order; an empty list gives an empty string, which
// is why expected lines can end in "under ".
QString overlaps(const QList<ModOverlap> &list)
{
    QStringList parts;
    for (const ModOverlap &o : list)
        parts << QStringLiteral("%1x%2").arg(o.mod->Name).arg(o.files);
    return parts.join(',');
}

const char *stateName(ConflictState state)
{
    switch (state) {
    case ConflictState::None:
        return "none";
    case ConflictState::WinsAll:
        return "wins all";
    case ConflictState::LosesSome:
        return "loses some";
    case ConflictState::LosesAll:
        return "loses all";
    }
    return "?";
}

// "name: state, won 1 lost 0; over ax1; under bx2" for one mod of a report.
QString describe(const ModConflicts &entry)
{
    return QStringLiteral("%1: %2, won %3 lost %4; over %5; under %6")
        .arg(entry.mod->Name, QString::fromLatin1(stateName(entry.state)))
        .arg(entry.filesWon)
        .arg(entry.filesLost)
        .arg(overlaps(entry.overrides), overlaps(entry.overriddenBy));
}

// "path <- winner (loser,loser)" for one conflicting file.
QString describe(const ConflictingFile &file)
{
    return QStringLiteral("%1 <- %2 (%3)").arg(file.path, file.winner->Name, namesOf(file.losers).join(','));
}

// order is the expected names in load order, perMod one describe line per report.mods entry, files
// one line per conflicting file; linuxNames scans as on Linux.
struct ConflictCase {
    const char *label;
    QList<ModLayout> mods;
    QStringList order;
    QStringList perMod;
    QStringList files;
    bool linuxNames = false;
};

// The panel's counts and the Conflicts dialog's rows of each mod tell the
// same files: per overlap, the rows the earlier mod wins with the later among
// the losers; in all, the files it wins and loses.
void expectPanelAgreesWithDialog(const ConflictReport &report, const char *label)
{
    // Rows of a mod must number filesWon + filesLost; for example, in the three-HUD case budhud
    // has 1 + 3 = 4 rows, and the one row it wins with rayshud_dir.vpk among the losers matches
    // "rayshud_dir.vpkx1".
    for (const ModConflicts &entry : report.mods) {
        const QList<ConflictingFile> rows = report.filesOf(*entry.mod);
        EXPECT_EQ(rows.size(), entry.filesWon + entry.filesLost) << label << " " << entry.mod->Name.toStdString();
        for (const ModOverlap &overlap : entry.overrides) {
            int taken = 0;
            for (const ConflictingFile &row : rows)
                taken += row.winner == entry.mod && row.losers.contains(overlap.mod) ? 1 : 0;
            EXPECT_EQ(taken, overlap.files)
                << label << " " << entry.mod->Name.toStdString() << " over " << overlap.mod->Name.toStdString();
        }
    }
}

} // namespace

TEST(ContentIndex, ConflictsFollowTheGamesLoadOrder)
{
    // The mod earlier in load order wins a shared path. In the first case alpha loads before beta,
    // so it wins materials/b.vtf ("won 1"); beta loses only some of its files because sound/c.wav
    // is its own; gamma shares nothing and so has state none.
    const QList<ConflictCase> cases = {
        {"two folders, one sharing nothing",
         {{"beta", Kind::Folder, {"materials/b.vtf", "sound/c.wav"}},
          {"alpha", Kind::Folder, {"materials/a.vtf", "materials/b.vtf"}},
          {"gamma", Kind::Folder, {"scripts/other.txt"}}},
         {"alpha", "beta", "gamma"},
         {"alpha: wins all, won 1 lost 0; over betax1; under ", "beta: loses some, won 0 lost 1; over ; under alphax1",
          "gamma: none, won 0 lost 0; over ; under "},
         {"materials/b.vtf <- alpha (beta)"}},
        {"a package before a folder",
         {{"zhud", Kind::Folder, {"resource/ui/hud.res"}}, {"aaa", Kind::Package, {"resource/ui/hud.res"}}},
         {"aaa.vpk", "zhud"},
         {"aaa.vpk: wins all, won 1 lost 0; over zhudx1; under ",
          "zhud: loses all, won 0 lost 1; over ; under aaa.vpkx1"},
         {"resource/ui/hud.res <- aaa.vpk (zhud)"}},
        // Mounted as "skin.vpk", which sorts before "skin_alt"; its file name
        // "skin_dir.vpk" would sort after it.
        {"a split package by its base name",
         {{"skin_alt", Kind::Folder, {"models/x.mdl"}},
          {"skin", Kind::Split, {"materials/models/x.vtf", "models/x.mdl"}}},
         {"skin_dir.vpk", "skin_alt"},
         {"skin_dir.vpk: wins all, won 1 lost 0; over skin_altx1; under ",
          "skin_alt: loses all, won 0 lost 1; over ; under skin_dir.vpkx1"},
         {"models/x.mdl <- skin_dir.vpk (skin_alt)"}},
        // Lower-case order puts "Beta" between "alpha" and "charlie".
        {"three mods on one path",
         {{"charlie", Kind::Folder, {"cfg/x.cfg", "cfg/y.cfg"}},
          {"Beta", Kind::Folder, {"cfg/x.cfg", "cfg/y.cfg", "cfg/z.cfg"}},
          {"alpha", Kind::Folder, {"cfg/x.cfg"}}},
         {"alpha", "Beta", "charlie"},
         {"alpha: wins all, won 1 lost 0; over Betax1,charliex1; under ",
          "Beta: loses some, won 1 lost 1; over charliex1; under alphax1",
          "charlie: loses all, won 0 lost 2; over ; under alphax1,Betax1"},
         {"cfg/x.cfg <- alpha (Beta,charlie)", "cfg/y.cfg <- Beta (charlie)"}},
        // The game takes every shared file from ahud.vpk: budhud overrides
        // rayshud only where ahud.vpk has no file of its own.
        {"three HUDs on the same files",
         {{"rayshud",
           Kind::Split,
           {"resource/clientscheme.res", "resource/ui/hudammo.res", "resource/ui/hudplayerhealth.res",
            "scripts/hudlayout.res"}},
          {"budhud",
           Kind::Folder,
           {"resource/clientscheme.res", "resource/ui/hudammo.res", "resource/ui/hudplayerhealth.res",
            "scripts/hudlayout.res"}},
          {"ahud",
           Kind::Package,
           {"resource/clientscheme.res", "resource/ui/hudplayerhealth.res", "scripts/hudlayout.res"}}},
         {"ahud.vpk", "budhud", "rayshud_dir.vpk"},
         {"ahud.vpk: wins all, won 3 lost 0; over budhudx3,rayshud_dir.vpkx3; under ",
          "budhud: loses some, won 1 lost 3; over rayshud_dir.vpkx1; under ahud.vpkx3",
          "rayshud_dir.vpk: loses all, won 0 lost 4; over ; under ahud.vpkx3,budhudx1"},
         {"resource/clientscheme.res <- ahud.vpk (budhud,rayshud_dir.vpk)",
          "resource/ui/hudammo.res <- budhud (rayshud_dir.vpk)",
          "resource/ui/hudplayerhealth.res <- ahud.vpk (budhud,rayshud_dir.vpk)",
          "scripts/hudlayout.res <- ahud.vpk (budhud,rayshud_dir.vpk)"}},
        // Files at a mod's top, ".git*" and the sound cache are never looked
        // up; bhud gives the game nothing ahud does not.
        {"files the game never reads",
         {{"ahud", Kind::Folder, {"readme.txt", "info.vdf", ".gitattributes", ".git/head", "resource/ui/a.res"}},
          {"bhud",
           Kind::Folder,
           {"readme.txt", "info.vdf", ".gitattributes", ".github/workflows/build.yml", "resource/ui/a.res",
            "resource/ui/.gitkeep"}},
          {"asounds", Kind::Folder, {"readme.txt", "sound/sound.cache", "sound/ui/hitsound.wav"}},
          {"bsounds", Kind::Package, {"sound/sound.cache", "sound/ui/killsound.wav"}}},
         {"ahud", "asounds", "bhud", "bsounds.vpk"},
         {"ahud: wins all, won 1 lost 0; over bhudx1; under ", "asounds: none, won 0 lost 0; over ; under ",
          "bhud: loses all, won 0 lost 1; over ; under ahudx1", "bsounds.vpk: none, won 0 lost 0; over ; under "},
         {"resource/ui/a.res <- ahud (bhud)"}},
        {"disabled mods take no part",
         {{"main", Kind::Folder, {"sound/s.wav"}},
          {"0first", Kind::Folder, {"sound/s.wav"}, false},
          {"0pack", Kind::Package, {"sound/s.wav"}, false}},
         {"main"},
         {"main: none, won 0 lost 0; over ; under "},
         {}},
        {"paths differing in letter case are one path",
         {{"two", Kind::Folder, {"materials/foo.vtf"}}, {"one", Kind::Folder, {"Materials/Foo.VTF"}}},
         {"one", "two"},
         {"one: wins all, won 1 lost 0; over twox1; under ", "two: loses all, won 0 lost 1; over ; under onex1"},
         {"materials/foo.vtf <- one (two)"}},
        // On Linux the game mounts no mod with capitals in its name and finds
        // no file spelled with capitals; a lower-case spelling beside it is found.
        {"capital letters, on Linux",
         {{"AHud", Kind::Folder, {"resource/ui/a.res"}},
          {"Sounds", Kind::Package, {"sound/ui/hitsound.wav"}},
          {"bhud", Kind::Folder, {"resource/UI/A.res", "resource/ui/b.res", "Resource/ui/c.res", "resource/ui/c.res"}},
          {"chud", Kind::Folder, {"resource/ui/a.res", "resource/ui/b.res", "resource/ui/c.res"}},
          {"dsounds", Kind::Folder, {"sound/ui/hitsound.wav"}}},
         {"bhud", "chud", "dsounds"},
         {"bhud: wins all, won 2 lost 0; over chudx2; under ", "chud: loses some, won 0 lost 2; over ; under bhudx2",
          "dsounds: none, won 0 lost 0; over ; under "},
         {"resource/ui/b.res <- bhud (chud)", "resource/ui/c.res <- bhud (chud)"},
         true},
        {"capital letters, on Windows",
         {{"AHud", Kind::Folder, {"resource/ui/a.res"}},
          {"Sounds", Kind::Package, {"sound/ui/hitsound.wav"}},
          {"bhud", Kind::Folder, {"resource/UI/A.res", "resource/ui/b.res", "Resource/ui/c.res", "resource/ui/c.res"}},
          {"chud", Kind::Folder, {"resource/ui/a.res", "resource/ui/b.res", "resource/ui/c.res"}},
          {"dsounds", Kind::Folder, {"sound/ui/hitsound.wav"}}},
         {"AHud", "bhud", "chud", "dsounds", "Sounds.vpk"},
         {"AHud: wins all, won 1 lost 0; over bhudx1,chudx1; under ",
          "bhud: loses some, won 2 lost 1; over chudx2; under AHudx1",
          "chud: loses all, won 0 lost 3; over ; under AHudx1,bhudx2",
          "dsounds: wins all, won 1 lost 0; over Sounds.vpkx1; under ",
          "Sounds.vpk: loses all, won 0 lost 1; over ; under dsoundsx1"},
         {"resource/ui/a.res <- AHud (bhud,chud)", "resource/ui/b.res <- bhud (chud)",
          "resource/ui/c.res <- bhud (chud)", "sound/ui/hitsound.wav <- dsounds (Sounds.vpk)"}},
    };
    for (const ConflictCase &c : cases) {
        // Each case gets a fresh temporary game, so no mod of one case is seen by the next.
        Catalogue fixture(c.linuxNames);
        for (const ModLayout &layout : c.mods)
            fixture.add(layout);
        const QList<KestrelModPtr> mods = fixture.scan();
        // The index must be filled from this scan before findConflicts reads it.
        fixture.index.update(fixture.state, mods);

        // loadOrder drops mods the game does not mount; in the Linux case AHud and Sounds.vpk are
        // left out, so three names remain.
        EXPECT_EQ(namesOf(loadOrder(mods)), c.order) << c.label;
        const ConflictReport report = findConflicts(fixture.index, mods);
        QStringList perMod, files;
        for (const ModConflicts &entry : report.mods)
            perMod << describe(entry);
        for (const ConflictingFile &file : report.files)
            files << describe(file);
        // In the Windows capitals case, bhud's "resource/UI/A.res" is the same path as AHud's, so
        // bhud loses 1 file, while b.res and both spellings of c.res count as two wins over chud.
        EXPECT_EQ(perMod, c.perMod) << c.label;
        EXPECT_EQ(files, c.files) << c.label;
        expectPanelAgreesWithDialog(report, c.label);
        // The order the scan numbers is the order the conflicts follow; a mod
        // the game does not mount has no number.
        for (const KestrelModPtr &mod : mods)
            EXPECT_EQ(mod->LoadOrder, static_cast<int>(c.order.indexOf(mod->Name)) + 1)
                << c.label << " " << mod->Name.toStdString();
    }
}

TEST(ContentIndex, RereadsOnlyChangedModsAndDropsGoneOnes)
{
    Catalogue fixture;
    fixture.add({"hud", Kind::Folder, {"resource/ui/hud.res"}});
    fixture.add({"sounds", Kind::Package, {"sound/a.wav"}});
    fixture.add({"skin", Kind::Split, {"models/x.mdl"}});
    fixture.add({"old", Kind::Folder, {"cfg/old.cfg"}, false});
    // The first update reads all four mods, the disabled "old" included.
    EXPECT_EQ(fixture.index.update(fixture.state, fixture.scan()), 4);
    // Nothing changed since the last scan, so no mod is read again.
    EXPECT_EQ(fixture.index.update(fixture.state, fixture.scan()), 0);

    // A file added deep inside a folder mod changes the size the scan finds.
    fixture.game.write("tf/custom/hud/resource/ui/extra/more.res", "more");
    // Only hud is read again; its paths are relative to the mod folder and come in the order
    // shown.
    EXPECT_EQ(fixture.index.update(fixture.state, fixture.scan()), 1);
    EXPECT_EQ(fixture.index.contents(*fixture.record("hud"))->paths,
              QStringList({"resource/ui/extra/more.res", "resource/ui/hud.res"}));

    // A package replaced by another.
    QFile::remove(fixture.game.custom() + "sounds.vpk");
    // Clears the staging folder left by the first add, so the new package is packed from the
    // listed files only.
    QDir(fixture.game.path("stage/sounds")).removeRecursively();
    fixture.add({"sounds", Kind::Package, {"sound/a.wav", "sound/b.wav"}});
    // Only the replaced package is read again.
    EXPECT_EQ(fixture.index.update(fixture.state, fixture.scan()), 1);
    EXPECT_EQ(fixture.index.contents(*fixture.record("sounds.vpk"))->paths,
              QStringList({"sound/a.wav", "sound/b.wav"}));

    // A removed mod leaves the index without a read.
    const KestrelModPtr gone = fixture.record("old");
    QDir(fixture.game.disabled() + "old").removeRecursively();
    // A mod missing from the scan costs no read; its entry is dropped, leaving three entries and
    // no contents for the old record.
    EXPECT_EQ(fixture.index.update(fixture.state, fixture.scan()), 0);
    EXPECT_EQ(fixture.index.count(), 3);
    EXPECT_EQ(fixture.index.contents(*gone), nullptr);
}

TEST(ContentIndex, AModThatCannotBeReadGivesAnErrorAndTheOthersStillIndex)
{
    const QList<std::pair<const char *, std::function<void(Catalogue &)>>> damages = {
        {"not a package", [](Catalogue &fixture) { fixture.game.write("tf/custom/bad.vpk", QByteArray(300, 'v')); }},
        {"a truncated package",
         [](Catalogue &fixture) {
             // The package is written whole, then cut to half its size.
             fixture.add({"bad", Kind::Package, {"materials/a.vtf", "materials/b.vtf"}});
             QFile f(fixture.game.custom() + "bad.vpk");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.resize(f.size() / 2));
         }},
        {"a split package without its archive",
         [](Catalogue &fixture) {
             fixture.add({"bad", Kind::Split, {"materials/a.vtf"}});
             // The directory file stays, but the archive its entries point into is gone.
             ASSERT_TRUE(QFile::remove(fixture.game.custom() + "bad_000.vpk"));
         }},
    };
    for (const auto &[label, damage] : damages) {
        Catalogue fixture;
        fixture.add({"good", Kind::Folder, {"materials/a.vtf"}});
        damage(fixture);
        const QList<KestrelModPtr> mods = fixture.scan();
        // This ASSERT sits in the test body, so a failure ends the whole test, not just this case.
        ASSERT_EQ(mods.size(), 2) << label;
        // Both mods are read, the damaged one included, and the damaged one is recorded with an
        // error.
        EXPECT_EQ(fixture.index.update(fixture.state, mods), 2) << label;
        // The damaged mod is found by name, not by the position the scan gave it.
        const KestrelModPtr bad = mods[0]->Name == "good" ? mods[1] : mods[0];
        const ModContents *broken = fixture.index.contents(*bad);
        ASSERT_NE(broken, nullptr) << label;
        EXPECT_FALSE(broken->error.isEmpty()) << label;
        EXPECT_TRUE(broken->paths.isEmpty()) << label;
        EXPECT_EQ(fixture.index.contents(*fixture.record("good"))->paths, QStringList{"materials/a.vtf"}) << label;
        // The unreadable mod holds nothing, so the good one conflicts with nothing.
        const ConflictReport report = findConflicts(fixture.index, mods);
        EXPECT_TRUE(report.files.isEmpty()) << label;
        // The damaged mod still has a report entry, with state None.
        EXPECT_EQ(report.find(*bad)->state, ConflictState::None) << label;
    }
}

// The records come from a scan taken before both mods are deleted, so the update still reads each
// one and stores an error with no paths, not a missing entry.
TEST(ContentIndex, AModGoneSinceTheScanIsAnError)
{
    Catalogue fixture;
    fixture.add({"folder", Kind::Folder, {"sound/a.wav"}});
    fixture.add({"pack", Kind::Package, {"sound/a.wav"}});
    const QList<KestrelModPtr> mods = fixture.scan();
    QDir(fixture.game.custom() + "folder").removeRecursively();
    QFile::remove(fixture.game.custom() + "pack.vpk");
    EXPECT_EQ(fixture.index.update(fixture.state, mods), 2);
    for (const KestrelModPtr &mod : mods) {
        EXPECT_FALSE(fixture.index.contents(*mod)->error.isEmpty()) << mod->Name.toStdString();
        EXPECT_TRUE(fixture.index.contents(*mod)->paths.isEmpty()) << mod->Name.toStdString();
    }
}

TEST(ContentIndex, LinksInAFolderModAreNotWalked)
{
    Catalogue fixture;
    fixture.add({"looped", Kind::Folder, {"materials/a.vtf"}});
    fixture.add({"outside", Kind::Folder, {"sound/far.wav"}, false});
    const QString mod = fixture.game.custom() + "looped/";
    // The links point back to the mod itself, to a disabled mod, to a file inside the mod and, for
    // "dangling.vtf", to a path that does not exist.
    ASSERT_TRUE(QFile::link(mod, mod + "materials/back"));
    ASSERT_TRUE(QFile::link(fixture.game.disabled() + "outside", mod + "elsewhere"));
    ASSERT_TRUE(QFile::link(mod + "materials/a.vtf", mod + "materials/b.vtf"));
    ASSERT_TRUE(QFile::link(mod + "missing", mod + "materials/dangling.vtf"));

    const ModContents contents = readModContents(mod, true);
    EXPECT_TRUE(contents.error.isEmpty()) << contents.error.toStdString();
    // A link to a file is read by the game and so listed; links to folders are not walked.
    EXPECT_EQ(contents.paths, QStringList({"materials/a.vtf", "materials/b.vtf"}));
}

TEST(ContentIndex, PackagesWithoutInfoAreClassifiedByTheirTree)
{
    const struct {
        ModLayout mod;
        const char *category;
    } cases[] = {
        {{"hud",
          Kind::Package,
          {"resource/ui/hudplayerhealth.res", "resource/clientscheme.res", "scripts/hudlayout.res"}},
         "HUD"},
        {{"hitsound", Kind::Package, {"sound/ui/hitsound.wav"}}, "Sound"},
        {{"scoutskin",
          Kind::Package,
          {"materials/models/player/scout/scout_red.vtf", "models/player/scout.mdl", "models/player/scout.vvd"}},
         "Skin"},
        {{"retexture", Kind::Package, {"materials/models/weapons/c_items/c_scattergun.vtf"}}, "Texture"},
        {{"splitfx", Kind::Split, {"particles/explosion.pcf", "sound/boom.wav"}}, "Particle"},
        {{"configs", Kind::Package, {"cfg/autoexec.cfg"}}, "Script"},
        // A package is a mod of its own, never an override to merge.
        {{"other", Kind::Package, {"maps/ctf_2fort.bsp"}}, "Unknown"},
        {{"loose", Kind::Package, {"readme.txt"}}, "Unknown"},
        {{"splitother", Kind::Split, {"scripts/items/items_game.txt", "notes.txt"}}, "Unknown"},
    };
    Catalogue fixture;
    for (const auto &c : cases)
        fixture.add(c.mod);
    // The scan sets Category on each record; the index is not involved.
    fixture.scan();
    for (const auto &c : cases) {
        // Records are named as on disk, so split packages are looked up as "<name>_dir.vpk".
        const KestrelModPtr mod = fixture.record(fileNameOf(c.mod));
        ASSERT_TRUE(mod) << c.category;
        EXPECT_EQ(mod->Category, c.category) << mod->Name.toStdString();
    }
}

TEST(ContentIndex, AnInfoFileKeepsAPackagesCategory)
{
    Catalogue fixture;
    fixture.add({"hud", Kind::Package, {"resource/ui/hudplayerhealth.res"}});
    // The info file is named after the package's full file name, and its Category wins over the
    // HUD the tree alone would give.
    fixture.game.write("tf/custom_info/hud.vpk.txt", "Title=My HUD\r\nCategory=Sound\r\n");
    fixture.scan();
    EXPECT_EQ(fixture.record("hud.vpk")->Category, "Sound");
}

TEST(BackgroundIndex, ReadsOnAWorkerAndReportsTheLatestRequestAgainstItsRecords)
{
    Catalogue fixture;
    fixture.add({"ahud", Kind::Folder, {"resource/clientscheme.res", "resource/ui/hud.res"}});
    fixture.add({"bhud", Kind::Package, {"resource/clientscheme.res"}});
    // refresh starts work on a worker and returns at once, which is why busy() is still true right
    // after it.
    BackgroundIndex background;
    int updates = 0;
    QObject::connect(&background, &BackgroundIndex::updated, [&] { ++updates; });

    // A second request while the first runs waits for it and then runs; a
    // third replaces the waiting second.
    background.refresh(fixture.state, fixture.scan());
    EXPECT_TRUE(background.busy());
    fixture.add({"chud", Kind::Folder, {"resource/ui/hud.res"}});
    // This second request waits while the first runs and is then replaced by the third; so updated
    // fires twice, for the first and the third.
    background.refresh(fixture.state, fixture.scan());
    const QList<KestrelModPtr> latest = fixture.scan();
    background.refresh(fixture.state, latest);
    ASSERT_TRUE(waitForIndex(background));
    EXPECT_FALSE(background.busy());
    EXPECT_EQ(updates, 2);
    // The first request already indexed ahud and bhud, so the third reads only chud.
    EXPECT_EQ(background.lastRead(), 1) << "only the new mod is read by the later request";

    // The entries name the records handed over, so the list can match them.
    const ModConflicts *a = background.conflictsOf(*fixture.record("ahud"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mod, fixture.record("ahud"));
    EXPECT_EQ(a->state, ConflictState::WinsAll);
    EXPECT_EQ(overlaps(a->overrides), "bhud.vpkx1,chudx1");
    // Overrides follow load order, so bhud.vpk comes before chud.
    EXPECT_EQ(a->overrides[0].mod, fixture.record("bhud.vpk"));
    EXPECT_EQ(background.conflictsOf(*fixture.record("chud"))->state, ConflictState::LosesAll);
    // Two files conflict, clientscheme.res and hud.res, and ahud wins both.
    EXPECT_EQ(background.conflicts().files.size(), 2);
    for (const ConflictingFile &file : background.conflicts().files)
        EXPECT_EQ(file.winner, fixture.record("ahud")) << file.path.toStdString();

    // A disabled mod has no entry, whatever its name.
    KestrelMod disabled = *fixture.record("ahud");
    disabled.Enabled = false;
    EXPECT_EQ(background.conflictsOf(disabled), nullptr);
}
