/*
 * Tests installing several files as one batch. Each test writes files into a downloads folder,
 * scripts the prompter's button answers and calls InstallFiles or pickAndInstall. It then compares
 * the boxes shown in order, the summary text, the game's custom folder and the host's recorded
 * calls. Answers are used in order: the first Ok answers the batch question, and later ones answer
 * the questions a single file still raises, such as a replace question. The fixture's prompter,
 * host and state are shared across loop passes, so table-driven tests reset them and the folders
 * before each case. The last test calls batchSummary directly, without the installer.
 */
#include "InstallTestSupport.h"

#include "core/FileOps.h"
#include "core/HandlerGuard.h"

#include "SplitVpk.h"
#include "install/BatchReport.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace core;

namespace {

using Btn = Prompter::Button;

struct InstallBatchTest : InstallFixture {
    // Captions of everything shown, in order.
    QStringList captions() const
    {
        // Each entry is the box kind and caption joined by a colon, such as "ask:Installation", so
        // one list comparison checks both the order and the kind of every box.
        QStringList out;
        for (const auto &s : prompter.shown)
            out << s.kind + u':' + s.caption;
        return out;
    }
    // Walking from the newest box means a Replace mod? or readme box shown earlier can never be
    // taken for the summary.
    QString summary() const
    {
        // The text of the summary box, or an empty text.
        for (auto s = prompter.shown.rbegin(); s != prompter.shown.rend(); ++s)
            if (s->caption == "Installation")
                return s->text;
        return {};
    }
};

} // namespace

