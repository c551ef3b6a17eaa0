#include "FakeTrash.h"
#include "ToolsTestSupport.h"

#include "catalogue/ModScan.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "core/TextFile.h"
#include "tools/VpkConversion.h"
#include "vpk/VpkPacker.h"
#include "vpk/VpkReader.h"

#include "SplitVpk.h"

#include <QDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;
using namespace tools;

namespace {

struct Conversion : ::testing::Test, ToolsFixtureBase {
    // Base classes are initialised before members, so the state, prompter and host handed to
    // ModTools already exist when it is built.
    ModTools tools{state, prompter, host};
    void useStandInPacker(bool failing = false)
    {
        installStandInPacker(game, failing);
        tools.setGamePackerRule([](const QString &) { return true; });
    }
    // Reads the mod's info file as lines: the state's info folder plus the mod name plus ".txt",
    // so "hud.vpk" reads "hud.vpk.txt".
    QStringList infoLines(const QString &name) { return readTextLines(state.FInfoPath + name + ".txt"); }
};

// A full nine-key info file in which only the title varies, so a test can compare the whole file
// after conversion and see that only the Title line changed.
QStringList infoWithTitle(const QString &title)
{
    return {"Title=" + title, "Description=d", "Version=1", "Link=",    "Date=15/03/2024",
            "Category=HUD",   "Author=a",      "Role=r",    "Profile=p"};
}

} // namespace

// The word is cut only when the text ends with it in the same letter case and is longer than it,
// and the character before it goes too, whatever it is: "My HUDFolder" loses "DFolder" and becomes
// "My HU".
TEST(RemoveTrailingWord, TitleTable)
{
    const struct {
        const char *text, *word, *expected;
    } cases[] = {
        {"My HUD Folder", "Folder", "My HUD"},
        {"My HUDFolder", "Folder", "My HU"},
        {"Folder pack", "Folder", "Folder pack"},
        {"my folder", "Folder", "my folder"},
        {"Sound VPK", "VPK", "Sound"},
        // Shorter than or equal to the word: kept unchanged.
        {"VPK", "VPK", "VPK"},
        {"PK", "VPK", "PK"},
        {"", "Folder", ""},
        {"Folder", "Folder", "Folder"},
    };
    // Each row's text and word are streamed on failure so the failing row can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(RemoveTrailingWord(QString::fromUtf8(c.text), QString::fromUtf8(c.word)),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.word;
}

TEST_F(Conversion, PackingAFolderRunsTheGamePackerAndCopiesTheInfoUnderTheNewName)
{
    useStandInPacker();
    game.write("tf/custom/hud/resource/ui/a.res", "res");
    writeInfo("hud", infoWithTitle("My HUD"));
    game.write("tf/custom_info/hud.png", "png-bytes");
    // The mod helper takes the name, whether it is a folder and whether it is enabled, as the rows
    // of ConversionMessage show.
    const auto hud = mod("hud", true, true);
    // The thumbnail must be detected on the record before converting, or its copy as hud.vpk.png
    // could not be checked.
    ASSERT_EQ(hud->ThumbExt, ".png");
    const QByteArray infoBefore = game.read("tf/custom_info/hud.txt");
    host.selection = {hud};
    // With auto refresh off, the single rescan is recorded as false, as checked below.
    host.autoRefreshOn = false;

    tools.convertMods(host.rows());

    // One run: a blank and the quoted path form one argument, the mod's path.
    EXPECT_EQ(standInCalls(game), QStringList({"1", QDir::toNativeSeparators(game.custom() + "hud")}));
    EXPECT_TRUE(game.exists("tf/custom/hud.vpk"));
    // Packing appends " VPK" to the title and leaves every other line of the info file unchanged.
    QStringList expected = infoWithTitle("My HUD VPK");
    EXPECT_EQ(infoLines("hud.vpk"), expected);
    EXPECT_EQ(game.read("tf/custom_info/hud.vpk.png"), "png-bytes");
    // The source stays as it was.
    EXPECT_EQ(game.read("tf/custom/hud/resource/ui/a.res"), "res");
    // The folder's own info file is copied, not moved, so the source mod keeps its description.
    EXPECT_EQ(game.read("tf/custom_info/hud.txt"), infoBefore);
    EXPECT_EQ(host.scans, QList<bool>({false}));
    // One message: what was made, with the question about the enabled source
    // (unanswered: both stay).
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith(u"Converted:\nhud \u2192 hud.vpk\n\n"))
        << prompter.texts().join('|').toStdString();
}

