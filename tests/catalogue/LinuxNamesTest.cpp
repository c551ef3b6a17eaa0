#include "catalogue/LinuxNames.h"

#include "catalogue/ContentIndex.h"
#include "catalogue/ModFolderOps.h"
#include "catalogue/ModScan.h"
#include "core/FileOps.h"

#include "FileTree.h"
#include "TempGame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

using namespace catalogue;
namespace fs = std::filesystem;

namespace {

// One mod laid out below tf/ (every file holds its own original path), the
// record the scan makes of it, and what the check and the fix do.
struct NameCase {
    const char *name;
    std::vector<const char *> files;                          // below tf/
    std::vector<std::pair<const char *, const char *>> links; // below tf/: link -> target (relative to the link)
    std::vector<const char *> readOnly;                       // files made read-only
    const char *mod;                                          // the record's Name
    std::vector<const char *> problem;                        // parts of the reason; none: no reason
    std::vector<std::pair<const char *, const char *>> after; // every file and link below tf/ after the fix -> its
                                                              // original path; empty: nothing changed at all
    std::vector<const char *> error;                          // parts of the fix's error; none: it succeeded
};

const NameCase nameCases[] = {
    {"AlreadyLowerCaseIsNotTouched",
     {"custom/hud/resource/ui/hudplayerhealth.res", "custom/hud/materials/x.vmt"},
     {},
     {},
     "hud",
     {},
     {},
     {}},
    {"CapitalFolderName",
     {"custom/HUD/resource/x.res"},
     {},
     {},
     "HUD",
     {"folder name \"HUD\""},
     {{"custom/hud/resource/x.res", "custom/HUD/resource/x.res"}, {"custom_info/hud.txt", "custom_info/HUD.txt"}},
     {}},
    {"CapitalFileDeepInside",
     {"custom/hud/resource/ui/HudPlayerHealth.res", "custom/hud/resource/ui/other.res"},
     {},
     {},
     "hud",
     {"resource/ui/HudPlayerHealth.res has capital letters"},
     {{"custom/hud/resource/ui/hudplayerhealth.res", "custom/hud/resource/ui/HudPlayerHealth.res"},
      {"custom/hud/resource/ui/other.res", "custom/hud/resource/ui/other.res"},
      {"custom_info/hud.txt", "custom_info/hud.txt"}},
     {}},
    {"ManyNamesAreCountedNotAllNamed",
     {"custom/TF2HUD.Fixes-main/Resource/UI/A.res", "custom/TF2HUD.Fixes-main/Resource/UI/B.res",
      "custom/TF2HUD.Fixes-main/Scripts/C.txt"},
     {},
     {},
     "TF2HUD.Fixes-main",
     {"\"TF2HUD.Fixes-main\"", "(and 3 more names) have capital letters"},
     {{"custom/tf2hud.fixes-main/resource/ui/a.res", "custom/TF2HUD.Fixes-main/Resource/UI/A.res"},
      {"custom/tf2hud.fixes-main/resource/ui/b.res", "custom/TF2HUD.Fixes-main/Resource/UI/B.res"},
      {"custom/tf2hud.fixes-main/scripts/c.txt", "custom/TF2HUD.Fixes-main/Scripts/C.txt"},
      {"custom_info/tf2hud.fixes-main.txt", "custom_info/TF2HUD.Fixes-main.txt"}},
     {}},
    {"FoldersDifferingInCaseAreMerged",
     {"custom/hud/Materials/a.vmt", "custom/hud/materials/b.vmt", "custom/hud/Materials/Sub/c.vmt",
      "custom/hud/materials/sub/d.vmt", "custom/hud/MATERIALS/e.vmt"},
     {},
     {},
     "hud",
     {"have capital letters"},
     {{"custom/hud/materials/a.vmt", "custom/hud/Materials/a.vmt"},
      {"custom/hud/materials/b.vmt", "custom/hud/materials/b.vmt"},
      {"custom/hud/materials/sub/c.vmt", "custom/hud/Materials/Sub/c.vmt"},
      {"custom/hud/materials/sub/d.vmt", "custom/hud/materials/sub/d.vmt"},
      {"custom/hud/materials/e.vmt", "custom/hud/MATERIALS/e.vmt"},
      {"custom_info/hud.txt", "custom_info/hud.txt"}},
     {}},
    {"FilesDifferingInCaseAreRefused",
     {"custom/HUD/resource/a.res", "custom/HUD/resource/A.res", "custom/HUD/resource/B.res"},
     {},
     {},
     "HUD",
     {"resource/A.res"},
     {},
     {"resource/A.res and resource/a.res", "Nothing was renamed"}},
    {"FilesMeetingAfterAMergeAreRefused",
     {"custom/hud/Materials/X.vmt", "custom/hud/materials/x.vmt"},
     {},
     {},
     "hud",
     {"Materials"},
     {},
     {"Materials/X.vmt and materials/x.vmt"}},
    {"FileAndFolderMeetingAreRefused",
     {"custom/hud/Cfg", "custom/hud/cfg/autoexec.cfg"},
     {},
     {},
     "hud",
     {"Cfg has capital letters"},
     {},
     {"Cfg and cfg"}},
    {"ReadOnlyFileIsRenamed",
     {"custom/hud/Resource/X.res"},
     {},
     {"custom/hud/Resource/X.res"},
     "hud",
     {"Resource"},
     {{"custom/hud/resource/x.res", "custom/hud/Resource/X.res"}, {"custom_info/hud.txt", "custom_info/hud.txt"}},
     {}},
    {"LinkInsideIsRenamedNotFollowed",
     {"outside/Inner/File.txt", "custom/hud/x.res"},
     {{"custom/hud/Link", "../../outside"}},
     {},
     "hud",
     {"Link has capital letters"},
     {{"custom/hud/link", "custom/hud/Link"},
      {"custom/hud/x.res", "custom/hud/x.res"},
      {"custom_info/hud.txt", "custom_info/hud.txt"},
      {"outside/Inner/File.txt", "outside/Inner/File.txt"}},
     {}},
    {"SplitPackageRenamesEveryPart",
     {"custom/HUD_dir.vpk", "custom/HUD_000.vpk", "custom/HUD_001.vpk"},
     {},
     {},
     "HUD_dir.vpk",
     {"package name \"HUD\""},
     {{"custom/hud_dir.vpk", "custom/HUD_dir.vpk"},
      {"custom/hud_000.vpk", "custom/HUD_000.vpk"},
      {"custom/hud_001.vpk", "custom/HUD_001.vpk"},
      {"custom_info/hud_dir.vpk.txt", "custom_info/HUD_dir.vpk.txt"}},
     {}},
    {"SplitPackageOnlyItsBaseCounts", {"custom/hud_DIR.vpk", "custom/hud_000.vpk"}, {}, {}, "hud_DIR.vpk", {}, {}, {}},
    {"PackageWithInfoFileAndThumbnail",
     {"custom/MyPack.vpk", "custom_info/MyPack.vpk.txt", "custom_info/MyPack.vpk.PNG"},
     {},
     {},
     "MyPack.vpk",
     {"package name \"MyPack\""},
     {{"custom/mypack.vpk", "custom/MyPack.vpk"},
      {"custom_info/mypack.vpk.txt", "custom_info/MyPack.vpk.txt"},
      {"custom_info/mypack.vpk.png", "custom_info/MyPack.vpk.PNG"}},
     {}},
    {"NameTakenByAnotherModIsRefused",
     {"custom/HUD/x.res", "custom/hud/y.res"},
     {},
     {},
     "HUD",
     {"\"HUD\""},
     {},
     {"taken", "hud"}},
    {"NameTakenByADisabledModIsRefused",
     {"custom/MyPack.vpk", "custom_disabled/mypack.vpk"},
     {},
     {},
     "MyPack.vpk",
     {"\"MyPack\""},
     {},
     {"taken", "custom_disabled"}},
};

// Every file and link below a folder (folders themselves left out).
QStringList leavesOf(const QString &folder)
{
    QStringList leaves;
    for (const QString &rel : treeOf(folder)) {
        const QFileInfo info(folder + u'/' + rel);
        if (info.isSymLink() || !info.isDir())
            leaves << rel;
    }
    return leaves;
}

// Every entry below a folder with its modification time, which any rename
// inside a folder changes.
std::map<QString, fs::file_time_type> timesOf(const QString &folder)
{
    std::map<QString, fs::file_time_type> times;
    std::error_code ec;
    times[folder] = fs::last_write_time(core::nativePath(folder), ec);
    for (const QString &rel : treeOf(folder))
        if (!QFileInfo(folder + u'/' + rel).isSymLink())
            times[rel] = fs::last_write_time(core::nativePath(folder + u'/' + rel), ec);
    return times;
}

// Sets every folder below (and the folder itself) to a time long past, so
// that a rename shows as a new time.
void agePast(const QString &folder)
{
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    std::error_code ec;
    fs::last_write_time(core::nativePath(folder), past, ec);
    for (const QString &rel : treeOf(folder)) {
        const QFileInfo info(folder + u'/' + rel);
        if (info.isDir() && !info.isSymLink())
            fs::last_write_time(core::nativePath(info.filePath()), past, ec);
    }
}

// The state of a game folder, its scan looking for names with capitals or not.
AppState stateOf(const TempGame &game, bool checkNames)
{
    AppState state;
    setGameFolders(state, game.root());
    state.FCheckLinuxNames = checkNames;
    return state;
}

KestrelModPtr scannedMod(AppState &state, const QString &name)
{
    ScanModFolders(state);
    for (const KestrelModPtr &m : state.FModList)
        if (m->Name == name)
            return m;
    return nullptr;
}

} // namespace

