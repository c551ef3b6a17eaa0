/*
 * Tests patching the game's localisation file from a mod's key=value patch file. A pair replaces
 * the first matching line or is inserted before the first lone closing brace; white space is
 * normalised, and lines are written back with CR LF in the file's own encoding, each case under
 * five encodings. Further cases cover reading and writing patch files, the change counts shown in
 * the confirmation question, and the prompts of applyPatches. They also cover the one-time copy of
 * the original file, which restoreLocalisation puts back. Failures must leave the localisation
 * file unchanged.
 */
#include "ToolsTestSupport.h"

#include "core/KestrelError.h"
#include "core/TextFile.h"
#include "tools/Patcher.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace core;
using namespace tools;

namespace {

struct PatchCase {
    const char *name;
    QStringList file;   // localisation lines before
    QStringList patch;  // patch file lines
    QStringList result; // localisation lines after
};

// Header lines up to the opening brace of the token block; wrap appends tokens and, by default,
// the two closing braces.
const QStringList kHead = {"\"lang\"", "{", "\"Language\" \"English\"", "\"Tokens\"", "{"};

QStringList wrap(const QStringList &tokens, const QStringList &tail = {"}", "}"})
{
    return kHead + tokens + tail;
}

const QList<PatchCase> &patchCases()
{
    // As the cases show, a pair matches the first untaken line holding its quoted key anywhere,
    // case-sensitively, and only lines before the first lone brace are searched. Each line takes
    // at most one pair, in patch order, so the line holding "A" "B" goes to B and A is inserted.
    // Missing pairs are inserted, each at the brace's position, which reverses their order. The
    // lone brace is judged on the raw line ("} " and tab-brace do not count), and only afterwards
    // are tabs turned into four spaces and trailing white space trimmed.
    static const QList<PatchCase> cases = {
        {"tabs between key and value, value replaced",
         wrap({"\"TF_Foo\"\t\t\"Foo\""}),
         {"TF_Foo=Bar"},
         wrap({"\"TF_Foo\" \"Bar\""})},
        {"missing keys inserted before the first lone brace in reverse order",
         wrap({"\"X\" \"1\""}),
         {"A=1", "B=2"},
         wrap({"\"X\" \"1\"", "\"B\" \"2\"", "\"A\" \"1\""})},
        {"case differs: inserted instead",
         wrap({"\"TF_Foo\" \"Foo\""}),
         {"tf_foo=Bar"},
         wrap({"\"TF_Foo\" \"Foo\"", "\"tf_foo\" \"Bar\""})},
        {"quoted key in another entry's value matches",
         wrap({"\"Other\" \"TF_Foo\"", "\"TF_Foo\" \"Foo\""}),
         {"TF_Foo=Bar"},
         wrap({"\"TF_Foo\" \"Bar\"", "\"TF_Foo\" \"Foo\""})},
        {"trailing space in the patch key does not match",
         wrap({"\"TF_Foo\" \"Foo\""}),
         {"TF_Foo =Bar"},
         wrap({"\"TF_Foo\" \"Foo\"", "\"TF_Foo \" \"Bar\""})},
        {"equals sign in the value", wrap({"\"TF_Foo\" \"Foo\""}), {"TF_Foo=a=b"}, wrap({"\"TF_Foo\" \"a=b\""})},
        {"double quote in the value written unescaped",
         wrap({"\"TF_Foo\" \"Foo\""}),
         {"TF_Foo=say \"hi\""},
         wrap({"\"TF_Foo\" \"say \"hi\"\""})},
        {"brace with a space after or a tab before is no closing line",
         kHead + QStringList{"} ", "\t}", "}"},
         {"A=1"},
         kHead + QStringList{"}", "    }", "\"A\" \"1\"", "}"}},
        {"blank and key-less patch lines ignored",
         wrap({"\"A\" \"0\""}),
         {"A=1", "", "novalue", "=x", "B=2"},
         wrap({"\"A\" \"1\"", "\"B\" \"2\""})},
        {"key after the first brace is inserted again, never replaced",
         kHead + QStringList{"}", "\"Late\" \"old\"", "}"},
         {"Late=new"},
         kHead + QStringList{"\"Late\" \"new\"", "}", "\"Late\" \"old\"", "}"}},
        {"empty value replaces but is never inserted", wrap({"\"A\" \"x\""}), {"A=", "B="}, wrap({"\"A\" \"\""})},
        {"no lone brace: nothing inserted", {"\"A\" \"x\""}, {"A=1", "B=2"}, {"\"A\" \"1\""}},
        {"tabs become four spaces and trailing white space goes everywhere",
         wrap({"\t\"A\"\t\"x\"  \t", "\"Tab\"\t\"in\tvalue\" "}),
         {"Tab=a\tb"},
         wrap({"    \"A\"    \"x\"", "\"Tab\" \"a    b\""})},
        {"a key listed twice replaces two lines in turn",
         wrap({"\"K\" \"1\"", "\"K\" \"2\""}),
         {"K=first", "K=second"},
         wrap({"\"K\" \"first\"", "\"K\" \"second\""})},
        {"a line takes one pair: the first in patch order",
         wrap({"\"A\" \"B\""}),
         {"B=b", "A=a"},
         wrap({"\"B\" \"b\"", "\"A\" \"a\""})},
        {"non-ASCII text kept",
         wrap({"\"Name\" \"Café\""}),
         {"Name=Crème brûlée", "Neu=Grüße"},
         wrap({"\"Name\" \"Crème brûlée\"", "\"Neu\" \"Grüße\""})},
    };
    return cases;
}

const std::pair<TextEncoding, const char *> kEncodings[] = {
    {TextEncoding::Utf16LE, "UTF-16 LE"},
    {TextEncoding::Utf16BE, "UTF-16 BE"},
    {TextEncoding::Utf8Bom, "UTF-8 with BOM"},
    {TextEncoding::Utf8, "UTF-8 without BOM"},
    {TextEncoding::Ansi, "Windows-1252 without BOM"},
};

// Every line, the last one included, ends with lineEnd.
QByteArray fileBytes(const QStringList &lines, TextEncoding enc, const QString &lineEnd)
{
    return encodeText(lines.join(lineEnd) + lineEnd, enc);
}

struct Patcher : ::testing::Test, ToolsFixtureBase {
    ModTools tools{state, prompter, host};
    QString localisation() const { return state.localisationFile(); }
};

} // namespace

