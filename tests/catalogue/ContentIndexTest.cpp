#include "catalogue/ContentIndex.h"
#include "SplitVpk.h"
#include "TempGame.h"
#include "catalogue/LoadOrder.h"
#include "catalogue/ModScan.h"
#include "vpk/VpkPacker.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

enum class Kind { Folder, Package, Split };

// One mod of a fixture: where it lies, what it is and the files it holds.
struct ModSpec {
    QString name; // folder name, or package base name ("hud" for hud.vpk / hud_dir.vpk)
    Kind kind = Kind::Folder;
    QStringList files;
    bool enabled = true;
};

QString fileNameOf(const ModSpec &spec)
{
    switch (spec.kind) {
    case Kind::Folder:
        return spec.name;
    case Kind::Package:
        return spec.name + ".vpk";
    case Kind::Split:
        return spec.name + "_dir.vpk";
    }
    return {};
}

// A game folder with its catalogue state and an index over it.
struct Catalogue {
    TempGame game;
    AppState state;
    ContentIndex index;

    Catalogue()
    {
        state.GameFolder = game.root();
        state.FCustomPath = game.custom();
        state.FDisabledPath = game.disabled();
        state.FInfoPath = game.info();
    }

    QString folderOf(bool enabled) const { return enabled ? game.custom() : game.disabled(); }

    // Writes a mod; each file holds its own path, so sizes differ by path.
    void add(const ModSpec &spec) const
    {
        QMap<QString, QByteArray> files;
        for (const QString &file : spec.files)
            files.insert(file, file.toUtf8());
        const QString folder = folderOf(spec.enabled);
        if (spec.kind == Kind::Split) {
            writeSplitVpk(folder, spec.name, files);
            return;
        }
        // A package is packed from a folder outside the mod folders.
        const QString source = spec.kind == Kind::Folder ? folder + spec.name : game.path("stage/" + spec.name);
        QDir().mkpath(source);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QDir().mkpath(QFileInfo(source + '/' + it.key()).path());
            QFile f(source + '/' + it.key());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        if (spec.kind == Kind::Package) {
            vpk::packFolder(source);
            ASSERT_TRUE(QFile::rename(source + ".vpk", folder + fileNameOf(spec)));
        }
    }

    QList<KestrelModPtr> scan()
    {
        ScanModFolders(state);
        return QList<KestrelModPtr>(state.FModList.begin(), state.FModList.end());
    }

    KestrelModPtr record(const QString &name) const { return state.FModList.FindMod(name); }
};

QStringList namesOf(const QList<KestrelModPtr> &mods)
{
    QStringList names;
    for (const KestrelModPtr &mod : mods)
        names << mod->Name;
    return names;
}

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

// "name: state; over a x1; under b x2" for one mod of a report.
QString describe(const ModConflicts &entry)
{
    return QStringLiteral("%1: %2; over %3; under %4")
        .arg(entry.mod->Name, QString::fromLatin1(stateName(entry.state)), overlaps(entry.overrides),
             overlaps(entry.overriddenBy));
}

// "path <- winner (loser,loser)" for one conflicting file.
QString describe(const ConflictingFile &file)
{
    return QStringLiteral("%1 <- %2 (%3)").arg(file.path, file.winner->Name, namesOf(file.losers).join(','));
}

struct ConflictCase {
    const char *label;
    QList<ModSpec> mods;
    QStringList order;
    QStringList perMod;
    QStringList files;
};

} // namespace

TEST(ContentIndex, ConflictsFollowTheGamesLoadOrder)
{
    const QList<ConflictCase> cases = {
        {"two folders, one sharing nothing",
         {{"beta", Kind::Folder, {"materials/b.vtf", "sound/c.wav"}},
          {"alpha", Kind::Folder, {"materials/a.vtf", "materials/b.vtf"}},
          {"gamma", Kind::Folder, {"scripts/other.txt"}}},
         {"alpha", "beta", "gamma"},
         {"alpha: wins all; over betax1; under ", "beta: loses some; over ; under alphax1",
          "gamma: none; over ; under "},
         {"materials/b.vtf <- alpha (beta)"}},
        {"a package before a folder",
         {{"zhud", Kind::Folder, {"resource/ui/hud.res"}}, {"aaa", Kind::Package, {"resource/ui/hud.res"}}},
         {"aaa.vpk", "zhud"},
         {"aaa.vpk: wins all; over zhudx1; under ", "zhud: loses all; over ; under aaa.vpkx1"},
         {"resource/ui/hud.res <- aaa.vpk (zhud)"}},
        // Mounted as "skin.vpk", which sorts before "skin_alt"; its file name
        // "skin_dir.vpk" would sort after it.
        {"a split package by its base name",
         {{"skin_alt", Kind::Folder, {"models/x.mdl"}},
          {"skin", Kind::Split, {"materials/models/x.vtf", "models/x.mdl"}}},
         {"skin_dir.vpk", "skin_alt"},
         {"skin_dir.vpk: wins all; over skin_altx1; under ", "skin_alt: loses all; over ; under skin_dir.vpkx1"},
         {"models/x.mdl <- skin_dir.vpk (skin_alt)"}},
        // Lower-case order puts "Beta" between "alpha" and "charlie".
        {"three mods on one path",
         {{"charlie", Kind::Folder, {"cfg/x.cfg", "cfg/y.cfg"}},
          {"Beta", Kind::Folder, {"cfg/x.cfg", "cfg/y.cfg", "cfg/z.cfg"}},
          {"alpha", Kind::Folder, {"cfg/x.cfg"}}},
         {"alpha", "Beta", "charlie"},
         {"alpha: wins all; over Betax1,charliex1; under ", "Beta: loses some; over charliex2; under alphax1",
          "charlie: loses all; over ; under alphax1,Betax2"},
         {"cfg/x.cfg <- alpha (Beta,charlie)", "cfg/y.cfg <- Beta (charlie)"}},
        {"disabled mods take no part",
         {{"main", Kind::Folder, {"sound/s.wav"}},
          {"0first", Kind::Folder, {"sound/s.wav"}, false},
          {"0pack", Kind::Package, {"sound/s.wav"}, false}},
         {"main"},
         {"main: none; over ; under "},
         {}},
        {"paths differing in letter case are one path",
         {{"two", Kind::Folder, {"materials/foo.vtf"}}, {"one", Kind::Folder, {"Materials/Foo.VTF"}}},
         {"one", "two"},
         {"one: wins all; over twox1; under ", "two: loses all; over ; under onex1"},
         {"materials/foo.vtf <- one (two)"}},
    };
    for (const ConflictCase &c : cases) {
        Catalogue cat;
        for (const ModSpec &spec : c.mods)
            cat.add(spec);
        const QList<KestrelModPtr> mods = cat.scan();
        cat.index.update(cat.state, mods);

        EXPECT_EQ(namesOf(loadOrder(mods)), c.order) << c.label;
        const ConflictReport report = findConflicts(cat.index, mods);
        QStringList perMod, files;
        for (const ModConflicts &entry : report.mods)
            perMod << describe(entry);
        for (const ConflictingFile &file : report.files)
            files << describe(file);
        EXPECT_EQ(perMod, c.perMod) << c.label;
        EXPECT_EQ(files, c.files) << c.label;
    }
}