// Unpacking writes the folder's info from the package's info, replacing an older folder info that
// is already there, and copies the thumbnail under the folder's name.
TEST_F(Conversion, UnpackingAPackageOverwritesTheFolderInfoWithAFolderTitle)
{
    useStandInPacker();
    makeStandInPackage(game.custom() + "hud.vpk", {{"materials/a.vtf", "vtf"}});
    writeInfo("hud.vpk", infoWithTitle("My HUD VPK"));
    // This stale info must be overwritten; its title is not the one expected afterwards.
    writeInfo("hud", infoWithTitle("Old edited title"));
    game.write("tf/custom_info/hud.vpk.jpg", "jpg-bytes");
    const auto pkg = mod("hud.vpk", false, true);
    ASSERT_EQ(pkg->ThumbExt, ".jpg");
    host.selection = {pkg};

    tools.convertMods(host.rows());

    EXPECT_EQ(standInCalls(game), QStringList({"1", QDir::toNativeSeparators(game.custom() + "hud.vpk")}));
    EXPECT_EQ(game.read("tf/custom/hud/materials/a.vtf"), "vtf");
    EXPECT_EQ(infoLines("hud"), infoWithTitle("My HUD Folder"));
    EXPECT_EQ(game.read("tf/custom_info/hud.jpg"), "jpg-bytes");
    // The package stays after unpacking, and so does its info file.
    EXPECT_TRUE(game.exists("tf/custom/hud.vpk"));
    EXPECT_EQ(infoLines("hud.vpk"), infoWithTitle("My HUD VPK"));
    // Unlike the packing test, auto refresh keeps its default here, and the one rescan is recorded
    // as true.
    EXPECT_EQ(host.scans, QList<bool>({true}));
}

// Worked example: unpacking "My HUD VPK" drops the trailing " VPK" and appends " Folder"; a
// package title such as "x.vpk" first loses everything from its last "." onward.
TEST_F(Conversion, TitlesAlternateAsTheTableSays)
{
    useStandInPacker();
    const struct {
        bool folder;
        const char *title, *expected;
    } cases[] = {
        {true, "My HUD", "My HUD VPK"},        {false, "My HUD VPK", "My HUD Folder"},
        {true, "My HUD Folder", "My HUD VPK"}, {false, "x.vpk", "x Folder"}, // default title of a package
        {false, "Pack 2.5", "Pack 2 Folder"},                                // cut at the last "."
        {true, "Folder", "Folder VPK"},                                      // equal to the word: kept
        {false, "VPK", "VPK Folder"},          {true, "Ünïcödé Folder", "Ünïcödé VPK"},
    };
    for (const auto &c : cases) {
        const QString title = QString::fromUtf8(c.title);
        // One mod name is reused for every case; the end of the loop deletes both forms so the
        // next case starts from nothing.
        const QString name = c.folder ? QStringLiteral("m") : QStringLiteral("m.vpk");
        if (c.folder)
            game.write("tf/custom/m/cfg/x.cfg", "x");
        else
            makeStandInPackage(game.custom() + name, {{"cfg/x.cfg", "x"}});
        // Two Title lines check that every Title line is relabelled, not just the first; the
        // Category line must come through untouched.
        writeInfo(name, {"Title=" + title, "Title=Other", "Category=Skin"});
        const auto m = mod(name, c.folder, true);
        core::SharedJobControl job;
        // ConvertMod is called directly with a packer made for this job, skipping the selection,
        // messages and rescan of convertMods.
        ConvertMod(state, *tools.makePacker(job), *m, true);
        const QString target = c.folder ? QStringLiteral("m.vpk") : QStringLiteral("m");
        // The second title has no trailing word to cut, so it only gains the new word.
        const QString second = c.folder ? QStringLiteral("Other VPK") : QStringLiteral("Other Folder");
        // Both Title lines re-labelled, the other line kept.
        EXPECT_EQ(infoLines(target),
                  QStringList({"Title=" + QString::fromUtf8(c.expected), "Title=" + second, "Category=Skin"}))
            << c.title;
        // Removing both the folder and the package keeps a leftover from this case out of the next
        // one.
        QDir(game.custom() + "m").removeRecursively();
        QFile::remove(game.custom() + "m.vpk");
    }
}