TEST_F(Patcher, ExamplesOverEveryEncoding)
{
    for (const auto &[enc, encName] : kEncodings) {
        for (const PatchCase &c : patchCases()) {
            SCOPED_TRACE(std::string(encName) + ": " + c.name);
            // LF endings in: the file comes back with CR LF.
            game.write("tf/resource/tf_english.txt", fileBytes(c.file, enc, "\n"));
            // The patch file itself is UTF-8 with CR LF endings.
            game.write("tf/custom_info/m.patch", c.patch.join("\r\n").toUtf8());

            patchLocalisationFile(localisation(), state.FInfoPath + "m.patch");

            // Byte for byte: the same encoding and BOM, CR LF after every line.
            EXPECT_EQ(game.read("tf/resource/tf_english.txt"), fileBytes(c.result, enc, "\r\n"));
        }
    }
}

TEST_F(Patcher, ApplyingTwiceInsertsOnce)
{
    const QStringList file = wrap({"\"X\" \"1\""});
    game.write("tf/resource/tf_english.txt", fileBytes(file, TextEncoding::Utf16LE, "\r\n"));
    game.write("tf/custom_info/m.patch", "A=1\r\nB=2\r\n");
    patchLocalisationFile(localisation(), state.FInfoPath + "m.patch");
    const QByteArray once = game.read("tf/resource/tf_english.txt");
    // The second run finds A and B already present, replaces each with the same text and inserts
    // nothing.
    patchLocalisationFile(localisation(), state.FInfoPath + "m.patch");
    EXPECT_EQ(game.read("tf/resource/tf_english.txt"), once);
}

