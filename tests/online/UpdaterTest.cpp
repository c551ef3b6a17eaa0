/*
 * Tests the update rules (version comparison, descriptor parsing, the self-replace command) as
 * free functions, then drives an Updater against the local test server. The fixture points the
 * updater at a temporary data folder and the server's update.cfg, gives it a recording view,
 * prompter and host, and replaces the command starter so a self-replace is recorded rather than
 * run. Tests usually put a descriptor, call checkForUpdate or CheckUpdateAtStart, and then
 * installUpdate, which works from the file address the check stored. They then compare labels,
 * prompts, host calls, started commands and files on disk.
 */
#include "RecordingHost.h"
#include "ScriptedPrompter.h"
#include "SmallDisk.h"
#include "TempGame.h"
#include "TestServer.h"

#include "catalogue/GameFolders.h"
#include "online/HttpClient.h"
#include "online/ModSiteCapture.h"
#include "online/OnlineHost.h"
#include "online/Updater.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;
using namespace online;

namespace {

// The descriptor key of this system's program.
QByteArray thisSystemsFileKey()
{
    // Descriptors in these tests name the program under the running system's key, so the same test
    // works on Windows and Unix.
    return currentTargetOs() == TargetOs::Windows ? "File" : "LinuxFile";
}

// Starts with the idle label, the Check button shown and the Update button hidden, so a test can
// tell whether a check changed any of them.
class RecordingView : public UpdateView {
public:
    QString text = QStringLiteral("Press \"Check Update\" to check for the latest Kestrel update.");
    bool checkVisible = true;
    bool updateVisible = false;
    void setUpdateInfoText(const QString &t) override { text = t; }
    QString updateInfoText() const override { return text; }
    void setCheckButtonVisible(bool v) override { checkVisible = v; }
    void setUpdateButtonVisible(bool v) override { updateVisible = v; }
};

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started());
        // Ends in a slash, like the data folders passed to selfReplaceCommand below.
        folders.FDataFolder = data.path() + QStringLiteral("/");
        updater.setUpdateUrl(server.url(QStringLiteral("/update.cfg")).toString());
        updater.setExePath(exePath());
        updater.setView(&view);
        // Records the command instead of running it, and adds "start" to host.calls so its order
        // relative to "save updated" and "close" can be checked.
        updater.setCommandStarter([this](const SelfReplaceCommand &c) {
            host.calls << QStringLiteral("start");
            started.push_back(c);
        });
    }
    void putDescriptor(const QByteArray &bytes) { server.put(QStringLiteral("update.cfg"), bytes); }
    // The folder name has a space, and the file need not exist because the command is never run.
    QString exePath() const { return data.path() + QStringLiteral("/app dir/Kestrel"); }

    TestServer server;
    QTemporaryDir data;
    GameFolders folders;
    HttpClient http;
    ScriptedPrompter prompter;
    RecordingHost host;
    RecordingView view;
    // Declared after folders, http, prompter and host, so those members are constructed before the
    // updater is given references to them.
    Updater updater{folders, http, prompter, host};
    std::vector<SelfReplaceCommand> started;
};

// The label a manual check shows when the offered version is not newer.
const QString LatestText = QStringLiteral("You are currently using latest version of Kestrel");

} // namespace

