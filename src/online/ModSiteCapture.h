#pragma once

#include "core/FileNames.h"
#include "online/HttpClient.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace catalogue {
struct GameFolders;
}
namespace core {
class Prompter;
}

namespace online {

class OnlineHost;

// The mod site shown on the mod-site page.
struct ModSiteInfo {
    QString displayName; // the page's tab caption and the prefix of staged file names
    QString host;
    QString homeUrl;
};

// GameBanana, the public mod-hosting site with Team Fortress 2's largest mod section.
ModSiteInfo defaultModSite();

// A download address as the capture reads it: the image address is the text
// before "download" followed by "images/0/"; the id lies between the character
// right after "download" and the address's last two characters.
struct ModDownloadAddress {
    QString imageUrl;
    QString id;
};

// The first case-sensitive "download" followed by at least two more
// characters decides; the host plays no part. No side effects.
std::optional<ModDownloadAddress> matchModDownloadUrl(const QString &address);

// The mod title from a page title: the text before the three characters that
// precede the first occurrence of the host name; without the host name, the
// title without its last length(host) + 1 characters.
QString modTitleFromPageTitle(const QString &pageTitle, const QString &host);

// "a=1; b=2" -> "a=1", "b=2": ";" ends a piece and the character after it is skipped.
QStringList splitCookieText(const QString &cookieText);

// Whether asking for the mod-site page sends its browser home: the first time
// in the run, and when the page is already shown (asking only to switch to
// the page keeps what it showed).
// siteOpened, false before the first press, is set by it.
bool modSiteGoesHome(bool &siteOpened, bool pageWasActive);

// What the capture reads from the browser's current document.
class ModSiteDocument {
public:
    virtual ~ModSiteDocument() = default;
    virtual QString documentTitle() = 0;
    // The script-visible cookie text ("name=value; name=value").
    virtual QString documentCookie() = 0;
    virtual QUrl documentLocation() = 0;
};

// The capture of mod downloads on the mod site.
class ModSiteCapture {
public:
    ModSiteCapture(const catalogue::GameFolders &folders, HttpClient &http, core::Prompter &prompter, OnlineHost &host,
                   ModSiteDocument &document, ModSiteInfo site = defaultModSite());

    const ModSiteInfo &site() const { return m_site; }

    // Everything after the browser's navigation has been cancelled for a
    // download address: the id shown, the page read, the question, the
    // download. Returns false (and does nothing) for any other address.
    bool WebBrowserBeforeNavigate2(const QString &address);

    // Sets FCaptureImageUrl and FCaptureId and shows the id when the address
    // is a download address.
    bool IsModDownloadUrl(const QString &address);
    // FCaptureTitle from the page title; the page's cookies into the client's jar.
    void ReadModSitePage();
    // Downloads the mod and stages it by what its first bytes say it is: a
    // VPK package goes with its preview image into stagingFolder() and the
    // install manager opens on that folder; a ZIP, 7z, RAR or tar archive is
    // unpacked into a staging folder of its own (the archive file is not
    // kept); anything else (an error page) is refused with a message and
    // leaves nothing staged. When a transfer fails, the install manager still
    // opens on stagingFolder() if earlier downloads of the mod are there.
    void DownloadFromModSite();

    // Staging folder and file names of the current capture.
    QString stagingFolder() const;
    // The name a VPK download is staged under.
    QString packageFileName() const;
    QString imageFileName() const { return packageFileName() + QStringLiteral(".png"); }

    QString FCaptureUrl;
    QString FCaptureImageUrl;
    QString FCaptureId;
    QString FCaptureTitle;

private:
    // GET into path, written whole or not at all.
    void fetchToFile(const QUrl &url, const QString &path);

    const catalogue::GameFolders &m_folders;
    HttpClient &m_http;
    core::Prompter &m_prompter;
    OnlineHost &m_host;
    ModSiteDocument &m_document;
    ModSiteInfo m_site;
    // Each download's own limits: a silent site is given up after a while,
    // however long a transfer that keeps going takes.
    RequestLimits m_downloadLimits{30000, 100000};
};

} // namespace online
