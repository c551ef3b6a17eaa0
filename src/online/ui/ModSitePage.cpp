#include "online/ui/ModSitePage.h"

#include "core/HandlerGuard.h"
#include "online/HttpClient.h"
#include "online/ui/WebEngineSetup.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkCookie>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <climits>

namespace online {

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

// A flat tool button with a standard icon, added to the bar's row.
// The desktop's own icon of that name (freedesktop names, as a browser on
// that desktop shows them), the style's where the desktop has none.
QIcon browserIcon(const QWidget *widget, const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), widget->style()->standardIcon(fallback));
}

QToolButton *addToolButton(QWidget *bar, const char *objectName, const QString &toolTip, const QIcon &icon)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setIcon(icon);
    button->setAutoRaise(true);
    bar->layout()->addWidget(button);
    return button;
}

// A main-frame load that could not reach the site: the connection, the name
// lookup or the transfer failed. A user's Stop and a navigation abandoned for
// a download come as stopped, not failed; the site's own error answers (404
// and the like) are pages it sent.
bool siteUnreachable(const QWebEngineLoadingInfo &info)
{
    return info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
           info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain;
}

} // namespace

ModSitePage::ModSitePage(const catalogue::GameFolders &folders, HttpClient &http, core::Prompter &prompter,
                         OnlineHost &host, QWidget *parent, ModSiteInfo site)
    : QWidget(parent), m_prompter(prompter), m_capture(folders, http, prompter, host, *this, std::move(site))
{
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ModsProgressBar"));
    m_progress->setAccessibleName(QStringLiteral("Download progress"));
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
    layout->addWidget(makeToolbar());
    layout->addWidget(m_loadingBar);
    m_stack = new QStackedWidget(this);
    // Holds the browser's place until the browser is made.
    auto *placeholder = new QWidget(m_stack);
    placeholder->setObjectName(QStringLiteral("SiteBrowserPlaceholder"));
    m_stack->addWidget(placeholder);
    m_stack->addWidget(makeErrorPanel());
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_progress);
    updateControls();
}

// The browser's profile is what starts Qt WebEngine (Chromium's browser side
// and its helper processes, well over 100 MB together), so it is made here
// and not before.
void ModSitePage::createBrowser()
{
    if (m_view)
        return;
    prepareWebEngineContext();
    m_profile = new QWebEngineProfile(QStringLiteral("Kestrel"), this);
    m_view = new QWebEngineView(m_stack);
    m_view->setObjectName(QStringLiteral("SiteBrowser"));
    m_view->setAccessibleName(QStringLiteral("Mod site"));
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
    connect(page, &QWebEnginePage::loadingChanged, this, &ModSitePage::loadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &ModSitePage::updateControls);
    connect(page, &QWebEnginePage::loadProgress, m_loadingBar, &QProgressBar::setValue);
    for (QWebEnginePage::WebAction history : {QWebEnginePage::Back, QWebEnginePage::Forward})
        connect(page->action(history), &QAction::changed, this, &ModSitePage::updateControls);
    connect(m_profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this, &ModSitePage::cookieAdded);
    connect(m_profile->cookieStore(), &QWebEngineCookieStore::cookieRemoved, this, &ModSitePage::cookieRemoved);
    m_profile->cookieStore()->loadAllCookies();

    QWidget *placeholder = m_stack->widget(0);
    m_stack->insertWidget(0, m_view);
    m_stack->setCurrentWidget(m_view);
    delete placeholder;
    updateControls();
    if (m_homePending)
        navigateHome();
}

QWebEngineView *ModSitePage::browser()
{
    createBrowser();
    return m_view;
}

void ModSitePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    createBrowser();
    // Shown for the first time without a press on its tab (Ctrl+Tab): the
    // page opens on the site's home, as a tab press would have it.
    if (m_view->url().isEmpty())
        navigateHome();
}

QWidget *ModSitePage::makeToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("SiteToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_backBut = addToolButton(bar, "SiteBackBut", QStringLiteral("Back"),
                              browserIcon(bar, "go-previous", QStyle::SP_ArrowBack));
    connect(m_backBut, &QToolButton::clicked, this, [this] {
        if (m_view)
            m_view->back();
    });
    m_forwardBut = addToolButton(bar, "SiteForwardBut", QStringLiteral("Forward"),
                                 browserIcon(bar, "go-next", QStyle::SP_ArrowForward));
    connect(m_forwardBut, &QToolButton::clicked, this, [this] {
        if (m_view)
            m_view->forward();
    });
    QToolButton *home =
        addToolButton(bar, "SiteHomeBut", QStringLiteral("Home"), browserIcon(bar, "go-home", QStyle::SP_DirHomeIcon));
    connect(home, &QToolButton::clicked, this, &ModSitePage::navigateHome);
    m_reloadBut = addToolButton(bar, "SiteReloadBut", QStringLiteral("Reload"),
                                browserIcon(bar, "view-refresh", QStyle::SP_BrowserReload));
    connect(m_reloadBut, &QToolButton::clicked, this, &ModSitePage::reloadOrStop);
    row->addStretch(1);

    // Thin and without text: only a sign that a page is on its way.
    m_loadingBar = new QProgressBar(this);
    m_loadingBar->setObjectName(QStringLiteral("SiteLoadingBar"));
    m_loadingBar->setAccessibleName(QStringLiteral("Page loading"));
    m_loadingBar->setRange(0, 100);
    m_loadingBar->setTextVisible(false);
    m_loadingBar->setFixedHeight(4);
    m_loadingBar->hide();
    return bar;
}

