#pragma once

#include "core/KestrelError.h"

#include "core/Job.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QSaveFile;

namespace online {

// A failed request of the shared HTTP client. The kind tells the update check
// which label text to show and the start-up probe which failures to ignore.
class HttpError : public core::KestrelError {
public:
    enum class Kind {
        ClosedGracefully, // the server closed the connection before the answer was complete
        Socket,           // no connection: refused, host not found, time-out, TLS failure
        Protocol,         // the server answered with an error status (404 ...)
        Other,            // anything else the client reports
    };
    HttpError(Kind kind, const QString &message, int status = 0)
        : core::KestrelError(message), m_kind(kind), m_status(status)
    {
    }
    Kind kind() const { return m_kind; }
    int status() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};

// The time limits of one request, in milliseconds (0: none). The connect
// limit runs until the request has been sent; the read limit is the longest
// silence allowed while waiting for the answer.
struct RequestLimits {
    int connectMs = 0;
    int readMs = 0;
};

// The cookies of the client, copied into each request's own jar and back.
class SharedCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> all() const { return allCookies(); }
    void replaceAll(const QList<QNetworkCookie> &cookies) { setAllCookies(cookies); }
};

// The one HTTP client of the main window, shared by the update check, the
// self-update and the mod-site downloads. Requests read as synchronous calls:
// each runs as a job (a thread of its own with its own network manager, the
// window showing progress and Cancel), and a Cancel throws core::JobCancelled.
// Every request carries the same user agent and Accept header, follows
// redirects (never from https down to http) and shares one cookie jar; its
// time limits are its own, so no request inherits another's.
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char *UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    static constexpr const char *AcceptHeader = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

    explicit HttpClient(QObject *parent = nullptr);

    // GET into memory. A body larger than maxBytes (when > 0) fails the request.
    // Throws HttpError on any failure.
    QByteArray get(const QUrl &url, const RequestLimits &limits, qint64 maxBytes = 0);

    // GET straight into an open QSaveFile (not committed here), so large
    // packages need no memory and a failed transfer leaves no partial file.
    // Every write is checked: one that fails (a full disk) ends the request
    // with KestrelError naming the file and the system's reason.
    void getToFile(const QUrl &url, QSaveFile &file, const RequestLimits &limits);

    QNetworkCookieJar *cookieJar() const;
    // Where requests run; without one, each blocks the caller on a thread of its own.
    void setJobRunner(core::JobRunner *jobs) { m_jobs = jobs; }

signals:
    // Progress of every transfer: expected byte count (0 when unknown), bytes
    // so far, end.
    void workBegin(qint64 expected);
    void work(qint64 count);
    void workEnd();

private:
    void run(const QUrl &url, const RequestLimits &limits, qint64 maxBytes, QByteArray *memory, QSaveFile *file);
    core::JobRunner &jobs() const;

    SharedCookieJar *m_jar;
    core::JobRunner *m_jobs = nullptr;
};

} // namespace online