TEST(UpdateRules, VersionComparisonIsTextual)
{
    struct Case {
        const char *running, *offered;
        bool offeredUpdate;
    } cases[] = {
        {"1.3.0.0", "1.3.0.1", true},   {"1.3.0.0", "1.3.0.0", false}, {"1.3.0.0", "1.2.9.9", false},
        {"1.9.0.0", "1.10.0.0", false}, {"1.10.0.0", "1.9.0.0", true}, {"1.3.0.0", "", false},
        {"1.3", "1.3.0", true},         {"1.3.0", "1.3", false},       {"", "0", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isUpdateOffered(QString::fromLatin1(c.running), QString::fromLatin1(c.offered)), c.offeredUpdate)
            << c.running << " vs " << c.offered;
}

// Each Changes value is followed by a newline, so "Changes=" alone gives "\n". Values split at the
// first '=' only, which is why "File=y=z" gives "y=z". fileUrl holds only the File key, so a
// descriptor with just LinuxFile and Page gives an empty fileUrl.
TEST(UpdateRules, DescriptorKeys)
{
    struct Case {
        QStringList lines;
        QString version, file, changelog;
    } cases[] = {
        {{"Version=1.3.0.1", "File=https://h/k.exe", "Changes=a", "Changes=b", "Changes=c"},
         "1.3.0.1",
         "https://h/k.exe",
         "a\nb\nc\n"},
        // Last Version and File count; other keys, case variants and garbage are ignored.
        {{"Version=1", "garbage line", "version=9", "File=x", " Version=8", "Version=2", "File=y=z", "=", "Changes="},
         "2",
         "y=z",
         "\n"},
        {{"File=only"}, "", "only", ""},
        {{"LinuxFile=https://h/kestrel", "Page=https://h/get"}, "", "", ""},
        {{}, "", "", ""},
    };
    for (const Case &c : cases) {
        const UpdateDescriptor d = parseUpdateDescriptor(c.lines);
        EXPECT_EQ(d.version, c.version) << c.lines.join('|').toStdString();
        EXPECT_EQ(d.fileUrl, c.file);
        EXPECT_EQ(d.changelog, c.changelog);
    }
    // fileFor picks File for Windows and LinuxFile for Unix.
    const UpdateDescriptor both = parseUpdateDescriptor({"File=https://h/k.exe", "LinuxFile=https://h/kestrel"});
    EXPECT_EQ(both.fileFor(TargetOs::Windows), "https://h/k.exe");
    EXPECT_EQ(both.fileFor(TargetOs::Unix), "https://h/kestrel");
}

// The data folder and program paths get backslashes and are quoted because of the space. The
// command text chains a localhost ping, a forced move of KestrelUpdate.exe from the data folder
// over the program, and a start of the program at its old path. The program is the COMSPEC value
// that was passed in.
TEST(UpdateRules, SelfReplaceCommandForWindows)
{
    const SelfReplaceCommand c = selfReplaceCommand(TargetOs::Windows, QStringLiteral("C:\\Windows\\system32\\cmd.exe"),
                                                    QStringLiteral("C:/Users/A B/AppData/Roaming/Kestrel/"),
                                                    QStringLiteral("C:/Program Files/Kestrel/Kestrel.exe"));
    EXPECT_EQ(c.text(), QStringLiteral("C:\\Windows\\system32\\cmd.exe /c ping -n 2 localhost > nul & Move /y "
                                       "\"C:\\Users\\A B\\AppData\\Roaming\\Kestrel\\KestrelUpdate.exe\" "
                                       "\"C:\\Program Files\\Kestrel\\Kestrel.exe\" & Start \"\" "
                                       "\"C:\\Program Files\\Kestrel\\Kestrel.exe\""));
    EXPECT_EQ(c.program, QStringLiteral("C:\\Windows\\system32\\cmd.exe"));
    // Without COMSPEC there is nothing to start.
    EXPECT_TRUE(selfReplaceCommand(TargetOs::Windows, QString(), QStringLiteral("C:/d/"), QStringLiteral("C:/k.exe"))
                    .program.isEmpty());
}

TEST(UpdateRules, SelfReplaceCommandForLinuxWaitsMovesAndStarts)
{
    // The paths are passed as positional arguments ($1, $2, with "kestrel-update" as $0) rather
    // than pasted into the script, so the shell does not reinterpret spaces, quotes or '$' in
    // them.
    const SelfReplaceCommand c = selfReplaceCommand(
        TargetOs::Unix, QString(), QStringLiteral("/home/u/.config/Kestrel/"), QStringLiteral("/opt/my apps/kestrel"));
    EXPECT_EQ(c.program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(c.arguments, QStringList({"-c", "sleep 1; mv -f -- \"$1\" \"$2\"; exec \"$2\"", "kestrel-update",
                                        "/home/u/.config/Kestrel/KestrelUpdate", "/opt/my apps/kestrel"}));

    // Run it for real in a folder with spaces: the new program replaces the
    // old one and is started at the old path.
    QTemporaryDir dir;
    const QString dataFolder = dir.path() + QStringLiteral("/data dir/");
    // A '$', quotes and a space in the folder name would break the command if the shell expanded
    // the path.
    const QString exe = dir.path() + QStringLiteral("/app $dir \"x\"/kestrel");
    const QString marker = dir.path() + QStringLiteral("/started");
    QDir().mkpath(dataFolder);
    QDir().mkpath(dir.path() + QStringLiteral("/app $dir \"x\""));
    QFile oldExe(exe);
    ASSERT_TRUE(oldExe.open(QIODevice::WriteOnly));
    // The old program writes no marker, so the marker appears only if the move happened before
    // exec.
    oldExe.write("#!/bin/sh\nexit 3\n");
    oldExe.close();
    QFile update(dataFolder + QStringLiteral("KestrelUpdate"));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.write(("#!/bin/sh\necho new > '" + marker + "'\n").toUtf8());
    update.close();
    // The moved file is exec'd at the old path, so it must be executable; the old file is never
    // run here.
    update.setPermissions(update.permissions() | QFile::ExeOwner);

    const SelfReplaceCommand real = selfReplaceCommand(TargetOs::Unix, QString(), dataFolder, exe);
    QProcess p;
    p.start(real.program, real.arguments);
    // The script sleeps 1 s first, so the wait allows well beyond that.
    ASSERT_TRUE(p.waitForFinished(10000));
    // A missing source file shows the update was moved, not copied.
    EXPECT_FALSE(QFile::exists(dataFolder + QStringLiteral("KestrelUpdate")));
    QFile result(marker);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("new\n"));
}

// The descriptor uses CRLF line ends. The announcement shows one OK prompt with a question icon,
// opens the settings page and shows the Update button. It keeps the file address, deletes the
// downloaded descriptor, and leaves the default check limits of 1000 ms to connect and 2000 ms to
// read.
TEST_F(UpdaterTest, UpdateFoundIsAnnouncedAndTheDescriptorDeleted)
{
    putDescriptor("Version=1.3.0.1\r\n" + thisSystemsFileKey() +
                  "=https://example.org/k.exe\r\nChanges=a\r\nChanges=b\r\nChanges=c\r\n");
    updater.checkForUpdate();

    const QString text = QStringLiteral("Kestrel update 1.3.0.1\nChangelog:\na\nb\nc\n");
    EXPECT_EQ(view.text, text);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, QStringLiteral("Update found!"));
    EXPECT_EQ(prompter.shown[0].text, text);
    EXPECT_EQ(prompter.shown[0].buttons, int(Prompter::Ok));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Question);
    EXPECT_EQ(host.calls, QStringList{"settings"});
    EXPECT_TRUE(view.updateVisible);
    EXPECT_EQ(updater.updateFileUrl(), QStringLiteral("https://example.org/k.exe"));
    EXPECT_FALSE(QFile::exists(updater.descriptorPath()));
    EXPECT_EQ(updater.checkLimits().connectMs, 1000);
    EXPECT_EQ(updater.checkLimits().readMs, 2000);

    // A later check that finds nothing does not hide the Update button again
    // and empties the file address.
    putDescriptor("Version=1.3.0.0\n");
    updater.checkForUpdate();
    EXPECT_EQ(view.text, LatestText);
    EXPECT_TRUE(view.updateVisible);
    // A descriptor with no file key leaves the stored address empty.
    EXPECT_TRUE(updater.updateFileUrl().isEmpty());
}

