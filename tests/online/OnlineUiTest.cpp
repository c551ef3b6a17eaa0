#include "RecordingHost.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "TestServer.h"

#include "catalogue/GameFolders.h"
#include "core/ui/JobDialog.h"
#include "online/HttpClient.h"
#include "online/OnlineHost.h"
#include "online/Updater.h"
#include "online/ui/ModSitePage.h"
#include "online/ui/UpdatePanel.h"
#include "online/ui/WebEngineSetup.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTabWidget>

#include <algorithm>

#include <unistd.h>

using namespace core;
using namespace catalogue;
using namespace online;

namespace {

// Runs the event loop until pred holds or the time is up.
template <typename Pred> bool waitFor(Pred pred, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The Chromium helper processes (QtWebEngineProcess: zygotes, renderers, the
// GPU process) running under this test program, children or deeper.
int webEngineHelpers()
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, QString> nameOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!numeric || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                nameOf[pid] = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("PPid:"))
                parentOf[pid] = line.mid(5).trimmed().toLongLong();
        }
    }
    const qint64 self = ::getpid();
    int count = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        if (!nameOf.value(it.key()).startsWith(QStringLiteral("QtWebEngine")))
            continue;
        qint64 up = it.value();
        for (int depth = 0; up > 1 && up != self && depth < 64; ++depth)
            up = parentOf.value(up, 0);
        count += up == self;
    }
    return count;
}

} // namespace

TEST(UpdatePanel, ButtonsLabelAndProgressFollowTheCheck)
{
    TestServer server;
    ASSERT_TRUE(server.started());
    QTemporaryDir data;
    GameFolders folders;
    folders.FDataFolder = data.path() + QStringLiteral("/");
    HttpClient http;
    ScriptedPrompter prompter;
    RecordingHost host;
    Updater updater(folders, http, prompter, host);
    updater.setUpdateUrl(server.url(QStringLiteral("/update.cfg")).toString());
    UpdatePanel panel(updater, http, prompter);
    panel.show();
    // As in the window: requests run off this thread while its events go on.
    core::DialogJobRunner jobs(&panel);
    jobs.quietMs = 0;
    http.setJobRunner(&jobs);

    EXPECT_EQ(panel.title(), QStringLiteral("Update:"));
    EXPECT_EQ(panel.infoLabel()->text(),
              QStringLiteral("Press \"Check Update\" to check for the latest Kestrel update."));
    EXPECT_TRUE(panel.checkButton()->isVisible());
    EXPECT_FALSE(panel.updateButton()->isVisible());
    EXPECT_FALSE(panel.progressBar()->isVisible());

    // The progress bar is shown during the transfer and hidden after it.
    int maximumSeen = -1;
    QObject::connect(&http, &HttpClient::work, &panel, [&] {
        if (panel.progressBar()->isVisible())
            maximumSeen = panel.progressBar()->maximum();
    });
    const QByteArray descriptor = "Version=1.3.0.1\nChanges=x\n";
    server.put(QStringLiteral("update.cfg"), descriptor);
    panel.checkButton()->click();
    EXPECT_EQ(maximumSeen, descriptor.size());
    EXPECT_FALSE(panel.progressBar()->isVisible());
    EXPECT_TRUE(panel.infoLabel()->text().startsWith(QStringLiteral("Kestrel update 1.3.0.1\nChangelog:\nx\n")));
    EXPECT_TRUE(panel.updateButton()->isVisible());
    EXPECT_FALSE(panel.checkButton()->isVisible()); // covered

    // Update without a program for this system opens the download page.
    panel.updateButton()->click();
    EXPECT_TRUE(panel.updateButton()->isVisible());
    EXPECT_TRUE(prompter.textsOf(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(host.calls.contains("open:" + server.url("/").toString())) << host.calls.join(' ').toStdString();

    // A failing self-update reaches the error display through the guard.
    const QByteArray key = currentTargetOs() == TargetOs::Windows ? "File=" : "LinuxFile=";
    server.put(QStringLiteral("update.cfg"), "Version=1.3.0.1\n" + key + server.url("/status/500").toEncoded() + "\n");
    panel.checkButton()->click();
    panel.updateButton()->click();
    EXPECT_EQ(prompter.textsOf(QStringLiteral("error")), QStringList{"HTTP/1.1 500 Internal Server Error"});
    EXPECT_TRUE(panel.updateButton()->isVisible());
}

// A mod-site page on a local test site, with a mod page whose link is a
// download address and sets a cookie.
class ModSitePageTest : public ::testing::Test {
protected:
    // Before the fixture's page makes the first browser object.
    static void SetUpTestSuite() { prepareWebEngineEnvironment(); }

    void SetUp() override
    {
        ASSERT_TRUE(server.started());
        folders.GameFolder = game.root();
        folders.FInfoPath = game.info();
        page.resize(800, 600);
        page.show();
        server.put(QStringLiteral("home.html"), "<html><head><title>Home</title></head><body>home</body></html>");
        server.put(QStringLiteral("mods/42.html"),
                   "<html><head><title>Cool Mod - 127.0.0.1</title>"
                   "<script>document.cookie = 'sid=abc; path=/';</script></head>"
                   "<body><a id='dl' href='/mods/download/42/x'>Download</a></body></html>");
        server.put(QStringLiteral("mods/download/42/x"), vpk);
        server.put(QStringLiteral("mods/images/0/index"), "PNG BYTES");
    }

    // The home page, which the page opens when it is first shown.
    void openHome()
    {
        const QUrl home = server.url(QStringLiteral("/home.html"));
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty() && web->url() == home; }, 20000))
            << "the browser did not load (WebEngine unavailable?) " << web->url().toString().toStdString();
    }
    void openModPage()
    {
        loaded.clear();
        web->setUrl(server.url(QStringLiteral("/mods/42.html")));
        ASSERT_TRUE(
            waitFor([&] { return !loaded.isEmpty() && web->title() == QStringLiteral("Cool Mod - 127.0.0.1"); }, 20000))
            << web->url().toString().toStdString() << " " << web->title().toStdString();
    }

    // One of the page's own widgets, by object name.
    template <typename T> T *child(const char *name) { return page.findChild<T *>(QString::fromLatin1(name)); }
    // Waits for a finished load that shows the given address.
    bool loadedAt(const QUrl &url)
    {
        return waitFor([&] { return !loaded.isEmpty() && web->url() == url; }, 20000);
    }
    // How often the test server was asked for this path.
    int requestsFor(const QString &path)
    {
        const QStringList lines = server.requests();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QString &line) { return line.startsWith(path + u'\t'); }));
    }

    // A download is staged by its first bytes: these are a VPK package's.
    const QByteArray vpk = QByteArray("\x34\x12\xAA\x55", 4) + "VPK BYTES";
    TestServer server;
    TempGame game;
    GameFolders folders;
    HttpClient http;
    ScriptedPrompter prompter;
    RecordingHost host;
    ModSitePage page{
        folders,
        http,
        prompter,
        host,
        nullptr,
        {QStringLiteral("TestSite"), QStringLiteral("127.0.0.1"), server.url(QStringLiteral("/home.html")).toString()}};
    QWebEnginePage *web = page.browser()->page();
    QSignalSpy loaded{web, &QWebEnginePage::loadFinished};
};

