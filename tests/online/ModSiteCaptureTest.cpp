/*
 * Tests the capture of mod-site downloads, first through table-driven checks of the rule functions
 * (download address, title from page title, cookie text, safe file name), then through a fixture
 * that wires a ModSiteCapture to a local TestServer, a temporary game folder, a scripted prompter
 * and a fixed document. A navigation to a download address is answered by
 * WebBrowserBeforeNavigate2: the id is shown, the download question is asked, the page's title and
 * cookies are read, and the package and its preview image are fetched with those cookies. The
 * files are staged under the info path's unzip/<title>/ folder, and the host is then told to
 * install the folder or to stage the archive. The host's stageArchive hook forwards to a real
 * Installer, so archive downloads can be checked down to the install rows.
 */
#include "FileTree.h"
#include "RecordingHost.h"
#include "ScriptedPrompter.h"
#include "SmallDisk.h"
#include "TempGame.h"
#include "TestServer.h"

#include "catalogue/AppState.h"
#include "install/InstallHost.h"
#include "install/Installer.h"
#include "online/HttpClient.h"
#include "online/ModSiteCapture.h"
#include "online/OnlineHost.h"

#include <QDir>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <memory>

using namespace core;
using namespace catalogue;
using namespace install;
using namespace online;

namespace {

// The first bytes of a VPK package: the captured downloads are told apart by them.
const QByteArray kVpk = QByteArray("\x34\x12\xAA\x55", 4) + "VPK PACKAGE BYTES";

// Every hook does nothing and autoRefresh is false, so the Installer can stage archives in these
// tests without scanning folders or opening any window.
class QuietInstallHost : public InstallHost {
public:
    void scanModFolders(bool) override {}
    bool autoRefresh() const override { return false; }
    void showInstallManager() override {}
    void showModList() override {}
    void openWebAddress(const QString &) override {}
};

// An archive of the given libarchive format holding files (name, bytes).
QByteArray archiveBytes(int format, const QList<std::pair<QByteArray, QByteArray>> &files)
{
    // A fixed 1 MiB buffer holds the whole archive; the test entries are a few bytes each, so they
    // fit, and libarchive reports the bytes actually written through used.
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive *a = archive_write_new();
    // The format must be chosen before the archive is opened for writing.
    archive_write_set_format(a, format);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    // Each entry is a regular 0644 file whose size is set before the header is written, so
    // libarchive knows how much data will follow.
    for (const auto &[name, bytes] : files) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, bytes.size());
        archive_write_header(a, e);
        archive_write_data(a, bytes.constData(), bytes.size());
        archive_entry_free(e);
    }
    // Closing writes the format's trailing records, such as the tar end blocks or the ZIP central
    // directory, and updates used, so the size must be read after this call.
    archive_write_close(a);
    archive_write_free(a);
    return QByteArray(buffer.data(), static_cast<qsizetype>(used));
}

// Each test sets the title, cookie and location fields directly, and the capture reads them
// through the ModSiteDocument calls.
class FakeDocument : public ModSiteDocument {
public:
    QString title, cookie;
    QUrl location;
    QString documentTitle() override { return title; }
    QString documentCookie() override { return cookie; }
    QUrl documentLocation() override { return location; }
};

} // namespace