TEST(LineContainsKey, BytesOfTheAnsiCodePage)
{
    // The key is compared with its quotes and case-sensitively, anywhere in the line.
    EXPECT_TRUE(LineContainsKey("\"TF_Foo\" \"x\"", "\"TF_Foo\""));
    EXPECT_TRUE(LineContainsKey("\"Other\" \"TF_Foo\"", "\"TF_Foo\""));
    EXPECT_FALSE(LineContainsKey("\"TF_Foo\" \"x\"", "\"tf_foo\""));
    EXPECT_FALSE(LineContainsKey("\"TF_Foo\" \"x\"", "\"TF_Foo \""));
    EXPECT_TRUE(LineContainsKey("\"Café\" \"x\"", "\"Café\""));
    // Characters the code page lacks all become "?".
    EXPECT_TRUE(LineContainsKey("\"Key✓\" \"x\"", "\"Key✗\""));
}

TEST(PatchFile, ReadDropsKeylessLinesAndKeepsValuesWhole)
{
    TempGame game;
    // Mixes CR LF, LF and lone CR endings. Lines without = or with an empty key are dropped, the
    // value is everything after the first =, and quotes in the key are kept.
    const QString path = game.write("p.patch", "A=1\r\n\r\nB=x=y\n\"Q\"=say \"hi\"\rnoequals\n=v\nC=\n");
    EXPECT_EQ(readPatchFile(path), QList<PatchPair>({{"A", "1"}, {"B", "x=y"}, {"\"Q\"", "say \"hi\""}, {"C", ""}}));
    // Writing then reading keeps values containing = and non-ASCII text.
    writePatchFile(path, {{"K", "v=w"}, {"Ü", "ö"}});
    EXPECT_EQ(readPatchFile(path), QList<PatchPair>({{"K", "v=w"}, {"Ü", "ö"}}));
}

TEST_F(Patcher, UnreadableFilesLeaveTheLocalisationFileUntouched)
{
    game.write("tf/custom_info/m.patch", "A=1\r\n");
    // With no localisation file, the call throws and creates none.
    EXPECT_THROW(patchLocalisationFile(localisation(), state.FInfoPath + "m.patch"), KestrelError);
    EXPECT_FALSE(game.exists("tf/resource/tf_english.txt"));

    // A patch would turn the tab into spaces and trim the trailing spaces, so equal bytes
    // afterwards show the file was never rewritten.
    const QByteArray before = fileBytes(wrap({"\t\"A\" \"0\"  "}), TextEncoding::Utf16LE, "\n");
    game.write("tf/resource/tf_english.txt", before);
    EXPECT_THROW(patchLocalisationFile(localisation(), state.FInfoPath + "missing.patch"), KestrelError);
    EXPECT_EQ(game.read("tf/resource/tf_english.txt"), before);
}

TEST_F(Patcher, TwoModsOneWithoutPatchFile)
{
    game.write("tf/resource/tf_english.txt", fileBytes(wrap({}), TextEncoding::Utf16LE, "\r\n"));
    game.write("tf/custom/with/x", "x");
    game.write("tf/custom/without/x", "x");
    game.write("tf/custom_info/with.patch", "A=1\r\n");
    host.selection = {mod("with", true, true), mod("without", true, true)};
    prompter.answers.push_back(Prompter::Ok);

    tools.applyPatches(host.rows());

    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].kind, "ask");
    EXPECT_EQ(prompter.shown[0].caption, "tf_english.txt patch");
    // Only the mod with a patch is asked about; the one without is passed over without a question.
    EXPECT_EQ(prompter.shown[0].text, "Do you want to patch with\n\n0 keys will be changed and 1 added.");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Question);
    EXPECT_EQ(prompter.shown[1].kind, "notice");
    EXPECT_EQ(prompter.shown[1].text, "with patched!");
    EXPECT_EQ(readTextLines(localisation()), wrap({"\"A\" \"1\""}));
    // The editor is offered only when a lone selected mod lacks a patch.
    EXPECT_EQ(host.editorOpenings, 0);
}