// The browser is made when the page is first shown, not when the window
// builds the page: until then no Chromium process runs. The window's first
// press on the tab asks for the home page before the page shows; that wish
// is kept and the shown page loads home once. Before, the page answers as a
// page without a document.
TEST(ModSitePageBrowser, MadeWhenThePageIsFirstShownAndThenGoesHome)
{
    prepareWebEngineEnvironment();
    TestServer server;
    ASSERT_TRUE(server.started());
    server.put(QStringLiteral("home.html"), "<html><head><title>Home</title></head><body>home</body></html>");
    TempGame game;
    GameFolders folders;
    folders.GameFolder = game.root();
    folders.FInfoPath = game.info();
    HttpClient http;
    ScriptedPrompter prompter;
    RecordingHost host;
    const QUrl home = server.url(QStringLiteral("/home.html"));

    // The window's pager: another page in front, the mod-site page behind it.
    QTabWidget pager;
    pager.addTab(new QLabel(QStringLiteral("list")), QStringLiteral("Mods"));
    auto *page = new ModSitePage(folders, http, prompter, host, nullptr,
                                 {QStringLiteral("TestSite"), QStringLiteral("127.0.0.1"), home.toString()});
    pager.addTab(page, page->displayName());
    pager.resize(800, 600);
    pager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pager));
    page->navigateHome(); // the tab press comes before the page shows
    QTest::qWait(300);

    EXPECT_EQ(page->findChild<QWebEngineView *>(), nullptr);
    EXPECT_EQ(page->findChild<QWebEngineProfile *>(), nullptr);
    EXPECT_EQ(webEngineHelpers(), 0);
    EXPECT_NE(page->progressBar(), nullptr);
    EXPECT_TRUE(page->documentTitle().isEmpty());
    EXPECT_TRUE(page->documentLocation().isEmpty());
    EXPECT_TRUE(page->documentCookie().isEmpty());
    EXPECT_FALSE(page->findChild<QToolButton *>(QStringLiteral("SiteBackBut"))->isEnabled());
    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().join('\n').toStdString();

    pager.setCurrentWidget(page);
    auto *view = page->findChild<QWebEngineView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(page->browser(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(waitFor([&] { return view->title() == QStringLiteral("Home"); }, 20000))
        << view->url().toString().toStdString();
    EXPECT_EQ(view->url(), home);
    EXPECT_EQ(page->documentLocation(), home);
    EXPECT_TRUE(waitFor([&] { return webEngineHelpers() > 0; }, 10000));
    // Shown again later, the page stays where it is and loads nothing more.
    pager.setCurrentIndex(0);
    pager.setCurrentWidget(page);
    QTest::qWait(300);
    EXPECT_EQ(server.requests().filter(QStringLiteral("/home.html")).size(), 1)
        << server.requests().join('\n').toStdString();
}

// Home opens the site's home page at the page's zoom, also from a mod page
// (which tab presses go home is the window's rule).
TEST_F(ModSitePageTest, HomeOpensTheSitesHomePage)
{
    ASSERT_NO_FATAL_FAILURE(openHome());
    EXPECT_EQ(web->url(), server.url(QStringLiteral("/home.html")));
    EXPECT_DOUBLE_EQ(page.browser()->zoomFactor(), 0.82);

    ASSERT_NO_FATAL_FAILURE(openModPage());
    loaded.clear();
    page.navigateHome();
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(web->url(), server.url(QStringLiteral("/home.html")));
}

TEST_F(ModSitePageTest, ReadsTheShownDocumentsTitleAndCookie)
{
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_NO_FATAL_FAILURE(openModPage());
    EXPECT_EQ(page.documentCookie(), QStringLiteral("sid=abc"));
    EXPECT_EQ(page.documentTitle(), QStringLiteral("Cool Mod - 127.0.0.1"));
}

// Clicking the download link: navigation cancelled, id shown, question asked,
// files staged with the page's cookie, the browser stays on the page.
TEST_F(ModSitePageTest, DownloadLinkIsCapturedAndStagedWithThePageCookie)
{
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_NO_FATAL_FAILURE(openModPage());
    prompter.answers = {Prompter::Ok};
    QSignalSpy captured(&page, &ModSitePage::downloadCaptured);
    web->runJavaScript(QStringLiteral("document.getElementById('dl').click();"));
    ASSERT_TRUE(captured.wait(10000));
    ASSERT_TRUE(waitFor([&] { return !host.calls.isEmpty(); }, 10000));

    EXPECT_EQ(prompter.texts(), QStringList({"42", "Do you want to download Cool Mod?"}));
    EXPECT_EQ(prompter.shown[1].caption, QStringLiteral("TestSite download"));
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("install:") + game.info() + QStringLiteral("unzip/Cool Mod/")});
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[TestSite] Cool Mod - 42.vpk")), vpk);
    EXPECT_EQ(game.read(QStringLiteral("tf/custom_info/unzip/Cool Mod/[TestSite] Cool Mod - 42.vpk.png")),
              QByteArray("PNG BYTES"));
    EXPECT_EQ(web->url(), server.url(QStringLiteral("/mods/42.html")));
    EXPECT_FALSE(child<QWidget>("SiteErrorPanel")->isVisible()); // the cancelled navigation is no failure
    bool cookieSent = false;
    for (const QString &line : server.requests())
        if (line.startsWith(QStringLiteral("/mods/download/42/x")))
            cookieSent = line.contains(QStringLiteral("sid=abc"));
    EXPECT_TRUE(cookieSent) << server.requests().join('\n').toStdString();
}

