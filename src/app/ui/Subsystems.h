#pragma once

#include "app/ui/WindowCommands.h"
#include "install/InstallHost.h"
#include "online/OnlineHost.h"
#include "tools/ToolsHost.h"

#include <memory>

class QProgressDialog;
namespace online {
class HttpClient;
}
namespace install {
class InstallManagerPage;
}
namespace install {
class Installer;
}
namespace tools {
class ModEditorPage;
}
namespace online {
class ModSitePage;
}
namespace tools {
class ModTools;
}
namespace online {
class UpdatePanel;
}
namespace online {
class Updater;
}

namespace app {

class MainWindow;

// Installation, the mod tools and the online services, connected to the main
// window: this object is the host each of them talks to, and it carries out
// the window's commands (buttons, menus, drops, pages) on them.
class Subsystems : public WindowCommands,
                   public install::InstallHost,
                   public tools::ToolsHost,
                   public online::OnlineHost {
public:
    explicit Subsystems(MainWindow &window);
    ~Subsystems() override;

    install::Installer &installer() { return *m_installer; }
    tools::ModTools &tools() { return *m_tools; }
    online::Updater &updater() { return *m_updater; }
    install::InstallManagerPage *installPage() const { return m_installPage; }
    tools::ModEditorPage *editorPage() const { return m_editorPage; }
    online::ModSitePage *modSitePage() const { return m_sitePage; }

    // InstallHost
    void scanModFolders(bool doScan) override;
    bool autoRefresh() const override;
    void showInstallManager() override;
    void showModList() override;
    void openWebAddress(const QString &address) override;
    bool cobaltIcons() const override;
    bool batchProgress(int done, int total, const QString &next) override;
    void endBatch() override;

    // WindowCommands
    void installFile(const QString &path) override;
    void installFiles(const QStringList &paths) override;
    void insButClick() override;
    void exportButClick(const QList<catalogue::SelectedMod> &selected) override;
    void convButClick(const QList<catalogue::SelectedMod> &selected) override;
    void patchButClick(const QList<catalogue::SelectedMod> &selected) override;
    void restoreLocalisation() override;
    void importThumbnail(const QList<catalogue::SelectedMod> &selected) override;
    void combineMods(const catalogue::SelectedMod &dragged, const catalogue::SelectedMod &target) override;
    void showModEditor(const catalogue::KestrelModPtr &mod) override;
    void checkUpdateAtStart() override;
    void navigateModSiteHome() override;

    // ToolsHost
    void editSelectedMod() override;
    void showEditorPage(const QString &caption) override;
    QString activeStyleName() const override;
    void setBusy(bool busy) override;
    void progress(qint64 done, qint64 total, const QString &text) override;

    // OnlineHost
    QString versionText() const override;
    void saveSettingsAsUpdated() override;
    void showSettingsPage() override;
    void closeWindow() override;
    void openInstallManager(const QString &stagingFolder) override;
    void stageDownloadedArchive(const QString &archive) override;

private:
    void showExtractionProgress();

    MainWindow &m_window;
    std::unique_ptr<online::HttpClient> m_http;
    std::unique_ptr<install::Installer> m_installer;
    std::unique_ptr<tools::ModTools> m_tools;
    std::unique_ptr<online::Updater> m_updater;
    install::InstallManagerPage *m_installPage = nullptr;
    tools::ModEditorPage *m_editorPage = nullptr;
    online::ModSitePage *m_sitePage = nullptr;
    online::UpdatePanel *m_updatePanel = nullptr;
    QProgressDialog *m_progress = nullptr;
    QProgressDialog *m_batchProgress = nullptr;
    int m_busyDepth = 0;
};

} // namespace app