// The info file is rewritten in the encoding it was read with, for each of the three encodings.
TEST_F(Conversion, TitleChangeKeepsTheInfoFileEncoding)
{
    useStandInPacker();
    game.write("tf/custom/hud/a.txt", "a");
    for (TextEncoding enc : {TextEncoding::Utf16LE, TextEncoding::Utf8, TextEncoding::Ansi}) {
        // The Ansi case leaves out the check mark, keeping its title to characters a single-byte
        // encoding can hold.
        const QString title = enc == TextEncoding::Ansi ? QStringLiteral("Café HUD") : QStringLiteral("Café ✓ HUD");
        writeTextLines(state.FInfoPath + "hud.txt", {"Title=" + title, "Link=x"}, enc);
        core::SharedJobControl job;
        ConvertMod(state, *tools.makePacker(job), *mod("hud", true, true), true);
        // readTextDocument returns the detected encoding along with the lines, so both can be
        // compared.
        const TextDocument doc = readTextDocument(state.FInfoPath + "hud.vpk.txt");
        EXPECT_EQ(doc.encoding, enc);
        EXPECT_EQ(doc.lines, QStringList({"Title=" + title + " VPK", "Link=x"}));
    }
}

// A disabled mod is packed beside itself in the disabled folder; nothing appears in the enabled
// folder.
TEST_F(Conversion, DisabledModIsConvertedInTheDisabledFolder)
{
    useStandInPacker();
    game.write("tf/custom_disabled/hud/a.res", "a");
    const auto hud = mod("hud", true, false);
    host.selection = {hud};

    tools.convertMods(host.rows());

    EXPECT_EQ(standInCalls(game), QStringList({"1", QDir::toNativeSeparators(game.disabled() + "hud")}));
    EXPECT_TRUE(game.exists("tf/custom_disabled/hud.vpk"));
    EXPECT_FALSE(game.exists("tf/custom/hud.vpk"));
}

// Mods are selected in the order b, a, and the packer runs in that row order, not sorted by name;
// the whole batch ends in one rescan.
TEST_F(Conversion, SeveralRowsRunInRowOrderWithOneRescan)
{
    useStandInPacker();
    game.write("tf/custom/b/x", "x");
    game.write("tf/custom/a/x", "x");
    host.selection = {mod("b", true, true), mod("a", true, true)};

    tools.convertMods(host.rows());

    EXPECT_EQ(standInCalls(game), QStringList({"1", QDir::toNativeSeparators(game.custom() + "b"), "1",
                                               QDir::toNativeSeparators(game.custom() + "a")}));
    EXPECT_EQ(host.scans.size(), 1);
}

TEST_F(Conversion, NothingSelectedStartsNoProcess)
{
    useStandInPacker();
    game.write("tf/custom/hud/a", "a");
    tools.convertMods(host.rows());

    EXPECT_FALSE(game.exists("bin/calls.txt"));
    EXPECT_TRUE(host.scans.isEmpty());

    host.selection = {mod("hud", true, true)};
    tools.convertMods(host.rows());
    EXPECT_TRUE(game.exists("tf/custom/hud.vpk"));
}