// A file the site serves for saving is refused by the browser: Kestrel
// downloads only through the capture.
TEST_F(ModSitePageTest, FilesServedForSavingAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(openHome());
    server.put(QStringLiteral("files/thing.zip"), "PK zip bytes");
    QSignalSpy downloads(web->profile(), &QWebEngineProfile::downloadRequested);
    web->setUrl(server.url(QStringLiteral("/files/thing.zip")));
    ASSERT_TRUE(waitFor([&] { return downloads.count() == 1; }, 10000));
    auto *request = downloads.at(0).at(0).value<QWebEngineDownloadRequest *>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->state(), QWebEngineDownloadRequest::DownloadCancelled);
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(' ').toStdString();
    // The abandoned navigation is no failure to reach the site.
    ASSERT_TRUE(waitFor([&] { return !web->isLoading(); }, 10000));
    EXPECT_FALSE(child<QWidget>("SiteErrorPanel")->isVisible());
    EXPECT_TRUE(page.browser()->isVisible());
}

// Back and Forward follow the browser's history and are enabled only when it
// has somewhere to go; Home goes to the site's home address; Reload fetches
// the shown page again.
TEST_F(ModSitePageTest, ToolbarButtonsWalkTheBrowsersHistory)
{
    auto *back = child<QToolButton>("SiteBackBut");
    auto *forward = child<QToolButton>("SiteForwardBut");
    auto *home = child<QToolButton>("SiteHomeBut");
    auto *reload = child<QToolButton>("SiteReloadBut");
    ASSERT_TRUE(back && forward && home && reload);
    for (QToolButton *button : {back, forward, home, reload}) {
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
    }
    const QUrl homeUrl = server.url(QStringLiteral("/home.html"));
    const QUrl modUrl = server.url(QStringLiteral("/mods/42.html"));
    ASSERT_NO_FATAL_FAILURE(openHome());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    ASSERT_NO_FATAL_FAILURE(openModPage());
    EXPECT_TRUE(waitFor([&] { return back->isEnabled(); }, 5000));
    EXPECT_FALSE(forward->isEnabled());

    loaded.clear();
    back->click();
    ASSERT_TRUE(loadedAt(homeUrl)) << web->url().toString().toStdString();
    EXPECT_TRUE(waitFor([&] { return forward->isEnabled() && !back->isEnabled(); }, 5000));

    loaded.clear();
    forward->click();
    ASSERT_TRUE(loadedAt(modUrl)) << web->url().toString().toStdString();
    EXPECT_TRUE(waitFor([&] { return back->isEnabled() && !forward->isEnabled(); }, 5000));

    loaded.clear();
    home->click(); // a new visit after the mod page
    ASSERT_TRUE(loadedAt(homeUrl)) << web->url().toString().toStdString();
    EXPECT_TRUE(waitFor([&] { return back->isEnabled() && !forward->isEnabled(); }, 5000));
    loaded.clear();
    back->click();
    ASSERT_TRUE(loadedAt(modUrl)) << web->url().toString().toStdString();
    loaded.clear();
    back->click();
    ASSERT_TRUE(loadedAt(homeUrl));

    const int fetched = requestsFor(QStringLiteral("/home.html"));
    loaded.clear();
    reload->click();
    ASSERT_TRUE(loadedAt(homeUrl));
    EXPECT_EQ(requestsFor(QStringLiteral("/home.html")), fetched + 1);
}

