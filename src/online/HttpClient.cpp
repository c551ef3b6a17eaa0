#include "online/HttpClient.h"

#include "core/CheckedWrite.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace online {

HttpClient::HttpClient(QObject *parent) : QObject(parent)
{
    m_manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_manager.setCookieJar(new QNetworkCookieJar(&m_manager));
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkCookieJar *HttpClient::cookieJar() const
{
    return m_manager.cookieJar();
}

QByteArray HttpClient::get(const QUrl &url, const RequestLimits &limits, qint64 maxBytes)
{
    QByteArray body;
    run(url, limits, maxBytes, &body, nullptr);
    return body;
}

void HttpClient::getToFile(const QUrl &url, QSaveFile &file, const RequestLimits &limits)
{
    run(url, limits, 0, nullptr, &file);
}

namespace {

HttpError errorOf(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
        return HttpError(HttpError::Kind::Socket, reply->errorString());
    default:
        return HttpError(HttpError::Kind::Other, reply->errorString(), status);
    }
}

} // namespace

void HttpClient::run(const QUrl &url, const RequestLimits &limits, qint64 maxBytes, QByteArray *memory, QSaveFile *file)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(UserAgent));
    request.setRawHeader("Accept", AcceptHeader);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Our own timers below measure the connect and read time-outs.
    request.setTransferTimeout(0);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_manager.get(request), [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });

    enum class Failure { None, ConnectTimeout, ReadTimeout, TooLarge, WriteFailed };
    Failure failure = Failure::None;
    bool sent = false;
    bool began = false;
    qint64 received = 0;
    QString writeError;
    const auto store = [&](const QByteArray &chunk) {
        if (memory) {
            memory->append(chunk);
        } else if (file && writeError.isEmpty()) {
            writeError = core::writeAll(*file, chunk);
            if (!writeError.isEmpty())
                failure = Failure::WriteFailed;
        }
    };

    QTimer timer;
    timer.setSingleShot(true);
    auto arm = [&](int ms) {
        if (ms > 0)
            timer.start(ms);
        else
            timer.stop();
    };
    arm(limits.connectMs);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&] {
        failure = sent ? Failure::ReadTimeout : Failure::ConnectTimeout;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &timer, [&] {
        sent = true;
        arm(limits.readMs);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &timer, [&] {
        sent = true;
        arm(limits.readMs);
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (maxBytes > 0 && received > maxBytes) {
            failure = Failure::TooLarge;
            reply->abort();
            return;
        }
        store(chunk);
        if (failure == Failure::WriteFailed)
            reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, this, [&](qint64 done, qint64 total) {
        if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
            return;
        if (!began) {
            began = true;
            emit workBegin(total > 0 ? total : 0);
        }
        emit work(done);
    });

    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    timer.stop();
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
        emit workEnd();

    switch (failure) {
    case Failure::ConnectTimeout:
        throw HttpError(HttpError::Kind::Socket, QStringLiteral("Connect timed out."));
    case Failure::ReadTimeout:
        throw HttpError(HttpError::Kind::Socket, QStringLiteral("Read timed out."));
    case Failure::TooLarge:
        throw HttpError(HttpError::Kind::Other, QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes));
    case Failure::WriteFailed:
        throw core::KestrelError(
            QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(file->fileName()), writeError));
    case Failure::None:
        break;
    }
    if (reply->error() != QNetworkReply::NoError)
        throw errorOf(reply.get());
    // A server that promised more bytes than it sent closed the connection early.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && received < length.toLongLong() && !reply->rawHeader("Content-Encoding").size())
        throw HttpError(HttpError::Kind::ClosedGracefully, QStringLiteral("Connection Closed Gracefully."));
}

} // namespace online