// The check on the scan and the fix of what it finds, over the kinds of names
// a mod made on Windows arrives with. A refused fix changes nothing at all.
TEST(LinuxNames, CheckAndFixTable)
{
    for (const NameCase &c : nameCases) {
        SCOPED_TRACE(c.name);
        TempGame game;
        AppState state = stateOf(game, true);
        const QString tf = game.path(QStringLiteral("tf"));
        for (const char *f : c.files)
            game.write(QStringLiteral("tf/") + QLatin1String(f), QByteArray("tf/") + f);
        for (const auto &[link, target] : c.links) {
            std::error_code ec;
            fs::create_symlink(target, core::nativePath(tf + u'/' + QLatin1String(link)), ec);
            ASSERT_FALSE(ec) << ec.message();
        }
        for (const char *f : c.readOnly)
            QFile::setPermissions(tf + u'/' + QLatin1String(f), QFileDevice::ReadOwner | QFileDevice::ReadUser);

        const KestrelModPtr mod = scannedMod(state, QLatin1String(c.mod));
        ASSERT_TRUE(mod);
        if (c.problem.empty()) {
            EXPECT_EQ(mod->LinuxNameProblem, QString());
        }
        for (const char *part : c.problem) {
            EXPECT_TRUE(mod->LinuxNameProblem.contains(QLatin1String(part))) << mod->LinuxNameProblem.toStdString();
        }

        agePast(tf);
        const QStringList leavesBefore = leavesOf(tf);
        const auto timesBefore = timesOf(tf);
        const NameFix fix = fixNamesForLinux(state, *mod);

        for (const char *part : c.error) {
            EXPECT_TRUE(fix.status.why().contains(QLatin1String(part))) << fix.status.why().toStdString();
        }
        if (c.error.empty()) {
            EXPECT_TRUE(fix.status.ok()) << fix.status.why().toStdString();
        }
        if (c.after.empty()) {
            // Nothing renamed, nothing written: every folder keeps its time.
            EXPECT_EQ(fix.newName, mod->Name);
            EXPECT_EQ(leavesOf(tf), leavesBefore);
            EXPECT_TRUE(timesOf(tf) == timesBefore);
            continue;
        }
        QStringList expected;
        for (const auto &[now, was] : c.after)
            expected << QLatin1String(now);
        expected.sort();
        EXPECT_EQ(leavesOf(tf), expected);
        for (const auto &[now, was] : c.after) {
            const QString path = tf + u'/' + QLatin1String(now);
            if (QFileInfo(path).isSymLink()) {
                EXPECT_EQ(fs::read_symlink(core::nativePath(path)), fs::path("../../outside"));
                continue;
            }
            if (QLatin1String(was).startsWith(QLatin1String("custom_info/")) && !QLatin1String(was).endsWith(u"PNG"))
                continue; // info files are written by the scan
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << now;
            EXPECT_EQ(file.readAll(), QByteArray("tf/") + was);
        }
        for (const char *f : c.readOnly)
            EXPECT_FALSE(QFile::permissions(tf + u'/' + QLatin1String(f).toString().toLower()) &
                         QFileDevice::WriteOwner);

        // The record's new names are the ones on disk, and the scan finds nothing more.
        const KestrelModPtr again = scannedMod(state, fix.newName);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->Parts, fix.newParts);
        EXPECT_EQ(again->LinuxNameProblem, QString());
    }
}