// The rows trace the rule: the first case-sensitive "download" must have at least two characters
// after it, the image address is the text before it plus "images/0/", and the id is the text from
// nine characters past its start with the last two characters dropped. For "…/download/abc" that
// gives "a", for "…/downloads/1234/x" it gives "/1234", and for a bare "download/" there is no
// capture at all.
TEST(ModSiteRules, DownloadAddresses)
{
    struct Case {
        const char *address;
        bool captured;
        const char *imageUrl, *id;
    } cases[] = {
        {"https://gamebanana.com/mods/download/1234/x", true, "https://gamebanana.com/mods/images/0/", "1234"},
        {"https://h/x/download", false, "", ""},
        {"https://h/x/download/", false, "", ""},
        {"https://h/x/download/a", true, "https://h/x/images/0/", ""},
        {"https://h/x/download/ab", true, "https://h/x/images/0/", ""},
        {"https://h/x/download/abc", true, "https://h/x/images/0/", "a"},
        {"https://h/x/Download/1234/x", false, "", ""},
        {"https://h/x/downloads/1234/x", true, "https://h/x/images/0/", "/1234"},
        {"https://h/a/download/1/x?download/2/y", true, "https://h/a/images/0/", "1/x?download/2"},
        {"https://other.example/download/77/z", true, "https://other.example/images/0/", "77"},
        {"downloadxx", true, "images/0/", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        const auto m = matchModDownloadUrl(QString::fromLatin1(c.address));
        ASSERT_EQ(m.has_value(), c.captured) << c.address;
        if (m) {
            EXPECT_EQ(m->imageUrl, QString::fromLatin1(c.imageUrl)) << c.address;
            EXPECT_EQ(m->id, QString::fromLatin1(c.id)) << c.address;
        }
    }
}

// The title is the text before the first " - " or " | ". When the host is not in the title, the
// length of the host plus one is cut from the end; 15 is the 14 characters of the host plus one. A
// title shorter than that gives an empty string.
TEST(ModSiteRules, TitleFromPageTitle)
{
    const QString host = QStringLiteral("gamebanana.com"); // 14 characters
    struct Case {
        QString pageTitle, title;
    } cases[] = {
        {"Cool Mod - gamebanana.com", "Cool Mod"},
        {"Cool Mod | gamebanana.com | more", "Cool Mod"},
        {"A - gamebanana.com - B - gamebanana.com", "A"},
        {"Page title without the site name", "Page title withou"}, // 32 characters less 15
        {"Short", ""},
        {"", ""},
        {"gamebanana.com", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(modTitleFromPageTitle(c.pageTitle, host), c.title) << c.pageTitle.toStdString();
}

// A plain "; " separates pieces and an '=' inside a value stays. The "a=1;b=2" row shows that a
// ';' without a following space still ends a piece and that the character after it is lost. A
// trailing "; " leaves an empty last piece, and empty text gives one empty piece.
TEST(ModSiteRules, CookieTextPieces)
{
    struct Case {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"a=1; b=2", {"a=1", "b=2"}},
        {"sid=x=y; pref=dark; t=3", {"sid=x=y", "pref=dark", "t=3"}},
        {"a=1", {"a=1"}},
        {"a=1;b=2", {"a=1", "=2"}},
        {"a=1; ", {"a=1", ""}},
        {"", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitCookieText(c.text), c.pieces) << c.text.toStdString();
}

// Slashes, backslashes, tab and the characters <>:"|?* each become '_', so "../../evil" cannot
// climb out of its folder. Trailing dots are dropped. Blank text, "." and ".." become "Mod".
// Reserved device names such as CON, with or without an extension, get a leading '_', while longer
// words like Console and non-ASCII text are kept.
TEST(ModSiteRules, SafeFileNames)
{
    struct Case {
        QString text, name;
    } cases[] = {
        {"Cool Mod", "Cool Mod"},
        {"a/b\\c", "a_b_c"},
        {"../../evil", ".._.._evil"},
        {"..", "Mod"},
        {".", "Mod"},
        {"", "Mod"},
        {"   ", "Mod"},
        {"what? \"quoted\" <x>|*:", "what_ _quoted_ _x____"},
        {"name...", "name"},
        {"tab\there", "tab_here"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Console", "Console"},
        {"Ünïcode 模组", "Ünïcode 模组"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(safeFileName(c.text), c.name) << c.text.toStdString();
    // Long text is cut to 100 characters.
    EXPECT_EQ(safeFileName(QString(300, QLatin1Char('x'))).size(), 100);
}

class ModSiteCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test talks to this local server, so nothing can run without it.
        ASSERT_TRUE(server.started());
        state.GameFolder = game.root();
        state.FInfoPath = game.info();
        // The document sits on the test server's own host, so its cookies match the download and
        // image addresses on that host.
        document.location = server.url(QStringLiteral("/mods/42"));
        document.cookie = QStringLiteral("sid=abc; pref=dark");
        state.FCustomPath = game.custom();
        // Every query to the locator gets an empty path; the archive test below still expects its
        // 7z case to be unpacked.
        installer.setSevenZipLocator([] { return QString(); });
        // Staged archives go to the real Installer, so installer.rows() shows what an archive
        // download offers for install.
        host.stageArchive = [this](const QString &archive) { installer.StageDownloadedArchive(archive); };
        // These are the default package at id 42 and the body served for the preview image under
        // mods/images/0/; some tests replace them.
        server.put(QStringLiteral("mods/download/42/x"), kVpk);
        server.put(QStringLiteral("mods/images/0/index"), "\x89PNG image bytes");
    }
    // Gives the relative path of every file under root, so a whole staged tree can be compared as
    // one list.
    static QStringList filesUnder(const QString &root) { return filesBelow(root).keys(); }

    TestServer server;
    TempGame game;
    AppState state;
    HttpClient http;
    ScriptedPrompter prompter;
    QuietInstallHost installHost;
    Installer installer{state, prompter, installHost};
    RecordingHost host;
    FakeDocument document;
    // Members are built in declaration order, so the installer and the capture are made only after
    // the state, client, prompter, hosts and document they take.
    ModSiteCapture capture{state, http, prompter, host, document};
};

TEST_F(ModSiteCaptureTest, CapturedDownloadEndsInTheInstallManager)
{
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    prompter.answers = {Prompter::Ok};
    const QString address = server.url(QStringLiteral("/mods/download/42/x")).toString();

    // True means the capture took over the navigation instead of leaving it to the browser.
    EXPECT_TRUE(capture.WebBrowserBeforeNavigate2(address));

    // The first prompt is a notice carrying only the id; the second is the question whose caption
    // names the site.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].kind, QStringLiteral("notice"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("42"));
    EXPECT_EQ(prompter.shown[1].caption, QStringLiteral("GameBanana download"));
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("Do you want to download Cool Mod?"));
    EXPECT_EQ(prompter.shown[1].buttons, Prompter::Ok | Prompter::Cancel);
    EXPECT_EQ(prompter.shown[1].icon, Prompter::Icon::Question);

    EXPECT_EQ(capture.FCaptureUrl, address);
    EXPECT_EQ(capture.FCaptureImageUrl, server.url(QStringLiteral("/mods/images/0/")).toString());
    const QString folder = game.info() + QStringLiteral("unzip/Cool Mod/");
    // Staged names follow "[site] <title> - <id>.vpk", and the preview image adds ".png" to the
    // package name.
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk")), kVpk);
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk.png")),
              QByteArray("\x89PNG image bytes"));
    EXPECT_EQ(filesUnder(game.info()), QStringList({"unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk",
                                                    "unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk.png"}));
    // A package download ends in one install call for the title's folder.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("install:") + folder});

    // The page's cookies went with both downloads.
    const QStringList requests = server.requests();
    // Exactly two requests are made, the package and then the image, and both must carry the
    // document's cookies.
    ASSERT_EQ(requests.size(), 2);
    for (const QString &line : requests) {
        EXPECT_TRUE(line.contains(QStringLiteral("sid=abc"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("pref=dark"))) << line.toStdString();
    }
}

TEST_F(ModSiteCaptureTest, RefusedOrOrdinaryNavigationsDownloadNothing)
{
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    // Cancel: the id was still shown first.
    EXPECT_TRUE(capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/mods/download/42/x")).toString()));
    EXPECT_EQ(prompter.texts(), QStringList({"42", "Do you want to download Cool Mod?"}));
    // An ordinary page or file address is left to the browser.
    EXPECT_FALSE(capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/mods/42/Download.zip")).toString()));
    EXPECT_TRUE(capture.FCaptureId.isEmpty());
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(host.calls.isEmpty());
    // The refusal happens before any request is made, and the unzip folder is never created.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QDir(game.info() + QStringLiteral("unzip")).exists());
}

TEST_F(ModSiteCaptureTest, CookiesGoIntoTheSharedJar)
{
    document.title = QStringLiteral("T - gamebanana.com");
    // Reading the page alone is enough to fill the title and to put the document's cookies into
    // the client's jar for the document's host.
    capture.ReadModSitePage();
    EXPECT_EQ(capture.FCaptureTitle, QStringLiteral("T"));
    QStringList names;
    for (const QNetworkCookie &c : http.cookieJar()->cookiesForUrl(server.url(QStringLiteral("/mods/download/1/x"))))
        names << QString::fromLatin1(c.name() + '=' + c.value());
    names.sort();
    EXPECT_EQ(names, QStringList({"pref=dark", "sid=abc"}));
    // Another host does not get them.
    EXPECT_TRUE(http.cookieJar()->cookiesForUrl(QUrl(QStringLiteral("http://example.org/mods/x"))).isEmpty());
}

// The same id 7 is downloaded under three hostile titles, and each one is staged under the safe
// name of its title.
TEST_F(ModSiteCaptureTest, UnsafeTitlesStayInsideTheStagingRoot)
{
    server.put(QStringLiteral("d/download/7/x"), kVpk);
    server.put(QStringLiteral("d/images/0/index"), "I");
    for (const QString &title :
         {QStringLiteral("../../../evil - gamebanana.com"), QStringLiteral("a/b\\c:d*? - gamebanana.com"),
          QStringLiteral(".. - gamebanana.com")}) {
        document.title = title;
        prompter.answers = {Prompter::Ok};
        capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/d/download/7/x")).toString());
    }
    // Listing the whole game root shows that each title's files sit in one sanitised child of
    // unzip, with ".." mapped to "Mod".
    EXPECT_EQ(filesUnder(game.root() + QStringLiteral("/")),
              QStringList({"tf/custom_info/unzip/.._.._.._evil/[GameBanana] .._.._.._evil - 7.vpk",
                           "tf/custom_info/unzip/.._.._.._evil/[GameBanana] .._.._.._evil - 7.vpk.png",
                           "tf/custom_info/unzip/Mod/[GameBanana] Mod - 7.vpk",
                           "tf/custom_info/unzip/Mod/[GameBanana] Mod - 7.vpk.png",
                           "tf/custom_info/unzip/a_b_c_d__/[GameBanana] a_b_c_d__ - 7.vpk",
                           "tf/custom_info/unzip/a_b_c_d__/[GameBanana] a_b_c_d__ - 7.vpk.png"}));
}

// By the address table, "downloadxx" is captured with an empty id.
TEST_F(ModSiteCaptureTest, EmptyIdStillStagesTheDownload)
{
    server.put(QStringLiteral("e/downloadxx"), kVpk);
    server.put(QStringLiteral("e/images/0/index"), "I");
    document.title = QStringLiteral("Thing - gamebanana.com");
    prompter.answers = {Prompter::Ok};
    capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/e/downloadxx")).toString());
    EXPECT_EQ(prompter.shown.front().text, QString());
    // An empty id leaves nothing between " - " and ".vpk" in the staged name.
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Thing/[GameBanana] Thing - .vpk")), kVpk);
}

TEST_F(ModSiteCaptureTest, FailedDownloadOpensTheInstallManagerAndKeepsEarlierFiles)
{
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    const QString earlier =
        game.write(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 9.vpk"), "EARLIER");
    // No image at /other/images/0/: the second request fails with 404.
    server.put(QStringLiteral("other/download/9/x"), kVpk);
    // The steps that WebBrowserBeforeNavigate2 runs are driven one by one here: the match sets the
    // id and image address, the URL is set by hand, and the page is read before the download.
    capture.IsModDownloadUrl(server.url(QStringLiteral("/other/download/9/x")).toString());
    capture.FCaptureUrl = server.url(QStringLiteral("/other/download/9/x")).toString();
    capture.ReadModSitePage();
    try {
        capture.DownloadFromModSite();
        ADD_FAILURE() << "download did not fail";
    } catch (const HttpError &e) {
        // The package arrives but the image request gets a 404, which surfaces as a protocol
        // error.
        EXPECT_EQ(e.kind(), HttpError::Kind::Protocol);
    }
    // Even after the failure, the host is told to install the title's folder.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("install:") + game.info() + QStringLiteral("unzip/Cool Mod/")});
    // The file already staged under the same name keeps its earlier content, and no preview image
    // is written.
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 9.vpk")),
              QByteArray("EARLIER"));
    EXPECT_FALSE(game.exists(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 9.vpk.png")));
    (void)earlier;
}

TEST_F(ModSiteCaptureTest, ArchiveDownloadsAreUnpackedAndTheArchiveIsNotKept)
{
    const QList<std::pair<QByteArray, QByteArray>> files = {{"coolmod/materials/a.vmt", "VMT"},
                                                            {"coolmod/sound/b.wav", "WAV"}};
    struct Case {
        const char *kind;
        int format;
        const char *archiveName;
    } cases[] = {
        {"ZIP", ARCHIVE_FORMAT_ZIP, "Cool Mod.zip"},
        {"7z", ARCHIVE_FORMAT_7ZIP, "Cool Mod.7z"},
        {"tar", ARCHIVE_FORMAT_TAR_USTAR, "Cool Mod.tar"},
    };
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // Each format replaces the package body, and the recorded calls, prompts and answers are
        // reset, so every iteration starts alike.
        server.put(QStringLiteral("mods/download/42/x"), archiveBytes(c.format, files));
        host.calls.clear();
        prompter.shown.clear();
        prompter.answers = {Prompter::Ok};

        capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/mods/download/42/x")).toString());

        // No second question: the download was the yes to installing it.
        EXPECT_EQ(prompter.texts(), QStringList({"42", "Do you want to download Cool Mod?"}));
        // An archive goes to the installer as "<title>.<extension>" instead of an install call for
        // a folder.
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("archive:") + QLatin1String(c.archiveName)});
        // The one candidate is the mod's folder; the archive, its download
        // folder and a preview image named after a package are nowhere.
        ASSERT_EQ(installer.rows().Count(), 1);
        EXPECT_EQ(installer.rows()[0]->Name, QStringLiteral("coolmod"));
        EXPECT_EQ(filesUnder(game.info()),
                  QStringList({"unzip/Cool Mod/coolmod/materials/a.vmt", "unzip/Cool Mod/coolmod/sound/b.wav"}));
        EXPECT_EQ(QDir(game.info() + QStringLiteral("unzip"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Cool Mod")});
        EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/coolmod/materials/a.vmt")),
                  QByteArray("VMT"));
        // The unzip folder is cleared so the next format starts from an empty staging tree.
        QDir(game.info() + QStringLiteral("unzip")).removeRecursively();
    }
}

// A download that does not fit is told with the system's reason and nothing
// of it is staged: small enough to sit whole in a write buffer, it would
// otherwise be committed cut off and offered for install.
TEST_F(ModSiteCaptureTest, AFullDiskIsToldAndStagesNothing)
{
    // The download runs on a 1 MiB disk; where one cannot be mounted, the test is skipped with the
    // reason.
    SmallDisk disk(1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    ASSERT_TRUE(QDir().mkpath(disk.path(QStringLiteral("tf/custom_info"))));
    // Only the info path moves onto the small disk, so staging writes land there.
    state.FInfoPath = disk.path(QStringLiteral("tf/custom_info/"));
    ASSERT_TRUE(disk.fill(4096));
    // The body is the VPK header plus 10000 bytes, so it is still recognised as a package.
    server.put(QStringLiteral("mods/download/42/x"), kVpk + QByteArray(10000, 'v'));
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    prompter.answers = {Prompter::Ok};
    try {
        capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/mods/download/42/x")).toString());
        ADD_FAILURE() << "a download cut short was staged";
    } catch (const KestrelError &e) {
        // The error carries the system's own reason for the failed write.
        EXPECT_TRUE(e.message().contains(QStringLiteral("No space left on device"))) << e.message().toStdString();
    }
    EXPECT_TRUE(host.calls.isEmpty());
    // Even the staging root is gone afterwards, not just the package file.
    EXPECT_FALSE(QFileInfo::exists(state.stagingRoot()));
}

TEST_F(ModSiteCaptureTest, DownloadThatIsNoModIsRefusedAndLeavesNothingStaged)
{
    struct Case {
        QByteArray body;
        QString received;
    } cases[] = {
        {"<!DOCTYPE html>\n<html><head><title>Too Many\n Requests</title></head><body>Slow down</body></html>",
         QStringLiteral("a web page (HTML) titled \"Too Many Requests\"")},
        {"  <HTML><body>Please log in</body></HTML>", QStringLiteral("a web page (HTML)")},
        {"not a package", QStringLiteral("13 bytes of an unknown kind")},
        {"", QStringLiteral("an empty file")},
    };
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    // Each body is refused twice: once with no staging folder and once beside an earlier staged
    // mod, which must survive the refusal.
    for (const bool stagingExisted : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.received.toStdString());
            if (stagingExisted)
                game.write(QStringLiteral("tf/custom_info/unzip/Other/other.vpk"), kVpk);
            server.put(QStringLiteral("mods/download/42/x"), c.body);
            prompter.answers = {Prompter::Ok};
            try {
                capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/mods/download/42/x")).toString());
                ADD_FAILURE() << "the download was accepted";
            } catch (const KestrelError &e) {
                // The message names what arrived. HTML is found case-insensitively after leading
                // spaces, its title's line break is collapsed to one space, other bodies give
                // their byte count (13 for "not a package"), and an empty body is named as such.
                EXPECT_EQ(e.message(),
                          QStringLiteral("The download of \"Cool Mod\" was not installed: the site sent ") +
                              c.received +
                              QStringLiteral(" instead of a VPK package or a ZIP, 7z, RAR or tar archive."));
            }
            EXPECT_TRUE(host.calls.isEmpty());
            if (stagingExisted) {
                // Only the earlier mod remains, so no folder for "Cool Mod" was left behind.
                EXPECT_EQ(filesUnder(game.info()), QStringList{QStringLiteral("unzip/Other/other.vpk")});
                EXPECT_EQ(QDir(game.info() + QStringLiteral("unzip"))
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                          QStringList{QStringLiteral("Other")});
            } else {
                // With no staging before, the refusal does not leave an unzip folder.
                EXPECT_FALSE(QDir(game.info() + QStringLiteral("unzip")).exists());
            }
        }
    }
}