// The rule accepts the game packer but none is installed, so no package appears; the info is still
// copied with the new title.
TEST_F(Conversion, MissingGamePackerStillCopiesTheInfoAsWritten)
{
    tools.setGamePackerRule([](const QString &) { return true; }); // no bin/vpk.exe
    game.write("tf/custom/hud/a", "a");
    writeInfo("hud", infoWithTitle("My HUD"));
    host.selection = {mod("hud", true, true)};

    tools.convertMods(host.rows());

    EXPECT_FALSE(game.exists("tf/custom/hud.vpk"));
    EXPECT_EQ(infoLines("hud.vpk"), infoWithTitle("My HUD VPK"));
}

// A split package is one _dir.vpk plus numbered files; Torn lacks its _001 file and Lost lacks its
// _dir file.
TEST_F(Conversion, SplitPackageUnpacksWholeAndBrokenOrIncompleteOnesAreRefused)
{
    const QMap<QString, QByteArray> files = {{"materials/a.vtf", "AAAA"}, {"sound/b.wav", "BBB"}};
    writeSplitVpk(game.custom(), "Hud", files);
    writeSplitVpk(game.custom(), "Torn", files);
    QFile::remove(game.custom() + "Torn_001.vpk");
    writeSplitVpk(game.custom(), "Lost", files);
    QFile::remove(game.custom() + "Lost_dir.vpk");
    // The mods are found through a scan of the folders here rather than the mod helper, so the
    // names the scan gives split packages are the ones converted.
    ScanModFolders(state);
    const auto find = [this](const char *name) { return state.FModList.FindMod(QString::fromLatin1(name)); };
    BuiltinPacker packer;

    ConvertMod(state, packer, *find("Hud_dir.vpk"), true);
    EXPECT_EQ(filesBelow(game.custom() + "Hud_dir"), files);
    // With no info file, the title comes from the name: "Hud_dir.vpk" becomes "Hud Folder".
    EXPECT_EQ(infoLines("Hud_dir").value(0), "Title=Hud Folder");

    // Runs a conversion and returns the error text, or "no error"; each call runs ConvertMod
    // again, including the second call made for the failure message.
    const auto errorOf = [&](const char *name) {
        try {
            ConvertMod(state, packer, *find(name), true);
        } catch (const KestrelError &e) {
            return exceptionText(e);
        }
        return QStringLiteral("no error");
    };
    // A missing numbered file is named, and nothing is left unpacked.
    EXPECT_TRUE(errorOf("Torn_dir.vpk").contains("Torn_001.vpk")) << errorOf("Torn_dir.vpk").toStdString();
    // A failed unpack leaves no partial folder behind.
    EXPECT_FALSE(game.exists("tf/custom/Torn_dir"));
    // Numbered files without their directory file are no package to convert.
    EXPECT_TRUE(errorOf("Lost_dir.vpk").contains("\"Lost_dir.vpk\" is missing"))
        << errorOf("Lost_dir.vpk").toStdString();
    EXPECT_FALSE(game.exists("tf/custom/Lost_dir"));
    // No info file is written for a package that could not be converted.
    EXPECT_FALSE(game.exists("tf/custom_info/Lost_dir.txt"));
}

