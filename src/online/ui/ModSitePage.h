#pragma once

#include "online/ModSiteCapture.h"

#include <QList>
#include <QNetworkCookie>
#include <QWidget>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;
namespace catalogue {
struct GameFolders;
}
namespace core {
class Prompter;
}

namespace online {

class HttpClient;
class OnlineHost;

// The mod-site page: an embedded browser on the mod site whose download
// links are captured and fetched by Kestrel itself; the browser never saves
// a file. The browser (its profile, view and Chromium's helper processes) is
// made when the page is first shown, or earlier when browser() is asked for:
// a Kestrel whose mod-site tab stays closed starts no Chromium at all. A toolbar above the browser has Back, Forward,
// Home and Reload (Stop while a page loads) and a thin bar showing the load. When the site cannot be reached, a short
// message with a Retry button covers the browser's own error page until a page loads again. ModsProgressBar across the
// bottom follows the HTTP client.
class ModSitePage : public QWidget, public ModSiteDocument {
    Q_OBJECT
public:
    ModSitePage(const catalogue::GameFolders &folders, HttpClient &http, core::Prompter &prompter, OnlineHost &host,
                QWidget *parent = nullptr, ModSiteInfo site = defaultModSite());
    ~ModSitePage() override;

    // The tab caption.
    QString displayName() const { return m_capture.site().displayName; }
    // Sends the browser to the mod site's home address (the window's tab
    // press, by modSiteGoesHome). Before the browser exists the page goes
    // home when it is first shown.
    void navigateHome();

    ModSiteCapture &capture() { return m_capture; }
    // The browser view, made on the first call if the page was not shown yet.
    QWebEngineView *browser();
    QProgressBar *progressBar() const { return m_progress; }

    // ModSiteDocument: the browser's current document. The cookie text is
    // built from the browser's cookie store (cookies hidden from scripts left
    // out), so it is at hand at once, also in the middle of a navigation.
    QString documentTitle() override;
    QString documentCookie() override;
    QUrl documentLocation() override;

signals:
    // A download address was intercepted (the navigation was cancelled).
    void downloadCaptured(const QString &address);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createBrowser();
    void WebBrowserBeforeNavigate2(const QString &address);
    void WebBrowserFileDownload(QWebEngineDownloadRequest *download);
    void WebBrowserDownloadComplete();
    void cookieAdded(const QNetworkCookie &cookie);
    void cookieRemoved(const QNetworkCookie &cookie);
    QWidget *makeToolbar();
    QWidget *makeErrorPanel();
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void updateControls();
    void reloadOrStop();

    core::Prompter &m_prompter;
    ModSiteCapture m_capture;
    QWebEngineProfile *m_profile = nullptr; // with m_view, made by createBrowser()
    QWebEngineView *m_view = nullptr;
    QProgressBar *m_progress;
    QToolButton *m_backBut = nullptr;
    QToolButton *m_forwardBut = nullptr;
    QToolButton *m_reloadBut = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_errorPanel = nullptr;
    QLabel *m_errorLabel = nullptr;
    QUrl m_failedUrl; // the address of the last load that could not reach the site
    bool m_loading = false;
    bool m_homePending = false;      // navigateHome() came before the browser was made
    QList<QNetworkCookie> m_cookies; // the browser's cookies, as its cookie store reports them
};

} // namespace online
