#include "online/ui/ModSitePage.h"

#include "catalogue/AppState.h"
#include "core/HandlerGuard.h"
#include "online/HttpClient.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <climits>

namespace {

// Cancels every navigation to a mod download address and reports it; the
// capture itself runs after the browser has left this call.
class CapturePage : public QWebEnginePage {
public:
    CapturePage(QWebEngineProfile *profile, std::function<void(const QString &)> onCapture, QObject *parent)
        : QWebEnginePage(profile, parent), m_onCapture(std::move(onCapture))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        const QString address = url.toString(QUrl::FullyEncoded);
        if (!matchModDownloadUrl(address))
            return true;
        m_onCapture(address);
        return false;
    }

private:
    std::function<void(const QString &)> m_onCapture;
};

int clampToInt(qint64 v)
{
    return int(qBound<qint64>(qint64(0), v, qint64(INT_MAX)));
}

} // namespace

ModSitePage::ModSitePage(AppState &state, HttpClient &http, Prompter &prompter, OnlineHost &host,
                         QWidget *parent, ModSiteInfo site)
    : QWidget(parent), m_state(state), m_prompter(prompter),
      m_capture(state, http, prompter, host, *this, std::move(site))
{
    m_profile = new QWebEngineProfile(QStringLiteral("Kestrel"), this);
    m_view = new QWebEngineView(this);
    auto *page = new CapturePage(
        m_profile,
        [this](const QString &address) {
            emit downloadCaptured(address);
            QMetaObject::invokeMethod(
                this, [this, address] { WebBrowserBeforeNavigate2(address); }, Qt::QueuedConnection);
        },
        m_view);
    m_view->setPage(page);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &ModSitePage::WebBrowserFileDownload);
    connect(page, &QWebEnginePage::loadFinished, this, &ModSitePage::WebBrowserDownloadComplete);
    connect(m_profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this, &ModSitePage::cookieAdded);
    connect(m_profile->cookieStore(), &QWebEngineCookieStore::cookieRemoved, this, &ModSitePage::cookieRemoved);
    m_profile->cookieStore()->loadAllCookies();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ModsProgressBar"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(12);
    m_progress->hide();
    connect(&http, &HttpClient::workBegin, m_progress, [this](qint64 expected) {
        m_progress->setMaximum(clampToInt(expected));
        m_progress->setValue(0);
        m_progress->show();
    });
    connect(&http, &HttpClient::work, m_progress, [this](qint64 count) { m_progress->setValue(clampToInt(count)); });
    connect(&http, &HttpClient::workEnd, m_progress, &QProgressBar::hide);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_progress);
}

ModSitePage::~ModSitePage()
{
    // The page must go before its profile.
    delete m_view;
    m_view = nullptr;
}

void ModSitePage::navigateHome()
{
    m_view->setUrl(QUrl(m_capture.site().homeUrl));
}

void ModSitePage::tabPressed(bool pageWasActive)
{
    if (modSiteTabGoesHome(m_state, pageWasActive))
        navigateHome();
}

void ModSitePage::WebBrowserBeforeNavigate2(const QString &address)
{
    runGuarded(m_prompter, [&] { m_capture.WebBrowserBeforeNavigate2(address); });
}

void ModSitePage::WebBrowserFileDownload(QWebEngineDownloadRequest *download)
{
    download->cancel();
}

void ModSitePage::WebBrowserDownloadComplete()
{
    m_view->setZoomFactor(0.82);
}

QString ModSitePage::documentTitle()
{
    return m_view->page()->title();
}

QUrl ModSitePage::documentLocation()
{
    return m_view->page()->url();
}

QString ModSitePage::documentCookie()
{
    // The cookie text a script on the page would read: the browser's cookies
    // for the current address that are not hidden from scripts.
    const QUrl location = documentLocation();
    const QString host = location.host();
    const QString path = location.path().isEmpty() ? QStringLiteral("/") : location.path();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList pairs;
    for (const QNetworkCookie &c : std::as_const(m_cookies)) {
        if (c.isHttpOnly() || (c.isSecure() && location.scheme() != QLatin1String("https")))
            continue;
        if (!c.isSessionCookie() && c.expirationDate().toUTC() <= now)
            continue;
        const QString domain = c.domain();
        const bool domainMatches = domain.isEmpty() || host == domain
                                   || (domain.startsWith(QLatin1Char('.'))
                                       && (host.endsWith(domain) || host == domain.mid(1)));
        const QString cookiePath = c.path().isEmpty() ? QStringLiteral("/") : c.path();
        if (domainMatches && path.startsWith(cookiePath))
            pairs << QString::fromUtf8(c.name() + '=' + c.value());
    }
    return pairs.join(QStringLiteral("; "));
}

void ModSitePage::cookieAdded(const QNetworkCookie &cookie)
{
    cookieRemoved(cookie);
    m_cookies << cookie;
}

void ModSitePage::cookieRemoved(const QNetworkCookie &cookie)
{
    m_cookies.removeIf([&](const QNetworkCookie &c) { return c.hasSameIdentifier(cookie); });
}