// While a page loads the loading bar shows and Reload becomes Stop; a Stop
// ends the load without any failure message.
TEST_F(ModSitePageTest, LoadingBarAndStopWhileAPageLoads)
{
    auto *bar = child<QProgressBar>("SiteLoadingBar");
    auto *reload = child<QToolButton>("SiteReloadBut");
    auto *panel = child<QWidget>("SiteErrorPanel");
    ASSERT_TRUE(bar && reload && panel);
    ASSERT_NO_FATAL_FAILURE(openHome());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(reload->toolTip(), QStringLiteral("Reload"));

    web->setUrl(server.url(QStringLiteral("/hang"))); // answers nothing for half a minute
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }, 10000));
    EXPECT_EQ(reload->toolTip(), QStringLiteral("Stop"));

    loaded.clear();
    reload->click();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(reload->toolTip(), QStringLiteral("Reload"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(page.browser()->isVisible());
}

// An address nobody answers on shows Kestrel's message with the address and
// the reason instead of the browser's error page; Retry, once the site is up,
// loads it and shows the browser again.
TEST_F(ModSitePageTest, UnreachableSiteShowsAMessageUntilRetryLoadsIt)
{
    quint16 port = 0;
    {
        QTcpServer probe; // a free port, closed again at once
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/home.html").arg(port));
    auto *panel = child<QWidget>("SiteErrorPanel");
    auto *label = child<QLabel>("SiteErrorLabel");
    auto *retry = child<QPushButton>("SiteRetryBut");
    ASSERT_TRUE(panel && label && retry);
    EXPECT_FALSE(panel->isVisible());

    web->setUrl(address);
    ASSERT_TRUE(loaded.wait(20000)) << "the browser did not load (WebEngine unavailable?)";
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }, 5000));
    EXPECT_FALSE(page.browser()->isVisible());
    const QStringList lines = label->text().split(u'\n');
    ASSERT_EQ(lines.size(), 4) << label->text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("The mod site could not be reached."));
    EXPECT_EQ(lines[2], address.toDisplayString());
    EXPECT_TRUE(lines[3].contains(QStringLiteral("REFUSED"))) << lines[3].toStdString();

    TestServer site(port);
    ASSERT_TRUE(site.started());
    site.put(QStringLiteral("home.html"), "<html><head><title>Up again</title></head><body>up</body></html>");
    loaded.clear();
    retry->click();
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty() && web->title() == QStringLiteral("Up again"); }, 20000))
        << web->title().toStdString();
    EXPECT_TRUE(waitFor([&] { return page.browser()->isVisible(); }, 5000));
    EXPECT_FALSE(panel->isVisible());
}
