/*
 * Performs blocking HTTP GETs: run wraps each request in a job and, inside it, starts a Transfer
 * thread and waits for it to end. The thread builds its own network manager with no proxy and a
 * cookie jar seeded from a copy of the client's jar, then runs its own event loop until the reply
 * finishes. Meanwhile single-shot timers enforce the connect and read time-outs, and a 100 ms poll
 * watches for cancel. Body bytes go to a QByteArray or a QSaveFile; failures are recorded during
 * the transfer and thrown after the loop ends, then carried back to the job through an
 * exception_ptr, and the cookies the server set are copied into the client's jar.
 */
#include "online/HttpClient.h"

#include "core/CheckedWrite.h"
#include "core/Job.h"

#include <QDir>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace online {

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_jar(new SharedCookieJar(this)) {}

QNetworkCookieJar *HttpClient::cookieJar() const
{
    return m_jar;
}

// A maxBytes of 0 or less means no size limit.
QByteArray HttpClient::get(const QUrl &url, const RequestLimits &limits, qint64 maxBytes)
{
    QByteArray body;
    run(url, limits, maxBytes, &body, nullptr);
    return body;
}

// Downloads to a file have no size limit (0).
void HttpClient::getToFile(const QUrl &url, QSaveFile &file, const RequestLimits &limits)
{
    run(url, limits, 0, nullptr, &file);
}

namespace {

HttpError errorOf(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status wins over the network error code. Example: 404 with reason "Not Found"
    // over HTTP/1.1 gives "HTTP/1.1 404 Not Found".
    if (status >= 400) {
        const QString reason =
            QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
        QString text = (http2 ? QStringLiteral("HTTP/2 ") : QStringLiteral("HTTP/1.1 ")) + QString::number(status);
        if (!reason.isEmpty())
            text += QLatin1Char(' ') + reason;
        return HttpError(HttpError::Kind::Protocol, text, status);
    }
    switch (reply->error()) {
    case QNetworkReply::RemoteHostClosedError:
        // A peer that closes the connection is reported with the same kind and text as a short
        // body at the end of Transfer::transfer.
        return HttpError(HttpError::Kind::ClosedGracefully, QStringLiteral("Connection Closed Gracefully."));
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        // Connection-level failures carry no status.
        return HttpError(HttpError::Kind::Socket, reply->errorString());
    default:
        // Everything else keeps the status, which is 0 when no HTTP answer came.
        return HttpError(HttpError::Kind::Other, reply->errorString(), status);
    }
}

} // namespace

namespace {

// One request on a thread of its own, with its own network manager and event
// loop (the thread's, not a loop nested in some handler of the window). The
// caller's cookies go in as a copy and come back out with what the server set.
class Transfer : public QThread {
public:
    Transfer(HttpClient &client, const QUrl &url, const RequestLimits &limits, qint64 maxBytes, QByteArray *memory,
             QSaveFile *file, QList<QNetworkCookie> cookies, core::JobControl &job)
        : m_client(client), m_url(url), m_limits(limits), m_maxBytes(maxBytes), m_memory(memory), m_file(file),
          m_cookies(std::move(cookies)), m_job(job)
    {
    }

    // Written on the transfer thread and read by the caller only after wait() returns.
    std::exception_ptr error;
    QList<QNetworkCookie> cookiesAfter;

protected:
    void run() override
    {
        // No exception may leave run; it is stored and rethrown on the waiting thread.
        try {
            transfer();
        } catch (...) {
            error = std::current_exception();
        }
    }

private:
    void transfer();