// Where names are not case-sensitive the scan looks for nothing.
TEST(LinuxNames, ScanChecksOnlyWhenAsked)
{
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        TempGame game;
        AppState state = stateOf(game, check);
        game.write(QStringLiteral("tf/custom/HUD/Resource/x.res"));
        game.write(QStringLiteral("tf/custom_disabled/Pack.vpk"));
        ScanModFolders(state);
        ASSERT_EQ(state.FModList.Count(), 2);
        for (const KestrelModPtr &m : state.FModList)
            EXPECT_EQ(m->LinuxNameProblem.isEmpty(), !check) << m->Name.toStdString();
    }
}

// A link loop inside a mod is named once and never walked into.
TEST(LinuxNames, LinkLoopIsNotWalked)
{
    TempGame game;
    game.write(QStringLiteral("tf/custom/hud/a/x.res"));
    std::error_code ec;
    fs::create_directory_symlink("..", core::nativePath(game.custom() + QStringLiteral("hud/a/Up")), ec);
    ASSERT_FALSE(ec);
    KestrelMod mod(QStringLiteral("hud"), {}, 0, true, true);
    EXPECT_EQ(linuxNameProblem(game.custom(), mod), QStringLiteral("a/Up has capital letters"));
}

// One message for several mods: the fixed ones and the refused ones with why.
TEST(LinuxNames, SummaryNamesFixedAndRefused)
{
    NameFix fixed;
    fixed.title = QStringLiteral("Hud");
    fixed.renamed = 4;
    NameFix refused;
    refused.title = QStringLiteral("Pack");
    refused.status = core::Status::failure(QStringLiteral("the new name is taken"));
    const QString text = nameFixSummary({fixed, refused});
    EXPECT_TRUE(text.contains(QStringLiteral("Hud: 4 names"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Not fixed:\nPack: the new name is taken"))) << text.toStdString();
    EXPECT_FALSE(nameFixSummary({fixed}).contains(QStringLiteral("Not fixed")));
}

// A mod that is a link (a HUD kept in a git checkout) is renamed as a link
// and nothing is written through it: the names inside keep their capitals,
// and both the reason and the fix's answer say where it points.
TEST(LinuxNames, ALinkedModIsNeverWrittenThrough)
{
    TempGame game;
    TempGame checkout;
    checkout.write(QStringLiteral("MyHud/Docs/Readme.TXT"), "read me");
    checkout.write(QStringLiteral("MyHud/resource/ui/hudplayerhealth.res"), "ui");
    AppState state = stateOf(game, true);
    ASSERT_TRUE(QFile::link(checkout.path(QStringLiteral("MyHud")), game.custom() + QStringLiteral("MyHud")));

    const KestrelModPtr mod = scannedMod(state, QStringLiteral("MyHud"));
    ASSERT_TRUE(mod);
    for (const QString &part :
         {QStringLiteral("Docs/Readme.TXT"), QStringLiteral("is a link to"), checkout.path(QStringLiteral("MyHud"))})
        EXPECT_TRUE(mod->LinuxNameProblem.contains(part)) << mod->LinuxNameProblem.toStdString();

    const NameFix fix = fixNamesForLinux(state, *mod);
    EXPECT_TRUE(fix.status.why().contains(QStringLiteral("is a link to"))) << fix.status.why().toStdString();
    EXPECT_TRUE(fix.status.why().contains(QStringLiteral("changes nothing there"))) << fix.status.why().toStdString();
    EXPECT_EQ(fix.newName, QStringLiteral("myhud"));
    const QFileInfo renamed(game.custom() + QStringLiteral("myhud"));
    EXPECT_TRUE(renamed.isSymLink());
    EXPECT_EQ(renamed.symLinkTarget(), checkout.path(QStringLiteral("MyHud")));
    EXPECT_EQ(checkout.read(QStringLiteral("MyHud/Docs/Readme.TXT")), "read me");
    EXPECT_FALSE(checkout.exists(QStringLiteral("MyHud/docs")));
}

// Every walk through a link is bounded: a mod linked to "/" is not walked for
// minutes, and the list shows it as too large to read.
TEST(LinuxNames, WalksStopAtTheirBound)
{
    TempGame game;
    for (int i = 0; i < 20; ++i)
        game.write(QStringLiteral("big/f%1.txt").arg(i), "x");
    EXPECT_TRUE(platform::walkFolder(game.path(QStringLiteral("big")), 0, 10).tooLarge);
    const platform::FolderWalk whole = platform::walkFolder(game.path(QStringLiteral("big")), 0, 100);
    EXPECT_FALSE(whole.tooLarge);
    EXPECT_EQ(whole.size, 20);

    const ModContents listed = readModContents(game.path(QStringLiteral("big")), true, 10);
    EXPECT_TRUE(listed.error.contains(tooLargeText())) << listed.error.toStdString();
    EXPECT_TRUE(listed.paths.isEmpty());
    EXPECT_EQ(readModContents(game.path(QStringLiteral("big")), true, 100).paths.size(), 20);

    // The whole file system holds more entries than any mod.
    if (!platform::walkFolder(QStringLiteral("/"), 0).tooLarge)
        GTEST_SKIP() << "this machine's file system holds fewer entries than the bound";
    AppState state = stateOf(game, true);
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), game.custom() + QStringLiteral("everything")));
    const KestrelModPtr mod = scannedMod(state, QStringLiteral("everything"));
    ASSERT_TRUE(mod);
    EXPECT_TRUE(mod->TooLarge);
}
