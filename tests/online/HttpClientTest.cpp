/*
 * Tests HttpClient against a local server run by TestServer: the returned body and progress
 * signals, the headers and cookies sent, redirects, how failures map to HttpError kinds, read
 * timeouts, cancelling through a dialog job runner, and getToFile writing through QSaveFile. From
 * the test's side each get blocks until it returns the body or throws HttpError, and failureOf
 * turns the throw into a value to inspect. RequestLimits are passed per call, and the timeout test
 * checks that one call's limits do not carry over to the next.
 */
#include "TestServer.h"

#include "core/ui/JobDialog.h"
#include "online/HttpClient.h"

#include <QApplication>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace online;

namespace {

// Returns the caught error. If get does not throw, it records a non-fatal failure and returns an
// Other error with an empty message, so the caller's checks still run.
HttpError failureOf(HttpClient &client, const QUrl &url, const RequestLimits &limits, qint64 maxBytes = 0)
{
    try {
        client.get(url, limits, maxBytes);
    } catch (const HttpError &e) {
        return e;
    }
    ADD_FAILURE() << "request did not fail: " << url.toString().toStdString();
    return HttpError(HttpError::Kind::Other, QString());
}

class HttpClientTest : public ::testing::Test {
protected:
    // An assertion failing in SetUp skips the test body.
    void SetUp() override { ASSERT_TRUE(server.started()) << "python3 test server did not start"; }
    TestServer server;
    HttpClient client;
    // The second field bounds the wait for data: the timeout test lowers it to 300 to get "Read
    // timed out."
    const RequestLimits limits{1000, 2000};
};

} // namespace

TEST_F(HttpClientTest, GetReturnsBodyAndReportsProgress)
{
    const QByteArray body(200000, 'k');
    server.put(QStringLiteral("big.bin"), body);
    QSignalSpy begin(&client, &HttpClient::workBegin);
    QSignalSpy work(&client, &HttpClient::work);
    QSignalSpy end(&client, &HttpClient::workEnd);

    EXPECT_EQ(client.get(server.url(QStringLiteral("/big.bin")), limits), body);

    ASSERT_EQ(begin.count(), 1);
    // workBegin carries the total size, and the last work signal reports all 200000 bytes.
    EXPECT_EQ(begin.at(0).at(0).toLongLong(), body.size());
    ASSERT_GE(work.count(), 1);
    EXPECT_EQ(work.last().at(0).toLongLong(), body.size());
    EXPECT_EQ(end.count(), 1);
}

TEST_F(HttpClientTest, SendsUserAgentAcceptAndSharedCookies)
{
    client.cookieJar()->setCookiesFromUrl({QNetworkCookie("session", "abc")}, server.url(QStringLiteral("/")));
    // /echo-headers answers with the request's headers one per line, each ending in \n, which the
    // contains checks below rely on.
    const QString headers = QString::fromUtf8(client.get(server.url(QStringLiteral("/echo-headers")), limits));
    EXPECT_TRUE(headers.contains(QStringLiteral("User-Agent: Mozilla/3.0 (compatible; Indy Library)\n")))
        << headers.toStdString();
    EXPECT_TRUE(
        headers.contains(QStringLiteral("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\n")));
    EXPECT_TRUE(headers.contains(QStringLiteral("Cookie: session=abc\n")));
}

TEST_F(HttpClientTest, FollowsRedirects)
{
    server.put(QStringLiteral("target.txt"), "arrived");
    EXPECT_EQ(client.get(server.url(QStringLiteral("/redirect?to=/target.txt")), limits), QByteArray("arrived"));
}

