/*
 * Runs each long mod command (packing a folder, unpacking a package, combining a package with a
 * folder, exporting over an older archive). The host's job runner is told to cancel at the first
 * and at the third progress report, and every file under the game root must be byte-identical
 * afterwards. The runner's cancelWhen callback counts reports and records whether it was ever
 * called on the test's thread. The folder case runs first; then a full conversion turns the folder
 * into a package, and a disabled folder mod is added, for the later cases to share.
 */
#include "ToolsTestSupport.h"

#include "core/KestrelError.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

// Every long command of the mod tools runs as a job off the calling thread,
// and a Cancel at any report leaves the game folder as it was before.

using namespace core;
using namespace tools;

namespace {

using Files = QMap<QString, QByteArray>;

// Enough files for several progress reports.
Files hudFiles()
{
    Files files;
    for (int i = 0; i < 12; ++i)
        files.insert(QStringLiteral("materials/hud/f%1.vtf").arg(i), QByteArray(40000 + i, char('a' + i)));
    files.insert("resource/ui/hudplayerhealth.res", "health");
    return files;
}

struct JobCancel : ::testing::Test, ToolsFixtureBase {
    ModTools tools{state, prompter, host};
    // Atomic because the callback runs on the job's thread while the test body reads these.
    std::atomic<int> reports = 0;
    std::atomic<bool> offThread = true;
    // The thread that builds the fixture also runs the test body.
    Qt::HANDLE caller = QThread::currentThreadId();

    void SetUp() override
    {
        // The rule answers false for every path.
        tools.setGamePackerRule([](const QString &) { return false; });
        writeFiles(game.custom() + "hud", hudFiles());
        writeInfo("hud", {"Title=My HUD", "Category=HUD"});
    }
    // Cancels at the cancelAt-th progress report of the job (from 1).
    void cancelAt(int cancelAt)
    {
        reports = 0;
        // reports grows on every report, and the callback returns true from the cancelAt-th report
        // on. With cancelAt 3, reports 1 and 2 return false and 3 returns true. A call from the
        // caller's thread clears offThread for the rest of the test.
        host.runner.cancelWhen = [this, cancelAt](const SharedJobControl::Snapshot &) {
            if (QThread::currentThreadId() == caller)
                offThread = false;
            return ++reports >= cancelAt;
        };
    }
};

} // namespace

TEST_F(JobCancel, EveryLongCommandLeavesTheDiskAsItWasOnCancel)
{
    struct Case {
        const char *name;
        std::function<void()> run;
    };
    const QString oldZip = game.write("out/old.zip", "an older archive");
    const auto cancelEach = [&](const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            for (int at : {1, 3}) {
                SCOPED_TRACE(QStringLiteral("%1, cancelled at report %2").arg(c.name).arg(at).toStdString());
                // Every file and its bytes, taken before the command, to compare after the cancel.
                const Files before = filesBelow(game.root());
                cancelAt(at);
                // A cancel is not an error: the command returns normally.
                EXPECT_NO_THROW(c.run());
                // Reaching at least cancelAt reports shows the job got to the cancel point instead
                // of ending without reporting.
                EXPECT_GE(reports.load(), at) << "the job reported its progress";
                EXPECT_EQ(filesBelow(game.root()), before);
            }
        }
    };

    cancelEach({{"pack a folder", [&] {
                     host.selection = {mod("hud", true, true)};
                     tools.convertMods(host.rows());
                 }}});

    // A package to unpack, combine and export.
    host.runner.cancelWhen = {};
    host.selection = {mod("hud", true, true)};
    tools.convertMods(host.rows());
    ASSERT_TRUE(QFileInfo(game.custom() + "hud.vpk").isFile());
    // Removing the folder leaves the package as the only hud mod.
    QDir(game.custom() + "hud").removeRecursively();
    writeFiles(game.disabled() + "other", {{"cfg/autoexec.cfg", "other"}});
    mod("other", true, false); // its info file, as the scan writes it

    cancelEach({
        {"unpack a package",
         [&] {
             host.selection = {mod("hud.vpk", false, true)};
             tools.convertMods(host.rows());
         }},
        {"combine a package with a folder",
         [&] {
             prompter.answers.push_back(Prompter::Ok);
             tools.combineMods(host.row(mod("hud.vpk", false, true)), host.row(mod("other", true, false)));
         }},
        {"export over an older archive",
         [&] {
             host.selection = {mod("hud.vpk", false, true), mod("other", true, false)};
             prompter.answers.push_back(Prompter::Ok);
             prompter.paths.push_back(oldZip);
             prompter.answers.push_back(Prompter::No);
             tools.exportToZip(host.rows());
         }},
    });
    EXPECT_TRUE(offThread) << "a job ran on the caller's thread";
    // The older archive survives every cancelled export over it.
    EXPECT_EQ(game.read("out/old.zip"), "an older archive");
}