// Packing a folder must not replace or adopt files that belong to a split package of the same base
// name.
TEST_F(Conversion, PackingNeverOverwritesFilesOfASplitPackage)
{
    const struct {
        const char *folder;
        QStringList present; // beside the folder before packing
        bool refused;
    } cases[] = {
        {"Hud_dir", {"Hud_dir.vpk", "Hud_000.vpk"}, true},
        {"Hud_dir", {"Hud_000.vpk"}, true}, // a new directory file would adopt them
        {"Hud_000", {"Hud_000.vpk"}, true}, // a numbered file of Hud_dir.vpk
        {"Hud_DIR", {"Hud_DIR.vpk"}, true},
        {"Hud_dir", {"Other_000.vpk"}, false},
        {"Hud_0001", {"Hud_0001.vpk"}, false}, // four digits: a plain package, replaced as before
    };
    // The built-in packer is used directly, so the refusal comes from conversion itself, not from
    // the game packer.
    BuiltinPacker packer;
    for (const auto &c : cases) {
        const QString folder = QString::fromLatin1(c.folder);
        SCOPED_TRACE(folder.toStdString() + " beside " + c.present.join(", ").toStdString());
        // Each case starts from an empty custom folder.
        QDir(game.custom()).removeRecursively();
        game.write("tf/custom/" + folder + "/cfg/x.cfg", "new");
        for (const QString &name : c.present)
            game.write("tf/custom/" + name, "old " + name.toLatin1());

        bool threw = false;
        try {
            ConvertMod(state, packer, *mod(folder, true, true), true);
        } catch (const KestrelError &e) {
            threw = true;
            EXPECT_TRUE(exceptionText(e).contains("Rename the folder")) << exceptionText(e).toStdString();
        }
        // A refusal must throw, and it must be the "Rename the folder" error; cases not refused
        // must not throw.
        EXPECT_EQ(threw, c.refused);
        if (c.refused) {
            for (const QString &name : c.present)
                EXPECT_EQ(game.read("tf/custom/" + name), "old " + name.toLatin1());
            EXPECT_FALSE(game.exists("tf/custom_info/" + folder + ".vpk.txt"));
        } else {
            // Hud_0001.vpk is replaced by a package holding only cfg/x.cfg.
            EXPECT_EQ(vpk::Package::open(game.custom() + folder + ".vpk")->entries().size(), 1u);
        }
    }
}

// Outside Windows, even an installed vpk.exe is not used: the rule answers false and makePacker
// returns the built-in packer.
TEST(GamePackerRule, LinuxUsesKestrelsOwnLibrary)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows uses bin/vpk.exe when present";
#else
    TempGame game;
    installStandInPacker(game);
    EXPECT_FALSE(platformUsesGamePacker(game.path("bin/vpk.exe")));
    // dynamic_cast yields null unless the packer made is a BuiltinPacker.
    EXPECT_NE(dynamic_cast<BuiltinPacker *>(makePacker(game.path("bin/vpk.exe"), {}).get()), nullptr);
#endif
}

// Converting never replaces what is already there without a yes: "No" leaves
// the disk exactly as it was, "Yes" puts the converted mod in its place whole.
TEST_F(Conversion, ExistingTargetsAreReplacedOnlyOnYes)
{
    const struct {
        const char *label;
        bool packing;
        Prompter::Button answer;
    } cases[] = {
        {"pack, no", true, Prompter::No},
        {"pack, yes", true, Prompter::Yes},
        {"unpack, no", false, Prompter::No},
        {"unpack, yes", false, Prompter::Yes},
    };
    for (const auto &c : cases) {
        // Each case rebuilds the custom folder from scratch so the snapshot below covers only this
        // case's files.
        RemoveFolderTree(game.custom());
        QDir().mkpath(game.custom());
        if (c.packing) {
            game.write("tf/custom/hud/resource/a.res", "new hud");
            game.write("tf/custom/hud.vpk", "an unrelated package");
        } else {
            game.write("tf/custom/src/resource/a.res", "from the package");
            // A real package is built with the library packer from src, then renamed to hud.vpk,
            // so unpacking it yields "from the package" while the existing hud folder holds the
            // user's edits.
            vpk::packFolder(game.path("tf/custom/src"));
            RemoveFolderTree(game.custom() + "src");
            QFile::rename(game.custom() + "src.vpk", game.custom() + "hud.vpk");
            game.write("tf/custom/hud/resource/a.res", "edited by the user");
            game.write("tf/custom/hud/notes.txt", "mine");
        }
        const QMap<QString, QByteArray> before = filesBelow(game.custom());
        host.selection = {mod(c.packing ? "hud" : "hud.vpk", c.packing, true)};
        prompter.shown.clear();
        // The prompter gives this answer to the one question expected.
        prompter.answers = {c.answer};
        tools.convertMods(host.rows());
        // Exactly one "Replace?" question is asked, and it is the first message shown.
        const auto replaceQuestions = std::count_if(prompter.shown.begin(), prompter.shown.end(),
                                                    [](const auto &shown) { return shown.caption == "Replace?"; });
        ASSERT_EQ(replaceQuestions, 1) << c.label;
        EXPECT_EQ(prompter.shown.front().caption, "Replace?") << c.label;
        const QMap<QString, QByteArray> after = filesBelow(game.custom());
        if (c.answer == Prompter::No) {
            EXPECT_EQ(after, before) << c.label;
        } else if (c.packing) {
            EXPECT_EQ(vpk::Package::open(game.custom() + "hud.vpk")->entries().size(), 1u) << c.label;
        } else {
            // On yes, the folder is replaced whole: the user's notes.txt is gone, not merged with
            // the unpacked files.
            EXPECT_EQ(filesBelow(game.custom() + "hud"),
                      (QMap<QString, QByteArray>{{"resource/a.res", "from the package"}}))
                << c.label;
        }
        // After either answer, no temporary ".kestrel-" name may remain in the custom folder.
        for (const QString &name : after.keys())
            EXPECT_FALSE(name.contains(".kestrel-")) << c.label << ": " << name.toStdString();
    }
}