TEST_F(HttpClientTest, FailuresAreClassified)
{
    // A 404 is a Protocol error carrying the status and the status line as its message.
    const HttpError notFound = failureOf(client, server.url(QStringLiteral("/status/404")), limits);
    EXPECT_EQ(notFound.kind(), HttpError::Kind::Protocol);
    EXPECT_EQ(notFound.status(), 404);
    EXPECT_EQ(notFound.message(), QStringLiteral("HTTP/1.1 404 Not Found"));

    const HttpError early = failureOf(client, server.url(QStringLiteral("/close-early")), limits);
    EXPECT_EQ(early.kind(), HttpError::Kind::ClosedGracefully);
    EXPECT_EQ(early.message(), QStringLiteral("Connection Closed Gracefully."));

    // A port nobody listens on: the connection is refused.
    QUrl refused = server.url(QStringLiteral("/"));
    // Port 1 is taken to have no listener, so the connect fails as a Socket error.
    refused.setPort(1);
    EXPECT_EQ(failureOf(client, refused, limits).kind(), HttpError::Kind::Socket);

    server.put(QStringLiteral("big.bin"), QByteArray(5000, 'x'));
    // A 5000-byte body against a maxBytes of 1000 fails as Other.
    EXPECT_EQ(failureOf(client, server.url(QStringLiteral("/big.bin")), limits, 1000).kind(), HttpError::Kind::Other);
}

TEST_F(HttpClientTest, ReadTimeOutEndsSilentRequests)
{
    // One path never answers; the other starts a body and then stalls. Both must end with the read
    // timeout.
    for (const char *path : {"/hang", "/slow-body"}) {
        QElapsedTimer timer;
        timer.start();
        const HttpError e = failureOf(client, server.url(QString::fromLatin1(path)), {1000, 300});
        EXPECT_EQ(e.kind(), HttpError::Kind::Socket) << path;
        EXPECT_EQ(e.message(), QStringLiteral("Read timed out.")) << path;
        // The 10000 ms bound leaves slack above the 300 ms read limit.
        EXPECT_LT(timer.elapsed(), 10000) << path;
    }
    // The limits were those requests' own: a later one waits as long as its own allow.
    server.put(QStringLiteral("late.txt"), "late");
    // The 600 ms pause is longer than the earlier 300 ms limit but within this call's 2000.
    EXPECT_EQ(client.get(server.url(QStringLiteral("/pause?ms=600&path=late.txt")), limits), QByteArray("late"));
}

TEST_F(HttpClientTest, TheWindowRunsDuringARequestAndItsCancelEndsIt)
{
    // As in the window: the request runs off this thread while a dialog
    // shows it; the dialog's Cancel ends a server's silence at once.
    QWidget window;
    core::DialogJobRunner runner(&window);
    runner.quietMs = 0;
    client.setJobRunner(&runner);
    bool cancelled = false;
    // Fires while get is blocked, because the runner keeps the event loop turning, and rejects
    // whatever JobDialog is then visible.
    QTimer::singleShot(300, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<core::JobDialog *>(w); dialog && dialog->isVisible()) {
                dialog->reject();
                cancelled = true;
            }
    });
    QElapsedTimer timer;
    timer.start();
    // The 20000 ms read limit means only the cancel can end the request inside 5000 ms; it
    // surfaces as JobCancelled, not HttpError.
    EXPECT_THROW(client.get(server.url(QStringLiteral("/hang")), {1000, 20000}), core::JobCancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_LT(timer.elapsed(), 5000);
    // The runner is a local that is destroyed at the end of this test, while client is a fixture
    // member that lives longer, so it is detached first.
    client.setJobRunner(nullptr);
}

TEST_F(HttpClientTest, GetToFileLeavesNothingWhenTheTransferFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Leaving this scope destroys the uncommitted QSaveFile, which discards its temporary
        // file, so nothing is left at the path.
        EXPECT_THROW(client.getToFile(server.url(QStringLiteral("/close-early")), file, limits), HttpError);
    }
    EXPECT_FALSE(QFile::exists(path));

    server.put(QStringLiteral("pkg.vpk"), "VPKDATA");
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    client.getToFile(server.url(QStringLiteral("/pkg.vpk")), file, limits);
    // commit moves the written data to the path; without it the file would not appear.
    ASSERT_TRUE(file.commit());
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("VPKDATA"));
}