// One question for the whole batch, no confirmation per file, the questions a
// file needs still asked, one summary, one rescan, and the disk as told.
TEST_F(InstallBatchTest, ABatchAsksOnceAndSumsUpWhatBecameOfEachFile)
{
    // One row per batch shape. The setUp lambda builds the files, and the remaining fields are the
    // expected question, summary, folder contents and host calls.
    const struct {
        const char *name;
        std::function<QStringList(InstallBatchTest &)> setUp; // writes the files, returns the batch
        std::deque<Btn> answers;                              // after the batch question's OK
        QStringList captions;                                 // after the question
        QString question;
        QString summary;
        QStringList custom; // tf/custom afterwards
        // Host calls in order. Every batch here ends with one endBatch and one scan, and InstPage
        // is added only when archives were unpacked for the install manager.
        QStringList calls;
    } cases[] = {
        {"AllPackages",
         [](InstallBatchTest &t) {
             return QStringList{t.downloads.write("a.vpk", "A"), t.downloads.write("b.vpk", "B"),
                                t.downloads.write("c.vpk", "C")};
         },
         {},
         {"ask:Installation"},
         "Install these 3 files?\n\na.vpk\nb.vpk\nc.vpk",
         "Installed (3):\na.vpk\nb.vpk\nc.vpk",
         {"a.vpk", "b.vpk", "c.vpk"},
         {"endBatch", "scan"}},
        {"PackageMapAndTwoArchives",
         [](InstallBatchTest &t) {
             // Both archives are unpacked to staging rather than installed, and the map goes under
             // tf/download/maps. That is why only a.vpk is expected in tf/custom.
             writeZip(t.downloads.path("one.zip"), {{"HudOne/resource/a.res", "1"}, {"readme.txt", "read one"}});
             writeZip(t.downloads.path("two.zip"), {{"HudTwo/resource/b.res", "2"}});
             return QStringList{t.downloads.write("a.vpk", "A"), t.downloads.write("ctf_x.bsp", "map"),
                                t.downloads.path("one.zip"), t.downloads.path("two.zip")};
         },
         {},
         // Both archives are listed at once, after the summary; their readme
         // comes with the list.
         {"ask:Installation", "ask:Readme.txt"},
         "Install these 4 files?\n\na.vpk\nctf_x.bsp\none.zip\ntwo.zip",
         "Installed (2):\na.vpk\nctf_x.bsp\n\n"
         "Unpacked; choose what to install on the Install Manager page (2):\none.zip\ntwo.zip",
         {"a.vpk"},
         {"endBatch", "scan", "InstPage"}},
        {"SomeFail",
         [](InstallBatchTest &t) {
             // One file for each way of failing: a path never written, an unsupported extension, a
             // .zip whose bytes are not an archive, and a numbered split part without its _dir
             // file. The good package and the map still install.
             return QStringList{
                 t.downloads.write("good.vpk", "G"),        t.downloads.path("missing.vpk"),
                 t.downloads.write("notes.txt", "text"),    t.downloads.write("damaged.zip", "not an archive"),
                 t.downloads.write("Lost_000.vpk", "part"), t.downloads.write("ctf_y.bsp", "map")};
         },
         {},
         {"ask:Installation"},
         "Install these 6 files?\n\ngood.vpk\nmissing.vpk\nnotes.txt\ndamaged.zip\nLost_000.vpk\nctf_y.bsp",
         "Installed (2):\ngood.vpk\nctf_y.bsp\n\n"
         "Not installed (4):\nmissing.vpk: the file was not found\nnotes.txt: unsupported format\n"
         "damaged.zip: The archive \"%D/damaged.zip\" could not be unpacked: it is not a ZIP, 7z, RAR or tar "
         "archive.\n"
         "Lost_000.vpk: \"Lost_000.vpk\" is a numbered file of the split package \"Lost_dir.vpk\", but "
         "\"Lost_dir.vpk\" is not beside it. Put the package's directory file \"Lost_dir.vpk\" beside its "
         "numbered files, then install again.",
         {"good.vpk"},
         {"endBatch", "scan"}},
        {"InstalledOnesAreReplacedOnlyOnYes",
         [](InstallBatchTest &t) {
             // a.vpk is already installed and enabled, and b.vpk is installed but disabled. The
             // scripted Yes then No are used in file order, so a.vpk is replaced and b.vpk keeps
             // its old version. Both Replace mod? boxes come before the summary.
             t.game.write("tf/custom/a.vpk", "old A");
             t.game.write("tf/custom_disabled/b.vpk", "old B");
             return QStringList{t.downloads.write("a.vpk", "A"), t.downloads.write("b.vpk", "B"),
                                t.downloads.write("c.vpk", "C")};
         },
         {Btn::Yes, Btn::No},
         {"ask:Replace mod?", "ask:Replace mod?", "ask:Installation"},
         "Install these 3 files?\n\na.vpk\nb.vpk\nc.vpk",
         "Installed (1):\nc.vpk\n\nReplaced the installed version (1):\na.vpk\n\n"
         "Not replaced; the installed version stays (1):\nb.vpk",
         {"a.vpk", "c.vpk"},
         {"endBatch", "scan"}},
        {"AFileNamedTwiceGoesOnce",
         [](InstallBatchTest &t) {
             const QString a = t.downloads.write("a.vpk", "A");
             // The list names a.vpk twice, once through "/./", and names Pak_000.vpk, which
             // belongs to Pak_dir.vpk. The question therefore lists 2 files, and the whole split
             // package is copied, Pak_000.vpk included.
             writeSplitVpk(t.downloads.root(), "Pak", {{"materials/a.vtf", "x"}});
             return QStringList{a, t.downloads.path("Pak_dir.vpk"), t.downloads.root() + "/./a.vpk",
                                t.downloads.path("Pak_000.vpk")};
         },
         {},
         {"ask:Installation"},
         "Install these 2 files?\n\na.vpk\nPak_dir.vpk",
         "Installed (2):\na.vpk\nPak_dir.vpk",
         {"Pak_000.vpk", "Pak_dir.vpk", "a.vpk"},
         {"endBatch", "scan"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tf and downloads folders. The mkpath calls rebuild the
        // folders the installer expects to exist.
        RemoveFolderTree(game.root() + "/tf");
        RemoveFolderTree(downloads.root());
        QDir().mkpath(downloads.root());
        QDir().mkpath(game.custom());
        QDir().mkpath(game.disabled());
        QDir().mkpath(game.info());
        prompter.shown.clear();
        host.calls.clear();
        host.progress.clear();
        // An archive case leaves FInstalling set (see TheDiskHoldsWhatTheSummarySays), so it is
        // cleared to keep the next case from starting as if staging were pending.
        state.FInstalling = false;

        const QStringList files = c.setUp(*this);
        prompter.answers = {Btn::Ok};
        // The batch question's Ok comes first, then the case's own answers in the order their
        // questions appear.
        prompter.answers.insert(prompter.answers.end(), c.answers.begin(), c.answers.end());
        // runGuarded is expected to report no error here. On failure, errorText() adds the detail
        // to the message.
        EXPECT_TRUE(runGuarded(prompter, [&] { installer->InstallFiles(files); })) << errorText().toStdString();

        ASSERT_GE(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown.front().caption, "Install files");
        EXPECT_EQ(prompter.shown.front().text, c.question);
        EXPECT_EQ(prompter.shown.front().buttons, Prompter::Ok | Prompter::Cancel);
        EXPECT_EQ(captions(), QStringList{"ask:Install files"} + c.captions);
        // %D stands for the downloads folder in native form, because the damaged-archive reason
        // quotes the full path.
        EXPECT_EQ(summary(), QString(c.summary).replace("%D", QDir::toNativeSeparators(downloads.root())));
        // An empty queue proves every scripted answer was actually asked for. A leftover Yes would
        // mean a replace question never appeared.
        EXPECT_TRUE(prompter.answers.empty()) << "every scripted answer was asked for";
        EXPECT_EQ(treeOf(game.custom()), c.custom);
        EXPECT_EQ(host.calls, c.calls);
    }
}

// A disabled package that is replaced on Yes stays in custom_disabled with the new contents. The
// archives leave FInstalling set and their rows listed.
TEST_F(InstallBatchTest, TheDiskHoldsWhatTheSummarySays)
{
    // The mixed batch in detail: the map, the replaced package's state and
    // contents, and both archives listed in the install manager.
    game.write("tf/custom_disabled/a.vpk", "old");
    writeZip(downloads.path("one.zip"), {{"HudOne/resource/a.res", "1"}, {"readme.txt", "read one"}});
    writeZip(downloads.path("two.zip"), {{"HudTwo/resource/b.res", "2"}, {"readme.txt", "read two"}});
    prompter.answers = {Btn::Ok, Btn::Yes};
    installer->InstallFiles({downloads.write("a.vpk", "new"), downloads.write("ctf_x.bsp", "map"),
                             downloads.path("one.zip"), downloads.path("two.zip")});
    EXPECT_EQ(game.read("tf/custom_disabled/a.vpk"), "new");
    EXPECT_FALSE(game.exists("tf/custom/a.vpk"));
    EXPECT_EQ(game.read("tf/download/maps/ctf_x.bsp"), "map");
    EXPECT_EQ(rowTitles(), QStringList({"HudOne", "HudTwo"}));
    EXPECT_TRUE(state.FInstalling);
    EXPECT_TRUE(installer->buttonsEnabled());
    // Both archives' readmes must arrive in a single ask box, not one box per archive.
    const QStringList readmes = prompter.textsOf("ask").filter("read ");
    ASSERT_EQ(readmes.size(), 1);
    EXPECT_TRUE(readmes[0].contains("read one") && readmes[0].contains("read two")) << readmes[0].toStdString();

    // Both archives' rows install from their own staging folders.
    prompter.shown.clear();
    // Each row remembers its own staging folder, so one installStaged call copies both HUDs.
    installer->installStaged({row("HudOne"), row("HudTwo")});
    EXPECT_EQ(game.read("tf/custom/HudOne/resource/a.res"), "1");
    EXPECT_EQ(game.read("tf/custom/HudTwo/resource/b.res"), "2");
}

// Whether a list holds one distinct file decides the path taken: no batch question, no endBatch
// and no progress reports, only the single-file boxes and one scan.
TEST_F(InstallBatchTest, OneFileKeepsItsOwnQuestions)
{
    // One file, or one named twice, asks just as InstallFile does.
    const QString a = downloads.write("a.vpk", "A");
    for (const QStringList &batch : {QStringList{a}, QStringList{a, downloads.root() + "/./a.vpk"}}) {
        // Removing the previous pass's copy keeps a Replace mod? question out of the second pass.
        QFile::remove(game.custom() + "a.vpk");
        prompter.shown.clear();
        host.calls.clear();
        prompter.answers = {Btn::Ok, Btn::Ok};
        installer->InstallFiles(batch);
        EXPECT_EQ(shownBoxes(), (QStringList{"ask:Install VPK file|Do you want to install a.vpk?",
                                             "ask:Installation|Installed successfully"}));
        EXPECT_EQ(host.calls, QStringList{"scan"});
        EXPECT_TRUE(host.progress.isEmpty());
        EXPECT_EQ(game.read("tf/custom/a.vpk"), "A");
    }
}

// Cancel at the batch question leaves the folder untouched, and there is not even a rescan.
TEST_F(InstallBatchTest, CancelAtTheQuestionInstallsNothing)
{
    prompter.answers = {Btn::Cancel};
    installer->InstallFiles({downloads.write("a.vpk", "A"), downloads.write("b.vpk", "B")});
    EXPECT_EQ(captions(), QStringList{"ask:Install files"});
    EXPECT_TRUE(QDir(game.custom()).isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(InstallBatchTest, StopEndsAfterTheCurrentFileAndTellsWhatWasLeft)
{
    QStringList files;
    for (const char *name : {"a.vpk", "b.vpk", "c.vpk", "d.vpk"})
        files << downloads.write(name, name);
    // Progress is reported as "index/total name" before each file. With stopAt 2 the third report,
    // "2/4 c.vpk", is the last one. c.vpk and d.vpk are then listed as stopped before, and the
    // summary box turns into a warning.
    host.stopAt = 2;
    prompter.answers = {Btn::Ok};
    installer->InstallFiles(files);
    EXPECT_EQ(host.progress, QStringList({"0/4 a.vpk", "1/4 b.vpk", "2/4 c.vpk"}));
    EXPECT_EQ(entriesOf(game.custom()), QStringList({"a.vpk", "b.vpk"}));
    EXPECT_EQ(summary(), "Installed (2):\na.vpk\nb.vpk\n\n"
                         "Not installed; installation was stopped before them (2):\nc.vpk\nd.vpk");
    EXPECT_EQ(prompter.shown.back().icon, Prompter::Icon::Warning);
    EXPECT_EQ(host.calls, QStringList({"endBatch", "scan"}));
}

TEST_F(InstallBatchTest, FiveHundredFilesMakeOneQuestionAndOneShortSummary)
{
    QStringList files;
    // The even-numbered files are written; the odd ones are only named, so m001, m003 and so on
    // fail as not found. 250 install and 250 fail.
    for (int n = 0; n < 500; ++n) {
        const QString name = QStringLiteral("m%1.vpk").arg(n, 3, 10, QLatin1Char('0'));
        // Every other file is gone by the time it is installed.
        files << (n % 2 == 0 ? downloads.write(name, "x") : downloads.path(name));
    }
    prompter.answers = {Btn::Ok};
    installer->InstallFiles(files);
    ASSERT_EQ(captions(), QStringList({"ask:Install files", "ask:Installation"}));
    const QStringList question = prompter.shown.front().text.split(u'\n');
    EXPECT_EQ(question.first(), "Install these 500 files?");
    EXPECT_EQ(question.mid(2, 2), QStringList({"m000.vpk", "m001.vpk"}));
    EXPECT_EQ(question.last(), "and 480 more");
    // Question layout: header, blank line, the first 20 names, then "and 480 more" for the other
    // 500 - 20 files, which makes 23 lines.
    EXPECT_EQ(question.size(), 2 + 20 + 1);

    const QStringList lines = summary().split(u'\n');
    // Each section has a header, 10 names and "and 240 more". With a blank line between the two
    // sections that gives 2·12 + 1 = 25 lines. Index 11 is the first tail, 12 is the blank line
    // and 13 starts the failures.
    EXPECT_EQ(lines.size(), 2 * (1 + 10 + 1) + 1);
    EXPECT_EQ(lines.at(0), "Installed (250):");
    EXPECT_EQ(lines.at(11), "and 240 more");
    EXPECT_EQ(lines.at(13), "Not installed (250):");
    EXPECT_EQ(lines.at(14), "m001.vpk: the file was not found");
    EXPECT_EQ(lines.last(), "and 240 more");
    EXPECT_EQ(entriesOf(game.custom()).size(), 250);
    EXPECT_EQ(host.progress.size(), 500);
    EXPECT_EQ(host.calls, QStringList({"endBatch", "scan"}));
}

// Without a game folder, a single error box appears before any question. runGuarded reports the
// error and no rescan follows.
TEST_F(InstallBatchTest, NothingIsAskedBeforeAGameFolderIsApplied)
{
    state.FCustomPath.clear();
    state.FInfoPath.clear();
    EXPECT_FALSE(runGuarded(prompter, [&] {
        installer->InstallFiles({downloads.write("a.vpk", "A"), downloads.write("b.vpk", "B")});
    }));
    EXPECT_EQ(captions(), QStringList{"error:"});
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(InstallBatchTest, TheInstallButtonTakesSeveralFilesAsOneBatch)
{
    // The open dialog returns two paths at once, so pickAndInstall hands them over as one batch
    // and rescans only once.
    prompter.pathLists = {{downloads.write("a.vpk", "A"), downloads.write("b.vpk", "B")}};
    prompter.answers = {Btn::Ok};
    installer->pickAndInstall();
    EXPECT_EQ(captions(), QStringList({"openMany:Open", "ask:Install files", "ask:Installation"}));
    EXPECT_EQ(summary(), "Installed (2):\na.vpk\nb.vpk");
    EXPECT_EQ(host.calls, QStringList({"endBatch", "scan"})); // rescanned once
}

TEST(BatchSummary, AReasonShowsItsFirstLineCutToAReadableLength)
{
    using install::BatchOutcome;
    const QString longLine(400, u'x');
    const QString text = install::batchSummary(
        {{"a.7z", BatchOutcome::Failed, "7-Zip failed\nmore detail"}, {"b.7z", BatchOutcome::Failed, longLine}});
    // Only a reason's first line is kept, and it is cut at 300 characters with "..." added. The
    // 400 x's become 300 x's plus "...".
    EXPECT_EQ(text, "Not installed (2):\na.7z: 7-Zip failed\nb.7z: " + longLine.left(300) + "...");
}