// A manual check always sets the "latest" label. A startup check leaves the label alone when
// nothing newer is offered. A descriptor without Version parses to an empty version, which is
// never offered. The descriptor file is deleted in every case.
TEST_F(UpdaterTest, NoUpdateTexts)
{
    struct Case {
        QByteArray descriptor;
        bool startup;
        bool labelChanged;
    } cases[] = {
        {"Version=1.3.0.0\n", false, true},
        {"Version=1.2.9.9\n", false, true},
        {"no version here\nFile=https://x/y\n", false, true},
        {"Version=1.3.0.0\n", true, false},
    };
    for (const Case &c : cases) {
        // A known label makes an unchanged label detectable.
        view.text = QStringLiteral("before");
        putDescriptor(c.descriptor);
        if (c.startup)
            updater.CheckUpdateAtStart();
        else
            updater.checkForUpdate();
        EXPECT_EQ(view.text, c.labelChanged ? LatestText : QStringLiteral("before")) << c.descriptor.constData();
        EXPECT_FALSE(view.updateVisible);
        EXPECT_FALSE(QFile::exists(updater.descriptorPath()));
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(UpdaterTest, DescriptorInUtf16IsRead)
{
    // The FF FE mark announces little-endian UTF-16. The code units are copied in host byte order,
    // two bytes each, so they match that mark on a little-endian host.
    QByteArray bytes("\xff\xfe");
    const QString text = QStringLiteral("Version=1.4.0.0\r\nChanges=ü\r\n");
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    putDescriptor(bytes);
    updater.checkForUpdate();
    EXPECT_TRUE(view.text.startsWith(QStringLiteral("Kestrel update 1.4.0.0\nChangelog:\nü\n")))
        << view.text.toStdString();
}

TEST_F(UpdaterTest, FailureLabels)
{
    // Ten bytes over the updater's size limit, so the answer is rejected rather than parsed.
    server.put(QStringLiteral("huge.cfg"), QByteArray(Updater::MaxDescriptorBytes + 10, 'V'));
    QUrl refused = server.url(QStringLiteral("/update.cfg"));
    // Port 1 is used as an address where the connection is expected to be refused.
    refused.setPort(1);
    struct Case {
        QString url;
        QString label; // exact, or a prefix when prefixOnly
        bool prefixOnly;
    } cases[] = {
        {server.url("/status/404").toString(), "Error: HTTP/1.1 404 Not Found\nCannot check the update.", false},
        {server.url("/close-early").toString(), "Connection Closed Gracefully.", false},
        {server.url("/hang").toString(), "Error: Read timed out.\nCannot check the update.", false},
        {server.url("/huge.cfg").toString(), "Error: The answer is larger than", true},
        {refused.toString(), "Error: ", true},
        {"http://example.org/update.cfg", "Error: The update address is not a secure (https) address.", true},
    };
    for (const Case &c : cases) {
        view.text.clear();
        updater.setUpdateUrl(c.url);
        updater.checkForUpdate();
        // Prefix-only cases carry details that vary by system or by the limit, such as the refusal
        // reason or the size, so only both ends of the label are compared.
        if (c.prefixOnly) {
            EXPECT_TRUE(view.text.startsWith(c.label)) << view.text.toStdString();
            EXPECT_TRUE(view.text.endsWith(QStringLiteral("\nCannot check the update."))) << view.text.toStdString();
        } else {
            EXPECT_EQ(view.text, c.label);
        }
    }
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(host.calls.isEmpty());

    // The descriptor cannot be stored: the data folder is missing, and the label says so.
    putDescriptor("Version=9\n");
    updater.setUpdateUrl(server.url(QStringLiteral("/update.cfg")).toString());
    // Writing the descriptor into a folder that does not exist fails, and the label names the path
    // with native separators.
    folders.FDataFolder = data.path() + QStringLiteral("/missing/");
    updater.checkForUpdate();
    EXPECT_EQ(view.text, QStringLiteral("Error getting update info\nCannot write \"%1\": No such file or directory")
                             .arg(QDir::toNativeSeparators(updater.descriptorPath())));
}

// A startup check shows connection failures and timeouts on the label but never throws. An HTTP
// error status and a "no update" result leave the label as it was, and only a newer version
// prompts the user.
TEST_F(UpdaterTest, StartupCheckNeverStopsTheStart)
{
    QUrl refused = server.url(QStringLiteral("/update.cfg"));
    refused.setPort(1);
    updater.setUpdateUrl(refused.toString());
    EXPECT_NO_THROW(updater.CheckUpdateAtStart());
    EXPECT_TRUE(view.text.startsWith(QStringLiteral("Error: "))) << view.text.toStdString();

    updater.setUpdateUrl(server.url(QStringLiteral("/hang")).toString());
    EXPECT_NO_THROW(updater.CheckUpdateAtStart());
    EXPECT_EQ(view.text, QStringLiteral("Error: Read timed out.\nCannot check the update."));

    // An error status is ignored silently.
    view.text = QStringLiteral("before");
    updater.setUpdateUrl(server.url(QStringLiteral("/status/404")).toString());
    EXPECT_NO_THROW(updater.CheckUpdateAtStart());
    EXPECT_EQ(view.text, QStringLiteral("before"));

    // Reachable, no update: silent. With an update: announced.
    updater.setUpdateUrl(server.url(QStringLiteral("/update.cfg")).toString());
    putDescriptor("Version=1.3.0.0\n");
    updater.CheckUpdateAtStart();
    EXPECT_EQ(view.text, QStringLiteral("before"));
    EXPECT_TRUE(prompter.shown.empty());
    putDescriptor("Version=1.3.0.2\n");
    updater.CheckUpdateAtStart();
    EXPECT_TRUE(view.text.startsWith(QStringLiteral("Kestrel update 1.3.0.2\nChangelog:\n")));
    EXPECT_EQ(prompter.textsOf(QStringLiteral("ask")).size(), 1);
}

// Downloads the program to downloadPath, asks once before reloading, then saves the settings,
// starts the replace command and closes the window, in that order. The command carries the program
// path in its text on Windows or in its arguments on Unix. Downloads read with a 100000 ms limit.
TEST_F(UpdaterTest, SelfUpdateDownloadsSavesStartsAndCloses)
{
    server.put(QStringLiteral("new/Kestrel.bin"), QByteArray("NEW PROGRAM BYTES"));
    putDescriptor("Version=1.3.0.1\n" + thisSystemsFileKey() + "=" +
                  server.url(QStringLiteral("/new/Kestrel.bin")).toEncoded() + "\n");
    // The check stores the file address that installUpdate downloads; the records are cleared so
    // only the install's records remain.
    updater.checkForUpdate();
    prompter.shown.clear();
    host.calls.clear();

    updater.installUpdate();

    QFile downloaded(updater.downloadPath());
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArray("NEW PROGRAM BYTES"));
    EXPECT_EQ(prompter.texts(), QStringList{"The program will be reloaded. Press OK to continue."});
    EXPECT_EQ(host.calls, QStringList({"save updated", "start", "close"}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].text().contains(exePath()) || started[0].arguments.contains(exePath()));
    EXPECT_TRUE(view.checkVisible);
    EXPECT_TRUE(view.updateVisible);
    EXPECT_EQ(updater.downloadLimits().readMs, 100000);
}

// Each failed download throws HttpError before any prompt, host call or command. The file already
// at downloadPath keeps its earlier bytes, so a failed download never overwrites it.
TEST_F(UpdaterTest, FailedSelfUpdateReplacesNothing)
{
    // An earlier download stays as it was.
    QFile earlier(updater.downloadPath());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("EARLIER");
    earlier.close();

    for (const QString &path : {QStringLiteral("/close-early"), QStringLiteral("/status/404")}) {
        putDescriptor("Version=1.3.0.1\n" + thisSystemsFileKey() + "=" + server.url(path).toEncoded() + "\n");
        updater.checkForUpdate();
        prompter.shown.clear();
        host.calls.clear();
        EXPECT_THROW(updater.installUpdate(), HttpError);
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_TRUE(started.empty());
        EXPECT_TRUE(view.checkVisible);
        EXPECT_TRUE(view.updateVisible);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("EARLIER"));
        earlier.close();
    }

    // A plain-http file address off this machine is refused.
    putDescriptor("Version=1.3.0.1\n" + thisSystemsFileKey() + "=http://example.org/k.exe\n");
    updater.checkForUpdate();
    // Refused before any download or command is started.
    EXPECT_THROW(updater.installUpdate(), KestrelError);
    EXPECT_TRUE(started.empty());
}

