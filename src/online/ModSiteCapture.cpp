#include "online/ModSiteCapture.h"

#include "catalogue/GameFolders.h"
#include "core/CheckedWrite.h"
#include "core/KestrelError.h"
#include "core/Prompter.h"
#include "install/ArchiveExtract.h"
#include "install/PathOps.h"
#include "online/HttpClient.h"
#include "online/OnlineHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

namespace online {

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

namespace {

// What a download that is neither package nor archive holds, for the error
// message: sites answer with an HTML page (login, error, rate limit) where
// the file was expected.
QString describeDownload(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("a file that cannot be read");
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("an empty file");
    const QByteArray head = file.read(8192);
    const QByteArray lower = head.toLower();
    const QByteArray start = lower.trimmed();
    if (!start.startsWith("<!doctype html") && !start.startsWith("<html") && !lower.contains("<html"))
        return QStringLiteral("%1 bytes of an unknown kind").arg(size);
    const qsizetype open = lower.indexOf("<title>");
    const qsizetype close = open < 0 ? -1 : lower.indexOf("</title>", open);
    const QString pageTitle =
        close < 0 ? QString() : QString::fromUtf8(head.mid(open + 7, close - open - 7)).simplified().left(100);
    return pageTitle.isEmpty() ? QStringLiteral("a web page (HTML)")
                               : QStringLiteral("a web page (HTML) titled \"%1\"").arg(pageTitle);
}

} // namespace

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

ModSiteCapture::ModSiteCapture(const catalogue::GameFolders &folders, HttpClient &http, core::Prompter &prompter,
                               OnlineHost &host, ModSiteDocument &document, ModSiteInfo site)
    : m_folders(folders), m_http(http), m_prompter(prompter), m_host(host), m_document(document),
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
                       core::Prompter::Ok | core::Prompter::Cancel,
                       core::Prompter::Icon::Question) == core::Prompter::Ok)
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
    return m_folders.stagingRoot() + core::safeFileName(FCaptureTitle) + QLatin1Char('/');
}

QString ModSiteCapture::packageFileName() const
{
    return QStringLiteral("[") + m_site.displayName + QStringLiteral("] ") + core::safeFileName(FCaptureTitle) +
           QStringLiteral(" - ") + (FCaptureId.isEmpty() ? QString() : core::safeFileName(FCaptureId, 40)) +
           QStringLiteral(".vpk");
}

void ModSiteCapture::DownloadFromModSite()
{
    if (m_folders.FInfoPath.isEmpty())
        throw core::KestrelError(QStringLiteral("No game folder is set."));
    // A nested capture during the transfer may replace the capture state;
    // this download keeps its own addresses and names.
    const QString packageUrl = FCaptureUrl;
    const QString imageUrl = FCaptureImageUrl;
    const QString title = FCaptureTitle;
    const QString root = m_folders.stagingRoot();
    const QString folder = stagingFolder();
    const QString package = folder + packageFileName();
    const QString image = folder + imageFileName();
    if (!QDir::cleanPath(package).startsWith(QDir::cleanPath(root) + QLatin1Char('/')))
        throw core::KestrelError(QStringLiteral("Unusable mod title: ") + title);

    // The transfer lands in a hidden folder of its own, because only its
    // first bytes tell what it is. That folder goes when the download is
    // done, and the staging root too when this download made it and nothing
    // was staged in it.
    const bool rootExisted = QFileInfo(root).isDir();
    QDir().mkpath(root);
    auto download = std::make_unique<QTemporaryDir>(root + QStringLiteral(".download-XXXXXX"));
    const auto tidy = qScopeGuard([&] {
        download.reset();
        if (!rootExisted)
            QDir().rmdir(root);
    });
    if (!download->isValid())
        throw core::KestrelError(QStringLiteral("Cannot create a folder in \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(root), download->errorString()));
    const QString received = download->path() + QStringLiteral("/package");

    install::ArchiveKind kind = install::ArchiveKind::Unknown;
    try {
        fetchToFile(QUrl(packageUrl), received);
        kind = install::detectArchiveKind(received);
        if (kind == install::ArchiveKind::Vpk) {
            // Package and preview are placed together, after both arrived:
            // a failed transfer leaves an earlier download of the mod as it was.
            const QString receivedImage = download->path() + QStringLiteral("/image");
            fetchToFile(QUrl(imageUrl), receivedImage);
            QDir().mkdir(folder);
            if (!core::moveReplacingFile(received, package) || !core::moveReplacingFile(receivedImage, image))
                throw core::KestrelError(
                    QStringLiteral("Cannot move the download to \"%1\".").arg(QDir::toNativeSeparators(folder)));
        }
    } catch (...) {
        // The install manager still shows what earlier downloads of the mod staged.
        if (QFileInfo(folder).isDir())
            m_host.openInstallManager(folder);
        throw;
    }

    if (kind == install::ArchiveKind::Vpk) {
        m_host.openInstallManager(folder);
        return;
    }
    if (kind == install::ArchiveKind::Unknown)
        throw core::KestrelError(
            QStringLiteral("The download of \"%1\" was not installed: the site sent %2 instead of a VPK "
                           "package or a ZIP, 7z, RAR or tar archive.")
                .arg(title, describeDownload(received)));
    // An archive is unpacked into a staging folder named after the mod; the
    // archive itself stays in the download folder and is removed with it.
    // Its candidates are named by the archive's own content, so the preview
    // image (named after a package) has nothing to go with and is not fetched.
    const QString archive =
        download->path() + QLatin1Char('/') + core::safeFileName(title) + install::archiveKindExtension(kind);
    if (const core::Status renamed = core::moveNoReplace(received, archive); !renamed)
        throw core::KestrelError(QStringLiteral("Cannot rename the download: %1").arg(renamed.why()));
    m_host.stageDownloadedArchive(archive);
}

void ModSiteCapture::fetchToFile(const QUrl &url, const QString &path)
{
    QSaveFile file(path);
    // Unbuffered: each write meets the disk's answer, and the sync is checked,
    // so a download cut short by a full disk is never staged as a whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw core::KestrelError(QStringLiteral("Cannot create \"%1\": %2").arg(path, file.errorString()));
    m_http.getToFile(url, file, m_downloadLimits);
    if (const core::Status synced = core::syncToDisk(file); !synced) {
        file.cancelWriting();
        throw core::KestrelError(QStringLiteral("Cannot write \"%1\": %2").arg(path, synced.why()));
    }
    if (!file.commit())
        throw core::KestrelError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}

bool modSiteGoesHome(bool &siteOpened, bool pageWasActive)
{
    const bool goHome = !siteOpened || pageWasActive;
    siteOpened = true;
    return goHome;
}

} // namespace online
