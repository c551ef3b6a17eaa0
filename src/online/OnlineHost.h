#pragma once

#include <QString>

namespace online {

// What the online services need from the main window. The window implements
// it; tests record the calls.
class OnlineHost {
public:
    virtual ~OnlineHost() = default;

    // The running program's version text (four numbers joined by ".").
    virtual QString versionText() const = 0;
    // The new program is in place: SaveSettings with "Updated=1", so that its
    // first start shows the changelog.
    virtual void saveSettingsAsUpdated() = 0;
    // Makes the settings page the active page.
    virtual void showSettingsPage() = 0;
    // The normal close path of the main window.
    virtual void closeWindow() = 0;
    // EnableInstallManager, then ScanStagingFolder(stagingFolder), which lists
    // the staged files on the install page and brings that page forward.
    virtual void openInstallManager(const QString &stagingFolder) = 0;
    // Unpacks a downloaded archive (ZIP, 7z, RAR, tar) into a staging folder
    // of its own and opens the install manager on it, without asking whether
    // to install it; throws when the archive is refused or cannot be read.
    virtual void stageDownloadedArchive(const QString &archive) = 0;
    // Opens a web address in the user's default browser.
    virtual void openWebAddress(const QString &address) = 0;
};

} // namespace online