// Each request keeps its own time limits on the shared client: the check's
// short read limit cuts the check, never a mod download that follows it.
TEST_F(UpdaterTest, ADownloadAfterTheCheckIsNotCutByTheChecksLimit)
{
    // The 700 ms pause exceeds the 200 ms read limit, so the check times out.
    updater.setCheckLimits({1000, 200});
    putDescriptor("Version=1.3.0.1\n");
    updater.setUpdateUrl(server.url(QStringLiteral("/pause?ms=700&path=update.cfg")).toString());
    updater.checkForUpdate();
    EXPECT_EQ(view.text, QStringLiteral("Error: Read timed out.\nCannot check the update."));

    // The title's part before " - gamebanana.com" becomes the mod name "Slow Mod" in the installed
    // paths; the cookie and location are empty.
    struct Page : ModSiteDocument {
        QString documentTitle() override { return QStringLiteral("Slow Mod - gamebanana.com"); }
        QString documentCookie() override { return {}; }
        QUrl documentLocation() override { return {}; }
    } page;
    TempGame game;
    folders.FInfoPath = game.info();
    const QByteArray vpk = QByteArray("\x34\x12\xAA\x55", 4) + "VPK PACKAGE BYTES";
    server.put(QStringLiteral("mods/download/42/x"), vpk);
    // Served as the mod's image, saved next to the package with ".png" added.
    server.put(QStringLiteral("mods/images/0/index"), "PNG");
    ModSiteCapture capture(folders, http, prompter, host, page);
    // One OK answer for the capture's prompt.
    prompter.answers = {Prompter::Ok};
    // The same 700 ms pause now completes, because the download uses its own limits, not the
    // check's 200 ms.
    capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/pause?ms=700&path=/mods/download/42/x")).toString());
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Slow Mod/[GameBanana] Slow Mod - 42.vpk")), vpk);
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Slow Mod/[GameBanana] Slow Mod - 42.vpk.png")), "PNG");
}