    HttpClient &m_client;
    QUrl m_url;
    RequestLimits m_limits;
    qint64 m_maxBytes;
    QByteArray *m_memory;
    QSaveFile *m_file;
    QList<QNetworkCookie> m_cookies;
    core::JobControl &m_job;
};

void Transfer::transfer()
{
    // Created inside run, so the manager and its reply belong to this thread and are served by its
    // event loop.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // Parented to the manager, so the jar is deleted with it.
    auto *jar = new SharedCookieJar(&manager);
    jar->replaceAll(m_cookies);
    manager.setCookieJar(jar);
    // Redirects are followed unless they lead from HTTPS to HTTP.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(HttpClient::UserAgent));
    request.setRawHeader("Accept", HttpClient::AcceptHeader);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Our own timers below measure the connect and read time-outs.
    request.setTransferTimeout(0);

    // Declared after the manager, so the reply is destroyed before the manager.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    enum class Failure { None, ConnectTimeout, ReadTimeout, TooLarge, WriteFailed, Cancelled };
    Failure failure = Failure::None;
    bool sent = false;
    bool began = false;
    qint64 received = 0;
    qint64 expected = 0;
    core::Status written = core::Status::success();
    const qint64 maxBytes = m_maxBytes;
    // Memory takes precedence over the file. After the first failed write, written is false and
    // later chunks are dropped.
    const auto store = [&](const QByteArray &chunk) {
        if (m_memory) {
            m_memory->append(chunk);
        } else if (m_file && written) {
            written = core::writeAll(*m_file, chunk);
            if (!written)
                failure = Failure::WriteFailed;
        }
    };

    QTimer timer;
    timer.setSingleShot(true);
    // A limit of 0 or less stops the timer, which means no time-out.
    auto arm = [&](int ms) {
        if (ms > 0)
            timer.start(ms);
        else
            timer.stop();
    };
    arm(m_limits.connectMs);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&] {
        // Whether the request was sent decides which time-out this was.
        failure = sent ? Failure::ReadTimeout : Failure::ConnectTimeout;
        reply->abort();
    });
    // Cancel is seen within a tenth of a second, whatever the server does.
    QTimer cancelWatch;
    QObject::connect(&cancelWatch, &QTimer::timeout, reply.get(), [&] {
        // An earlier failure is not overwritten, and the reply is aborted only once.
        if (m_job.cancelled() && failure == Failure::None) {
            failure = Failure::Cancelled;
            reply->abort();
        }
    });
    cancelWatch.start(100);
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &timer, [&] {
        sent = true;
        // Re-armed on each readyRead too, so readMs limits each wait for data, not the whole
        // download.
        arm(m_limits.readMs);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &timer, [&] {
        sent = true;
        arm(m_limits.readMs);
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // Example: maxBytes 1000 and two chunks of 600; after the second, received is 1200, so
        // that chunk is not stored, but the first is already in memory.
        if (maxBytes > 0 && received > maxBytes) {
            failure = Failure::TooLarge;
            reply->abort();
            return;
        }
        store(chunk);
        if (failure == Failure::WriteFailed)
            reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &timer, [&](qint64 done, qint64 total) {
        // Progress of a redirect answer is skipped, so workBegin reports the final response's
        // size.
        if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
            return;
        if (!began) {
            began = true;
            // An unknown total (-1) becomes 0.
            expected = total > 0 ? total : 0;
            emit m_client.workBegin(expected);
        }
        emit m_client.work(done);
        m_job.progress(done, expected, QStringLiteral("Downloading %1...").arg(m_url.fileName()));
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &timer, [this] { quit(); });

    // The loop runs only if the reply has not finished yet; otherwise it would wait for a finished
    // signal that already came.
    if (!reply->isFinished())
        exec();
    timer.stop();
    cancelWatch.stop();
    // Only on success is the remaining data read and counted against the limit.
    if (failure == Failure::None && reply->error() == QNetworkReply::NoError) {
        // Whatever arrived after the last readyRead.
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (maxBytes > 0 && received > maxBytes)
            failure = Failure::TooLarge;
        else
            store(rest);
    }
    if (began)
        emit m_client.workEnd();
    // Copied before any throw, so cookies set by a failing request still come back.
    cookiesAfter = jar->all();

    // Our own failures are checked before the reply's error, since abort() leaves the reply with a
    // cancel error that would hide the real cause.
    switch (failure) {
    case Failure::Cancelled:
        throw core::JobCancelled();
    case Failure::ConnectTimeout:
        throw HttpError(HttpError::Kind::Socket, QStringLiteral("Connect timed out."));
    case Failure::ReadTimeout:
        throw HttpError(HttpError::Kind::Socket, QStringLiteral("Read timed out."));
    case Failure::TooLarge:
        throw HttpError(HttpError::Kind::Other, QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes));
    case Failure::WriteFailed:
        throw core::KestrelError(
            QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(m_file->fileName()), written.why()));
    case Failure::None:
        break;
    }
    if (reply->error() != QNetworkReply::NoError)
        throw errorOf(reply.get());
    // A server that promised more bytes than it sent closed the connection early.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Skipped when a Content-Encoding is present, because received counts decoded bytes while
    // Content-Length counts encoded ones. Example: a length of 5000 with 3000 bytes received and
    // no encoding throws.
    if (length.isValid() && received < length.toLongLong() && !reply->rawHeader("Content-Encoding").size())
        throw HttpError(HttpError::Kind::ClosedGracefully, QStringLiteral("Connection Closed Gracefully."));
}

} // namespace

void HttpClient::run(const QUrl &url, const RequestLimits &limits, qint64 maxBytes, QByteArray *memory, QSaveFile *file)
{
    // The jar belongs to this thread: copied here, not on the job's thread.
    const QList<QNetworkCookie> cookies = m_jar->all();
    QList<QNetworkCookie> cookiesAfter;
    jobs().run(QStringLiteral("Connecting to %1...").arg(url.host()), [&](core::JobControl &job) {
        Transfer transfer(*this, url, limits, maxBytes, memory, file, cookies, job);
        transfer.start();
        // The job blocks here until the transfer thread ends.
        transfer.wait();
        // Taken before any rethrow, so the cookies are kept even when the request failed.
        cookiesAfter = transfer.cookiesAfter;
        if (transfer.error)
            std::rethrow_exception(transfer.error);
    });
    m_jar->replaceAll(cookiesAfter);
}

core::JobRunner &HttpClient::jobs() const
{
    // Without a runner of its own, the client uses the default runner.
    return m_jobs ? *m_jobs : core::defaultJobRunner();
}

} // namespace online