// A package that could not be unpacked whole leaves nothing where the game
// loads mods, and what an interrupted run left is never listed.
TEST_F(Conversion, UnpackingIsWholeAndLeftoversAreNoMods)
{
    // Content that is not a package makes the conversion throw, and the custom folder must hold
    // nothing but the bad package.
    game.write("tf/custom/bad.vpk", "not a package at all");
    host.selection = {mod("bad.vpk", false, true)};
    EXPECT_THROW(tools.convertMods(host.rows()), KestrelError);
    EXPECT_EQ(QDir(game.custom()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"bad.vpk"});

    // A package whose folder would be one of Kestrel's leftover shapes is not unpacked.
    makeStandInPackage(game.custom() + "hud.kestrel-old.vpk", {{"resource/a.res", "a"}});
    host.selection = {mod("hud.kestrel-old.vpk", false, true)};
    try {
        tools.convertMods(host.rows());
        ADD_FAILURE() << "unpacked into a leftover's name";
    } catch (const KestrelError &e) {
        EXPECT_TRUE(e.message().contains("ends like a file Kestrel leaves")) << e.message().toStdString();
    }
    EXPECT_FALSE(game.exists("tf/custom/hud.kestrel-old"));
    QFile::remove(game.custom() + "hud.kestrel-old.vpk");

    // Leftover shapes: a half-done unpack, a partial package download and two old copies, one with
    // a current folder of the same name and one without.
    game.write("tf/custom/half.kestrel-unpack/materials/a.vtf", "half");
    game.write("tf/custom/big.vpk.kestrel-0.part", "half a package");
    game.write("tf/custom/gone.kestrel-old/cfg/a.cfg", "the only copy");
    game.write("tf/custom/kept.kestrel-old/cfg/a.cfg", "old");
    game.write("tf/custom/kept/cfg/a.cfg", "new");
    ScanModFolders(state);
    QStringList names;
    for (const KestrelModPtr &m : state.FModList)
        names << m->Name;
    names.sort();
    // The scan lists neither leftovers nor .kestrel- names; only the bad package and the real kept
    // folder count as mods.
    EXPECT_EQ(names, (QStringList{"bad.vpk", "kept"}));

    // The fake trash receives what cleanLeftovers discards, so its folder can be listed below.
    FakeTrash trash;
    cleanLeftovers(game.custom());
    // gone.kestrel-old is the only copy of its mod and is restored as "gone"; kept.kestrel-old has
    // a current "kept" and goes to the trash with the partial files.
    EXPECT_EQ(QDir(game.custom()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"bad.vpk", "gone", "kept"}));
    EXPECT_EQ(QDir(trash.files()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"big.vpk.kestrel-0.part", "half.kestrel-unpack", "kept.kestrel-old"}));
    EXPECT_EQ(game.read("tf/custom/gone/cfg/a.cfg"), "the only copy");
    EXPECT_EQ(game.read("tf/custom/kept/cfg/a.cfg"), "new");
}