TEST_F(Patcher, CancelSkipsThatMod)
{
    const QByteArray before = fileBytes(wrap({}), TextEncoding::Utf16LE, "\n");
    game.write("tf/resource/tf_english.txt", before);
    game.write("tf/custom/a/x", "x");
    game.write("tf/custom_info/a.patch", "A=1\r\n");
    host.selection = {mod("a", true, true)};
    // Cancel at the question leaves the file unchanged, and no notice follows.
    prompter.answers.push_back(Prompter::Cancel);

    tools.applyPatches(host.rows());

    EXPECT_EQ(game.read("tf/resource/tf_english.txt"), before);
    EXPECT_EQ(prompter.textsOf("notice"), QStringList());
}

TEST_F(Patcher, OneModWithoutPatchFileOffersTheEditor)
{
    game.write("tf/custom/hud.vpk", "v");
    host.selection = {mod("hud.vpk", false, true)};
    // No declines creating a patch file and Yes opens the editor, so both calls show the same
    // question and the editor opens once.
    for (Prompter::Button answer : {Prompter::No, Prompter::Yes}) {
        prompter.answers.push_back(answer);
        tools.applyPatches(host.rows());
    }
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "No patch file found for hud.vpk\nDo you want to create one?");
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Yes | Prompter::No);
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(host.editorOpenings, 1);
}

TEST_F(Patcher, MissingLocalisationFileStopsTheRemainingMods)
{
    game.write("tf/custom/a/x", "x");
    game.write("tf/custom/b/x", "x");
    game.write("tf/custom_info/a.patch", "A=1\r\n");
    game.write("tf/custom_info/b.patch", "B=1\r\n");
    host.selection = {mod("a", true, true), mod("b", true, true)};
    // Both answers stay unused, because the throw comes while the first mod's patch is prepared.
    prompter.answers = {Prompter::Ok, Prompter::Ok};

    EXPECT_THROW(tools.applyPatches(host.rows()), KestrelError);

    // What a patch changes is read before asking: nothing is asked.
    EXPECT_TRUE(prompter.textsOf("ask").isEmpty());
    EXPECT_TRUE(prompter.textsOf("notice").isEmpty());
}

