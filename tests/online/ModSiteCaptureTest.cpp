#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "TestServer.h"

#include "catalogue/AppState.h"
#include "online/HttpClient.h"
#include "online/ModSiteCapture.h"
#include "online/OnlineHost.h"

#include <QDir>
#include <QDirIterator>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <gtest/gtest.h>

namespace {

class RecordingHost : public OnlineHost {
public:
    QStringList calls;
    QString versionText() const override { return QStringLiteral("1.0.0.0"); }
    void saveSettings() override { calls << QStringLiteral("save"); }
    void showSettingsPage() override { calls << QStringLiteral("settings"); }
    void closeWindow() override { calls << QStringLiteral("close"); }
    void openInstallManager(const QString &folder) override { calls << QStringLiteral("install:") + folder; }
};

class FakeDocument : public ModSiteDocument {
public:
    QString title, cookie;
    QUrl location;
    QString documentTitle() override { return title; }
    QString documentCookie() override { return cookie; }
    QUrl documentLocation() override { return location; }
};

} // namespace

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
    EXPECT_EQ(safeFileName(QString(300, QLatin1Char('x'))).size(), 100);
}

class ModSiteCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started());
        state.GameFolder = game.root();
        state.FInfoPath = game.info();
        http.setTimeouts(1000, 2000);
        document.location = server.url(QStringLiteral("/mods/42"));
        document.cookie = QStringLiteral("sid=abc; pref=dark");
        server.put(QStringLiteral("mods/download/42/x"), "VPK PACKAGE BYTES");
        server.put(QStringLiteral("mods/images/0/index"), "\x89PNG image bytes");
    }
    QStringList filesUnder(const QString &root) const
    {
        QStringList files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(root.size());
        files.sort();
        return files;
    }

    TestServer server;
    TempGame game;
    AppState state;
    HttpClient http;
    ScriptedPrompter prompter;
    RecordingHost host;
    FakeDocument document;
    ModSiteCapture capture{state, http, prompter, host, document};
};

TEST_F(ModSiteCaptureTest, CapturedDownloadEndsInTheInstallManager)
{
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    prompter.answers = {Prompter::Ok};
    const QString address = server.url(QStringLiteral("/mods/download/42/x")).toString();

    EXPECT_TRUE(capture.WebBrowserBeforeNavigate2(address));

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
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk")),
              QByteArray("VPK PACKAGE BYTES"));
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk.png")),
              QByteArray("\x89PNG image bytes"));
    EXPECT_EQ(filesUnder(game.info()),
              QStringList({"unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk",
                           "unzip/Cool Mod/[GameBanana] Cool Mod - 42.vpk.png"}));
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("install:") + folder});

    // The page's cookies went with both downloads.
    const QStringList requests = server.requests();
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
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QDir(game.info() + QStringLiteral("unzip")).exists());
}

TEST_F(ModSiteCaptureTest, CookiesGoIntoTheSharedJar)
{
    document.title = QStringLiteral("T - gamebanana.com");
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

TEST_F(ModSiteCaptureTest, UnsafeTitlesStayInsideTheStagingRoot)
{
    server.put(QStringLiteral("d/download/7/x"), "P");
    server.put(QStringLiteral("d/images/0/index"), "I");
    for (const QString &title : {QStringLiteral("../../../evil - gamebanana.com"),
                                 QStringLiteral("a/b\\c:d*? - gamebanana.com"), QStringLiteral(".. - gamebanana.com")}) {
        document.title = title;
        prompter.answers = {Prompter::Ok};
        capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/d/download/7/x")).toString());
    }
    EXPECT_EQ(filesUnder(game.root() + QStringLiteral("/")),
              QStringList({"tf/custom_info/unzip/.._.._.._evil/[GameBanana] .._.._.._evil - 7.vpk",
                           "tf/custom_info/unzip/.._.._.._evil/[GameBanana] .._.._.._evil - 7.vpk.png",
                           "tf/custom_info/unzip/Mod/[GameBanana] Mod - 7.vpk",
                           "tf/custom_info/unzip/Mod/[GameBanana] Mod - 7.vpk.png",
                           "tf/custom_info/unzip/a_b_c_d__/[GameBanana] a_b_c_d__ - 7.vpk",
                           "tf/custom_info/unzip/a_b_c_d__/[GameBanana] a_b_c_d__ - 7.vpk.png"}));
}

TEST_F(ModSiteCaptureTest, EmptyIdStillStagesTheDownload)
{
    server.put(QStringLiteral("e/downloadxx"), "P");
    server.put(QStringLiteral("e/images/0/index"), "I");
    document.title = QStringLiteral("Thing - gamebanana.com");
    prompter.answers = {Prompter::Ok};
    capture.WebBrowserBeforeNavigate2(server.url(QStringLiteral("/e/downloadxx")).toString());
    EXPECT_EQ(prompter.shown.front().text, QString());
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Thing/[GameBanana] Thing - .vpk")), QByteArray("P"));
}

TEST_F(ModSiteCaptureTest, FailedDownloadOpensTheInstallManagerAndKeepsEarlierFiles)
{
    document.title = QStringLiteral("Cool Mod - gamebanana.com");
    const QString earlier = game.write(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 9.vpk"),
                                       "EARLIER");
    server.put(QStringLiteral("mods/download/9/x"), "NEW");
    // No image at /other/images/0/: the second request fails with 404.
    server.put(QStringLiteral("other/download/9/x"), "NEW");
    capture.IsModDownloadUrl(server.url(QStringLiteral("/other/download/9/x")).toString());
    capture.FCaptureUrl = server.url(QStringLiteral("/other/download/9/x")).toString();
    capture.ReadModSitePage();
    try {
        capture.DownloadFromModSite();
        ADD_FAILURE() << "download did not fail";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::Protocol);
    }
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("install:") + game.info() + QStringLiteral("unzip/Cool Mod/")});
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 9.vpk")),
              QByteArray("EARLIER"));
    EXPECT_FALSE(game.exists(QStringLiteral("tf/custom_info/unzip/Cool Mod/[GameBanana] Cool Mod - 9.vpk.png")));
    (void)earlier;
}