// On a full disk neither a cut-off descriptor is read nor a cut-off program
// taken for the update: each says the system's reason.
TEST_F(UpdaterTest, AFullDiskIsToldAndNothingCutOffIsUsed)
{
    // Runs on a 1 MiB disk and is skipped where no such disk can be mounted; the data folder then
    // lives on it.
    SmallDisk disk(1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    folders.FDataFolder = disk.path() + QStringLiteral("/");
    ASSERT_TRUE(disk.fill(4096));

    // The version comes last: cut at 4 KiB the descriptor would offer nothing.
    putDescriptor("Changes=" + QByteArray(10000, 'c') + "\nVersion=1.3.0.1\n");
    updater.checkForUpdate();
    EXPECT_TRUE(view.text.startsWith(QStringLiteral("Error getting update info\n"))) << view.text.toStdString();
    EXPECT_TRUE(view.text.contains(QStringLiteral("No space left on device"))) << view.text.toStdString();
    EXPECT_TRUE(prompter.shown.empty());
    // No partly written descriptor is left behind.
    EXPECT_FALSE(QFile::exists(updater.descriptorPath()));

    server.put(QStringLiteral("new/Kestrel.bin"), QByteArray(10000, 'k'));
    putDescriptor("Version=1.3.0.1\n" + thisSystemsFileKey() + "=" +
                  server.url(QStringLiteral("/new/Kestrel.bin")).toEncoded() + "\n");
    updater.checkForUpdate();
    // A short descriptor still fits, so this check must succeed for the install below to be
    // tested.
    ASSERT_FALSE(updater.updateFileUrl().isEmpty()) << view.text.toStdString();
    prompter.shown.clear();
    host.calls.clear();
    try {
        updater.installUpdate();
        ADD_FAILURE() << "a program cut short was taken for the update";
    } catch (const KestrelError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No space left on device"))) << e.message().toStdString();
    }
    // Neither a partial program nor any command is left behind.
    EXPECT_FALSE(QFile::exists(updater.downloadPath()));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(host.calls.isEmpty());
    // Only the filler file remains, hidden files included.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{SmallDisk::kFiller});
}

// An update that names no program for this system is announced, and Update
// opens its download page instead of replacing Kestrel with another
// system's program.
TEST_F(UpdaterTest, AnUpdateWithoutAProgramForThisSystemOpensItsPage)
{
    // The key for the other system, so the descriptor offers no program for this one.
    const QByteArray otherKey = thisSystemsFileKey() == "File" ? "LinuxFile" : "File";
    const struct {
        QByteArray descriptor;
        QString page;
    } cases[] = {
        {"Version=1.3.0.1\n" + otherKey + "=https://example.org/other-system\nPage=https://example.org/download\n",
         "https://example.org/download"},
        {"Version=1.3.0.1\n", server.url(QStringLiteral("/")).toString()},
    };
    for (const auto &c : cases) {
        putDescriptor(c.descriptor);
        prompter.shown.clear();
        updater.checkForUpdate();
        ASSERT_EQ(prompter.textsOf(QStringLiteral("ask")).size(), 1) << c.descriptor.toStdString();
        EXPECT_TRUE(view.text.contains("download page")) << view.text.toStdString();
        host.calls.clear();
        // Opens the page through the host instead of downloading; nothing is started and no file
        // is written at downloadPath.
        updater.installUpdate();
        EXPECT_EQ(host.calls, QStringList{"open:" + c.page}) << c.descriptor.toStdString();
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(QFile::exists(updater.downloadPath()));
    }
}