// Converting with Kestrel's own packer, and the mods' folders as lists of names.
struct ConversionMessage : ::testing::Test, ToolsFixtureBase {
    ModTools tools{state, prompter, host};
    void SetUp() override
    {
        // The rule answers false for every path, so every conversion in this fixture uses the
        // built-in packer.
        tools.setGamePackerRule([](const QString &) { return false; });
    }
    static QStringList namesIn(const QString &folder)
    {
        // Sorted by name, so expected lists can be written in a fixed order.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Packs a one-file folder into folder/name.vpk and removes the folder.
    static void makePackage(const QString &folder, const QString &name)
    {
        // The package is named after the folder, so makePackage(folder, "b") leaves folder/b.vpk.
        const QString source = folder + name;
        writeFiles(source, {{"cfg/x.cfg", "x"}});
        vpk::packFolder(source);
        RemoveFolderTree(source);
    }
};

// However many mods are converted, one message says what each became; the
// question about disabling comes only when a converted mod is enabled.
TEST_F(ConversionMessage, OneMessageListsWhatWasMade)
{
    const struct {
        const char *label;
        // "+name" rows are enabled and "-name" rows disabled; names ending in .vpk become
        // packages, all others folders.
        QStringList rows; // "+name" enabled, "-name" disabled; names ending in .vpk are packages
        const char *kind;
        const char *start;
    } cases[] = {
        {"one enabled folder", {"+hud"}, "ask", "Converted:\nhud \u2192 hud.vpk\n\n"},
        {"several, in row order",
         {"+hud", "-pack.vpk", "+sounds.vpk"},
         "ask",
         "Converted:\nhud \u2192 hud.vpk\npack.vpk \u2192 pack\nsounds.vpk \u2192 sounds\n\n"},
        {"only disabled ones", {"-pack.vpk", "-hud"}, "notice", "Converted:\npack.vpk \u2192 pack\nhud \u2192 hud.vpk"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Both mod folders, the selection, the scans and the messages are reset so that each case
        // is counted on its own.
        RemoveFolderTree(game.custom());
        RemoveFolderTree(game.disabled());
        host.selection.clear();
        host.scans.clear();
        prompter.shown.clear();
        for (const QString &row : c.rows) {
            const bool enabled = row.startsWith('+');
            const QString name = row.mid(1);
            const QString folder = enabled ? game.custom() : game.disabled();
            const bool isFolder = !name.endsWith(".vpk");
            if (isFolder)
                writeFiles(folder + name, {{"cfg/x.cfg", "x"}});
            else
                makePackage(folder, removeExtensionOf(name));
            host.selection << mod(name, isFolder, enabled);
        }

        tools.convertMods(host.rows());

        ASSERT_EQ(prompter.shown.size(), 1u) << prompter.texts().join('|').toStdString();
        // The kind is "ask" when any converted source was enabled and "notice" when all were
        // disabled.
        EXPECT_EQ(prompter.shown[0].kind, c.kind);
        EXPECT_TRUE(prompter.shown[0].text.startsWith(QString::fromUtf8(c.start)))
            << prompter.shown[0].text.toStdString();
        if (prompter.shown[0].kind == "notice") {
            // A notice carries only the list, with no question and no trailing blank line.
            EXPECT_EQ(prompter.shown[0].text, QString::fromUtf8(c.start));
        }
        EXPECT_EQ(host.scans.size(), 1);
    }
}

// Yes moves the converted sources that were enabled to the disabled folder,
// never over a mod of the same name there; the new copies, sources that were
// already disabled and mods that failed to convert stay where they are. No
// leaves both copies enabled.
TEST_F(ConversionMessage, DisablingTheSourcesOnYesOnly)
{
    const struct {
        const char *label;
        Prompter::Button answer;
        // A different mod named "a" waits in the disabled folder, so moving the enabled source "a"
        // there would collide.
        bool nameTakenInDisabled; // a different "a" already in the disabled folder
        QStringList custom, disabled;
    } cases[] = {
        {"yes", Prompter::Yes, false, {"a.vpk", "b", "bad.vpk"}, {"a", "b.vpk", "c", "c.vpk"}},
        {"no", Prompter::No, false, {"a", "a.vpk", "b", "b.vpk", "bad.vpk"}, {"c", "c.vpk"}},
        {"yes, name taken", Prompter::Yes, true, {"a", "a.vpk", "b", "bad.vpk"}, {"a", "b.vpk", "c", "c.vpk"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        RemoveFolderTree(game.custom());
        RemoveFolderTree(game.disabled());
        writeFiles(game.custom() + "a", {{"cfg/a.cfg", "a"}});
        makePackage(game.custom(), "b");
        writeFiles(game.disabled() + "c", {{"cfg/c.cfg", "c"}});
        // bad.vpk is not a package, so it fails and must stay enabled whatever the answer.
        game.write("tf/custom/bad.vpk", "not a package");
        if (c.nameTakenInDisabled)
            writeFiles(game.disabled() + "a", {{"cfg/other.cfg", "other"}});
        host.selection = {mod("a", true, true), mod("b.vpk", false, true), mod("c", true, false),
                          mod("bad.vpk", false, true)};
        host.scans.clear();
        prompter.shown.clear();
        // One answer is given, for the single question expected.
        prompter.answers = {c.answer};

        // A source that stays because its name is taken is told, with what to do.
        QString error;
        try {
            tools.convertMods(host.rows());
        } catch (const KestrelError &e) {
            error = e.message();
        }
        // The error names the disabled folder with native separators and no trailing separator,
        // hence chopped(1).
        EXPECT_EQ(error, c.nameTakenInDisabled ? "\"a\" was not disabled: the name \"a\" is already taken in \"" +
                                                     QDir::toNativeSeparators(game.disabled().chopped(1)) +
                                                     "\". Rename or delete one of the two, then disable it again."
                                               : QString());

        ASSERT_EQ(prompter.shown.size(), 1u) << prompter.texts().join('|').toStdString();
        const QString text = prompter.shown[0].text;
        EXPECT_EQ(prompter.shown[0].buttons, Prompter::Yes | Prompter::No);
        // Successes are listed in row order, followed by a blank line and the failures, each as
        // name, colon and reason.
        EXPECT_TRUE(text.startsWith(u"Converted:\na \u2192 a.vpk\nb.vpk \u2192 b\nc \u2192 c.vpk\n\n"
                                    u"Not converted:\nbad.vpk: "))
            << text.toStdString();
        EXPECT_EQ(namesIn(game.custom()), c.custom);
        EXPECT_EQ(namesIn(game.disabled()), c.disabled);
        EXPECT_EQ(game.read("tf/custom/bad.vpk"), "not a package");
        if (c.nameTakenInDisabled) {
            // The mod already in the disabled folder keeps its own files; nothing was merged into
            // it.
            EXPECT_EQ(filesBelow(game.disabled() + "a"), (QMap<QString, QByteArray>{{"cfg/other.cfg", "other"}}));
        }
        EXPECT_EQ(host.scans.size(), 1);
    }
}

// When nothing could be converted the failures are the error, listed by mod,
// and every source stays.
TEST_F(ConversionMessage, OnlyFailuresAreThrownAsOneList)
{
    game.write("tf/custom/bad.vpk", "not a package");
    game.write("tf/custom/worse.vpk", "nor this");
    host.selection = {mod("bad.vpk", false, true), mod("worse.vpk", false, true)};
    try {
        tools.convertMods(host.rows());
        ADD_FAILURE() << "no error";
    } catch (const KestrelError &e) {
        const QString text = exceptionText(e);
        // When every row fails, no message is shown; the failures form the thrown text, one line
        // per mod in row order.
        EXPECT_TRUE(text.startsWith("Not converted:\nbad.vpk: ")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nworse.vpk: ")) << text.toStdString();
    }
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(namesIn(game.custom()), QStringList({"bad.vpk", "worse.vpk"}));
    // A rescan still happens even though nothing was converted.
    EXPECT_EQ(host.scans.size(), 1);
}