QWidget *ModSitePage::makeErrorPanel()
{
    m_errorPanel = new QWidget(this);
    m_errorPanel->setObjectName(QStringLiteral("SiteErrorPanel"));
    auto *column = new QVBoxLayout(m_errorPanel);
    column->addStretch(1);
    m_errorLabel = new QLabel(m_errorPanel);
    m_errorLabel->setObjectName(QStringLiteral("SiteErrorLabel"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_errorLabel);
    auto *retry = new QPushButton(QStringLiteral("Retry"), m_errorPanel);
    retry->setObjectName(QStringLiteral("SiteRetryBut"));
    retry->setAccessibleName(QStringLiteral("Retry"));
    retry->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(retry, &QPushButton::clicked, this, [this] { browser()->setUrl(m_failedUrl); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return m_errorPanel;
}

void ModSitePage::loadingChanged(const QWebEngineLoadingInfo &info)
{
    m_loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    m_loadingBar->setVisible(m_loading);
    if (m_loading)
        m_loadingBar->setValue(0);
    if (siteUnreachable(info)) {
        m_failedUrl = info.url();
        QString text = QStringLiteral("The mod site could not be reached.\n\n") + info.url().toDisplayString();
        if (!info.errorString().isEmpty())
            text += QStringLiteral("\n") + info.errorString();
        m_errorLabel->setText(text);
        m_stack->setCurrentWidget(m_errorPanel);
    } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage()) {
        m_stack->setCurrentWidget(m_view);
    }
    updateControls();
}

void ModSitePage::updateControls()
{
    m_backBut->setEnabled(m_view && m_view->history()->canGoBack());
    m_forwardBut->setEnabled(m_view && m_view->history()->canGoForward());
    m_reloadBut->setIcon(m_loading ? browserIcon(this, "process-stop", QStyle::SP_BrowserStop)
                                   : browserIcon(this, "view-refresh", QStyle::SP_BrowserReload));
    m_reloadBut->setToolTip(m_loading ? QStringLiteral("Stop") : QStringLiteral("Reload"));
    m_reloadBut->setAccessibleName(m_reloadBut->toolTip());
}

void ModSitePage::reloadOrStop()
{
    if (!m_view)
        navigateHome();
    else if (m_loading)
        m_view->stop();
    else if (m_stack->currentWidget() == m_errorPanel)
        m_view->setUrl(m_failedUrl); // the browser's address may be its error page's
    else
        m_view->reload();
}

ModSitePage::~ModSitePage()
{
    // The page must go before its profile, and tells this page nothing while it goes.
    if (!m_view)
        return;
    m_view->page()->disconnect(this);
    delete m_view;
    m_view = nullptr;
}

void ModSitePage::navigateHome()
{
    // Without a browser yet the wish is kept: the browser goes home as soon
    // as it is made (when the page is shown).
    m_homePending = !m_view;
    if (m_view)
        m_view->setUrl(QUrl(m_capture.site().homeUrl));
}

void ModSitePage::WebBrowserBeforeNavigate2(const QString &address)
{
    core::runGuarded(m_prompter, [&] { m_capture.WebBrowserBeforeNavigate2(address); });
}

void ModSitePage::WebBrowserFileDownload(QWebEngineDownloadRequest *download)
{
    download->cancel();
}

void ModSitePage::WebBrowserDownloadComplete()
{
    m_view->setZoomFactor(0.82);
}

// Before the browser is made there is no document: no title, no address and
// so no cookie either.
QString ModSitePage::documentTitle()
{
    return m_view ? m_view->page()->title() : QString();
}

QUrl ModSitePage::documentLocation()
{
    return m_view ? m_view->page()->url() : QUrl();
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
        const bool domainMatches =
            domain.isEmpty() || host == domain ||
            (domain.startsWith(QLatin1Char('.')) && (host.endsWith(domain) || host == domain.mid(1)));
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

} // namespace online
