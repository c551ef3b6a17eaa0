#pragma once

#include "install/InstallHost.h"
#include "online/OnlineHost.h"
#include "tools/ToolsHost.h"

#include <memory>

namespace core {
class DialogJobRunner;
}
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

// Installation, the mod tools and the online services with their pages,
// connected to the main window: the window's commands go straight to the
// installer, the mod tools and the updater, its page requests to the pages,
// and this object is the host each subsystem reports back to.
class Subsystems : public install::InstallHost, public tools::ToolsHost, public online::OnlineHost {
public:
    explicit Subsystems(MainWindow &window);
    ~Subsystems() override;

    install::InstallManagerPage *installPage() const { return m_installPage; }
    tools::ModEditorPage *editorPage() const { return m_editorPage; }

    // InstallHost
    void scanModFolders(bool doScan) override;
    bool autoRefresh() const override;
    void showInstallManager() override;
    void showModList() override;
    void openWebAddress(const QString &address) override;
    bool cobaltIcons() const override;
    bool batchProgress(int done, int total, const QString &next) override;
    void endBatch() override;
    core::JobRunner &jobs() override;

    // ToolsHost
    void editSelectedMod() override;
    void showEditorPage(const QString &caption) override;
    QString activeStyleName() const override;
    void setBusy(bool busy) override;

    // OnlineHost
    QString versionText() const override;
    void saveSettingsAsUpdated() override;
    void showSettingsPage() override;
    void closeWindow() override;
    void openInstallManager(const QString &stagingFolder) override;
    void stageDownloadedArchive(const QString &archive) override;

private:
    MainWindow &m_window;
    std::unique_ptr<online::HttpClient> m_http;
    std::unique_ptr<install::Installer> m_installer;
    std::unique_ptr<tools::ModTools> m_tools;
    std::unique_ptr<online::Updater> m_updater;
    install::InstallManagerPage *m_installPage = nullptr;
    tools::ModEditorPage *m_editorPage = nullptr;
    online::ModSitePage *m_sitePage = nullptr;
    online::UpdatePanel *m_updatePanel = nullptr;
    std::unique_ptr<core::DialogJobRunner> m_jobs;
    int m_busyDepth = 0;
};

} // namespace app