// The question counts what a patch does: lines that take another text, and
// pairs inserted. A pair that leaves its line as it was changes nothing.
TEST(PatchCounts, ChangedAndAdded)
{
    const struct {
        const char *name;
        QStringList tokens;
        QStringList patch;
        PatchCounts counts;
    } cases[] = {
        {"new value", {"\"A\" \"x\""}, {"A=y"}, {1, 0}},
        {"same value", {"\"A\" \"x\""}, {"A=x"}, {0, 0}},
        {"same value, trailing space in the file", {"\"A\" \"x\"  "}, {"A=x"}, {0, 0}},
        {"missing keys", {}, {"A=1", "B=2"}, {0, 2}},
        {"empty value is not inserted", {}, {"A="}, {0, 0}},
        {"mixed", {"\"A\" \"x\"", "\"B\" \"y\""}, {"A=1", "B=y", "C=3"}, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<PatchPair> pairs;
        for (const QString &line : c.patch)
            pairs.append({line.section(u'=', 0, 0), line.section(u'=', 1)});
        QStringList lines = wrap(c.tokens);
        // Edits the lines in place and returns {changed, added}. In "mixed", A goes from x to 1
        // (one changed), B keeps y (no change) and C is inserted (one added).
        EXPECT_EQ(patchLocalisationLines(lines, pairs), c.counts);
    }
}

namespace {

struct PatcherBackup : Patcher {
    const QByteArray original = fileBytes(wrap({"\"A\" \"old\""}), TextEncoding::Utf16LE, "\r\n");
    void SetUp() override
    {
        game.write("tf/resource/tf_english.txt", original);
        game.write("tf/custom/a/x", "x");
        game.write("tf/custom_info/a.patch", "A=new\r\nB=added\r\n");
        host.selection = {mod("a", true, true)};
    }
    // The copy's path is the localisation path with .kestrel-original appended.
    QString backup() const { return originalLocalisationCopy(localisation()); }
    void patch()
    {
        prompter.answers.push_back(Prompter::Ok);
        tools.applyPatches(host.rows());
    }
};

} // namespace

TEST_F(PatcherBackup, TheFirstPatchKeepsTheOriginalOnceAndTheQuestionCounts)
{
    EXPECT_EQ(backup(), localisation() + ".kestrel-original");
    patch();
    EXPECT_EQ(prompter.textsOf("ask"), QStringList({"Do you want to patch a\n\n1 key will be changed and 1 added."}));
    EXPECT_EQ(readTextLines(localisation()), wrap({"\"A\" \"new\"", "\"B\" \"added\""}));
    // The copy holds the bytes from before the first patch.
    EXPECT_EQ(game.read("tf/resource/tf_english.txt.kestrel-original"), original);

    // A second patch leaves the copy of the first original alone.
    game.write("tf/custom_info/a.patch", "A=newer\r\n");
    // A changes again, and B, inserted by the first patch, is kept.
    patch();
    EXPECT_EQ(readTextLines(localisation()), wrap({"\"A\" \"newer\"", "\"B\" \"added\""}));
    EXPECT_EQ(game.read("tf/resource/tf_english.txt.kestrel-original"), original);
}

TEST_F(PatcherBackup, ACopyAlreadyThereIsNeverReplaced)
{
    // A copy already there is kept even though it differs from the current file.
    game.write("tf/resource/tf_english.txt.kestrel-original", "kept earlier");
    patch();
    EXPECT_EQ(game.read("tf/resource/tf_english.txt.kestrel-original"), "kept earlier");
    EXPECT_EQ(readTextLines(localisation()), wrap({"\"A\" \"new\"", "\"B\" \"added\""}));
}

// A copy that cannot be made (here its name is too long for the file
// system) stops the patch before the file is written.
TEST_F(PatcherBackup, AFailedCopyStopsThePatch)
{
    // 240 characters plus .txt still fit, while appending the copy's suffix makes the name too
    // long.
    const QString longName = game.write("tf/resource/" + QString(240, u'l') + ".txt", original);
    // Preparing reads and counts without writing; writing makes the copy first, and that failure
    // throws before the file changes.
    const PreparedPatch prepared = prepareLocalisationPatch(longName, state.FInfoPath + "a.patch");
    EXPECT_EQ(prepared.counts, (PatchCounts{1, 1}));
    EXPECT_THROW(writeLocalisationPatch(longName, prepared), KestrelError);
    QFile file(longName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
}

TEST_F(PatcherBackup, RestorePutsTheOriginalBackAndKeepsTheCopy)
{
    patch();
    prompter.shown.clear();
    // No at the restore question leaves the patched file in place.
    prompter.answers = {Prompter::No};
    tools.restoreLocalisation();
    EXPECT_NE(game.read("tf/resource/tf_english.txt"), original);

    prompter.answers = {Prompter::Yes};
    tools.restoreLocalisation();
    EXPECT_EQ(game.read("tf/resource/tf_english.txt"), original);
    EXPECT_EQ(game.read("tf/resource/tf_english.txt.kestrel-original"), original);
    // Restoring copies instead of moving: both files remain, and nothing else appears in the
    // folder.
    EXPECT_EQ(entriesOf(game.path("tf/resource")), QStringList({"tf_english.txt", "tf_english.txt.kestrel-original"}));
    EXPECT_EQ(prompter.shown.size(), 3u); // two questions, one notice
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Yes | Prompter::No);
}

TEST_F(PatcherBackup, RestoreWithoutACopySaysSoAndChangesNothing)
{
    // No copy exists yet, since nothing has been patched.
    tools.restoreLocalisation();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "notice");
    EXPECT_TRUE(prompter.shown[0].text.contains("no copy of the original tf_english.txt"));
    EXPECT_EQ(game.read("tf/resource/tf_english.txt"), original);
    // The underlying restore function throws in the same state.
    EXPECT_THROW(restoreOriginalLocalisation(localisation()), KestrelError);
}
