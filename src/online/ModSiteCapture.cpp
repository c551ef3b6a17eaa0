#include "online/ModSiteCapture.h"

#include "catalogue/AppState.h"
#include "core/KestrelError.h"
#include "core/Prompter.h"
#include "online/HttpClient.h"
#include "online/OnlineHost.h"

#include <QDir>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QSaveFile>

ModSiteInfo defaultModSite()
{
    return {QStringLiteral("GameBanana"), QStringLiteral("gamebanana.com"),
            QStringLiteral("https://gamebanana.com/games/297")};
}

std::optional<ModDownloadAddress> matchModDownloadUrl(const QString &address)
{
    const qsizetype length = address.size();
    static const QString word = QStringLiteral("download");
    // i is the 0-based position; the word must leave at least two characters after it.
    for (qsizetype i = 0; i + 1 < length - 8; ++i) {
        if (QStringView(address).mid(i, 8) != word)
            continue;
        ModDownloadAddress a;
        a.imageUrl = address.left(i) + QStringLiteral("images/0/");
        const qsizetype idStart = i + 9;
        const qsizetype idLength = length - 2 - idStart;
        if (idLength > 0)
            a.id = address.mid(idStart, idLength);
        return a;
    }
    return std::nullopt;
}

QString modTitleFromPageTitle(const QString &pageTitle, const QString &host)
{
    QString title;
    const qsizetype lt = pageTitle.size();
    const qsizetype lh = host.size();
    for (qsizetype i = 0; i + 1 < lt - lh; ++i) {
        if (QStringView(pageTitle).mid(i + 3, lh) == host && i + 3 + lh <= lt)
            break;
        title += pageTitle.at(i);
    }
    return title;
}

QStringList splitCookieText(const QString &cookieText)
{
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < cookieText.size(); ++i) {
        if (cookieText.at(i) == QLatin1Char(';')) {
            pieces << piece;
            piece.clear();
            ++i; // the space of "; "
            continue;
        }
        piece += cookieText.at(i);
    }
    pieces << piece;
    return pieces;
}

ModSiteCapture::ModSiteCapture(AppState &state, HttpClient &http, Prompter &prompter, OnlineHost &host,
                               ModSiteDocument &document, ModSiteInfo site)
    : m_state(state), m_http(http), m_prompter(prompter), m_host(host), m_document(document),
      m_site(std::move(site))
{
}

bool ModSiteCapture::WebBrowserBeforeNavigate2(const QString &address)
{
    if (!IsModDownloadUrl(address))
        return false;
    FCaptureUrl = address;
    ReadModSitePage();
    if (m_prompter.ask(m_site.displayName + QStringLiteral(" download"),
                       QStringLiteral("Do you want to download ") + FCaptureTitle + QStringLiteral("?"),
                       Prompter::Ok | Prompter::Cancel, Prompter::Icon::Question)
        == Prompter::Ok)
        DownloadFromModSite();
    return true;
}

bool ModSiteCapture::IsModDownloadUrl(const QString &address)
{
    FCaptureId.clear();
    const auto match = matchModDownloadUrl(address);
    if (!match)
        return false;
    FCaptureImageUrl = match->imageUrl;
    FCaptureId = match->id;
    m_prompter.notice(FCaptureId);
    return true;
}

void ModSiteCapture::ReadModSitePage()
{
    const QString cookieText = m_document.documentCookie();
    FCaptureTitle = modTitleFromPageTitle(m_document.documentTitle(), m_site.host);

    const QUrl location = m_document.documentLocation();
    QList<QNetworkCookie> cookies;
    for (const QString &piece : splitCookieText(cookieText))
        cookies += QNetworkCookie::parseCookies(piece.toUtf8());
    if (!cookies.isEmpty())
        m_http.cookieJar()->setCookiesFromUrl(cookies, location);
}

QString ModSiteCapture::stagingFolder() const
{
    return m_state.stagingRoot() + safeFileName(FCaptureTitle) + QLatin1Char('/');
}

QString ModSiteCapture::packageFileName() const
{
    return QStringLiteral("[") + m_site.displayName + QStringLiteral("] ") + safeFileName(FCaptureTitle)
           + QStringLiteral(" - ") + (FCaptureId.isEmpty() ? QString() : safeFileName(FCaptureId, 40))
           + QStringLiteral(".vpk");
}

void ModSiteCapture::DownloadFromModSite()
{
    if (m_state.FInfoPath.isEmpty())
        throw KestrelError(QStringLiteral("No game folder is set."));
    // A nested capture during the transfer may replace the capture state;
    // this download keeps its own addresses and names.
    const QString packageUrl = FCaptureUrl;
    const QString imageUrl = FCaptureImageUrl;
    const QString root = m_state.stagingRoot();
    const QString folder = stagingFolder();
    const QString package = folder + packageFileName();
    const QString image = folder + imageFileName();
    if (!QDir::cleanPath(package).startsWith(QDir::cleanPath(root) + QLatin1Char('/')))
        throw KestrelError(QStringLiteral("Unusable mod title: ") + FCaptureTitle);

    QDir().mkdir(root);
    QDir().mkdir(folder);
    try {
        QSaveFile packageFile(package);
        QSaveFile imageFile(image);
        if (!packageFile.open(QIODevice::WriteOnly))
            throw KestrelError(QStringLiteral("Cannot create \"%1\": %2").arg(package, packageFile.errorString()));
        if (!imageFile.open(QIODevice::WriteOnly))
            throw KestrelError(QStringLiteral("Cannot create \"%1\": %2").arg(image, imageFile.errorString()));
        m_http.getToFile(QUrl(packageUrl), packageFile);
        m_http.getToFile(QUrl(imageUrl), imageFile);
        if (!packageFile.commit())
            throw KestrelError(QStringLiteral("Cannot write \"%1\": %2").arg(package, packageFile.errorString()));
        if (!imageFile.commit())
            throw KestrelError(QStringLiteral("Cannot write \"%1\": %2").arg(image, imageFile.errorString()));
    } catch (...) {
        m_host.openInstallManager(folder);
        throw;
    }
    m_host.openInstallManager(folder);
}

bool modSiteTabGoesHome(AppState &state, bool pageWasActive)
{
    const bool goHome = !state.FModSiteOpened || pageWasActive;
    state.FModSiteOpened = true;
    return goHome;
}
