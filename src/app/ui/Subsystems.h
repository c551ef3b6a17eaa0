#pragma once

#include "app/ui/WindowCommands.h"
#include "install/InstallHost.h"
#include "online/OnlineHost.h"
#include "tools/ToolsHost.h"

#include <memory>

class HttpClient;
class InstallManagerPage;
class Installer;
class MainWindow;
class ModEditorPage;
class ModSitePage;
class ModTools;
class QProgressDialog;
class UpdatePanel;
class Updater;

// Installation, the mod tools and the online services, connected to the main
// window: this object is the host each of them talks to, and it carries out
// the window's commands (buttons, menus, drops, pages) on them.
class Subsystems : public WindowCommands, public InstallHost, public ToolsHost, public OnlineHost {
public:
    explicit Subsystems(MainWindow &window);
    ~Subsystems() override;

    Installer &installer() { return *m_installer; }
    ModTools &tools() { return *m_tools; }
    Updater &updater() { return *m_updater; }
    InstallManagerPage *installPage() const { return m_installPage; }
    ModEditorPage *editorPage() const { return m_editorPage; }
    ModSitePage *modSitePage() const { return m_sitePage; }

    // InstallHost
    void scanModFolders(bool doScan) override;
    bool autoRefresh() const override;
    void showInstallManager() override;
    void showModList() override;
    void openWebAddress(const QString &address) override;
    bool cobaltStyle() const override;

    // WindowCommands
    void installFile(const QString &path) override;
    void insButClick() override;
    void exportButClick(const QList<SelectedMod> &selected) override;
    void convButClick(const QList<SelectedMod> &selected) override;
    void patchButClick(const QList<SelectedMod> &selected) override;
    void importThumbnail(const QList<SelectedMod> &selected) override;
    void combineMods(const SelectedMod &dragged, const SelectedMod &target) override;
    void showModEditor(const KestrelModPtr &mod) override;
    void checkUpdateAtStart() override;
    void navigateModSiteHome() override;

    // ToolsHost
    void filePanelDblClick() override;
    void showEditorPage(const QString &caption) override;
    QString activeStyleName() const override;
    void setBusy(bool busy) override;
    void progress(qint64 done, qint64 total, const QString &text) override;

    // OnlineHost
    QString versionText() const override;
    void saveSettings() override;
    void showSettingsPage() override;
    void closeWindow() override;
    void openInstallManager(const QString &stagingFolder) override;
    void stageDownloadedArchive(const QString &archive) override;

private:
    void showExtractionProgress();

    MainWindow &m_window;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<Installer> m_installer;
    std::unique_ptr<ModTools> m_tools;
    std::unique_ptr<Updater> m_updater;
    InstallManagerPage *m_installPage = nullptr;
    ModEditorPage *m_editorPage = nullptr;
    ModSitePage *m_sitePage = nullptr;
    UpdatePanel *m_updatePanel = nullptr;
    QProgressDialog *m_progress = nullptr;
    int m_busyDepth = 0;
};
