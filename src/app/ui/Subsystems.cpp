/*
 * Creates the job runner, HTTP client, installer, mod tools and updater, plus the pages and update
 * panel built on them, and places the pages in the main window. The same object is the host each
 * service calls back into: the calls mostly forward to the window, its main list or the installer.
 * Window signals for editing a mod, going to the mod site home and the editor picture are
 * connected here, mostly through the window's guard. Batch installs share state with the job
 * runner through its context text and cancelSeen flag, and setBusy keeps a depth count so nested
 * busy calls set and restore one wait cursor.
 */
#include "app/ui/Subsystems.h"

#include "app/ui/MainListPage.h"
#include "app/ui/MainWindow.h"
#include "core/ui/JobDialog.h"
#include "install/Installer.h"
#include "install/ui/InstallManagerPage.h"
#include "listview/ui/ModListView.h"
#include "online/HttpClient.h"
#include "online/Updater.h"
#include "online/ui/ModSitePage.h"
#include "online/ui/UpdatePanel.h"
#include "tools/ModTools.h"
#include "tools/ui/ModEditorPage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLayout>
#include <QTreeView>
#include <QUrl>

namespace app {

Subsystems::Subsystems(MainWindow &window) : m_window(window)
{
    catalogue::AppState &state = window.state();
    core::Prompter &prompter = window.prompter();

    // The job runner is made first because the HTTP client is handed it right away.
    m_jobs = std::make_unique<core::DialogJobRunner>(&window);
    m_http = std::make_unique<online::HttpClient>();
    m_http->setJobRunner(m_jobs.get());
    // Each service gets this object as its host, and the static_cast picks which of the three
    // interfaces it sees.
    m_installer = std::make_unique<install::Installer>(state, prompter, static_cast<install::InstallHost &>(*this));
    m_tools = std::make_unique<tools::ModTools>(state, prompter, static_cast<tools::ToolsHost &>(*this));
    m_updater = std::make_unique<online::Updater>(state, *m_http, prompter, static_cast<online::OnlineHost &>(*this));

    // The pages are made after the services they take by reference, then handed to the window
    // under their page names.
    m_installPage = new install::InstallManagerPage(state, *m_installer, prompter, *this);
    window.setPageWidget(QStringLiteral("InstPage"), m_installPage);
    m_editorPage = new tools::ModEditorPage(state, prompter, *this);
    window.setPageWidget(QStringLiteral("TagEditPage"), m_editorPage);
    m_sitePage = new online::ModSitePage(state, *m_http, prompter, *this);
    window.setPageWidget(QStringLiteral("ModSitePage"), m_sitePage);
    window.setPageCaption(QStringLiteral("ModSitePage"), m_sitePage->displayName());
    // The panel is created without a parent; adding it to the slot's layout below puts it under
    // the slot widget.
    m_updatePanel = new online::UpdatePanel(*m_updater, *m_http, prompter);
    m_updatePanel->setTitle(QString());
    m_updatePanel->setFlat(true);
    // The title is cleared and the group box border and top margin removed, so the panel sits
    // inside the slot's own box without a second frame.
    m_updatePanel->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin-top: 0; padding-top: 0; }"));
    window.updatePanelSlot()->layout()->addWidget(m_updatePanel);

    window.setCommands(*m_installer, *m_tools, *m_updater);
    // Whether a dragged mod may be dropped on another is decided by ModTools::canCombine.
    window.fileListView()->setDropRule(
        [this](const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) {
            return m_tools->canCombine(dragged, target);
        });

    // Page requests from the window, each through the window's handler guard.
    QObject::connect(
        &window.mainList(), &MainListPage::editorRequested, m_editorPage,
        [this](const catalogue::KestrelModPtr &mod) { m_window.guarded([&] { m_editorPage->ShowModEditor(mod); }); });
    QObject::connect(&window, &MainWindow::modSiteHomeRequested, m_sitePage,
                     [this] { m_window.guarded([this] { m_sitePage->navigateHome(); }); });

    // The editor's picture behaves like the details panel's.
    QObject::connect(m_editorPage, &tools::ModEditorPage::pictureDoubleClicked, &window,
                     [&window] { window.guarded([&window] { window.mainList().ModIMGDblClick(); }); });
    // The editor picture's context menu opens the main list's thumbnail menu at the given point.
    QObject::connect(m_editorPage, &tools::ModEditorPage::pictureContextMenu, &window,
                     [&window](const QPoint &p) { window.mainList().showThumbPopupMenu(p); });
}

Subsystems::~Subsystems() = default;

void Subsystems::scanModFolders(bool doScan)
{
    m_window.mainList().ScanModFolders(doScan);
}
bool Subsystems::autoRefresh() const
{
    return m_window.autoRefresh();
}
void Subsystems::showInstallManager()
{
    m_window.showPage(QStringLiteral("InstPage"));
}

void Subsystems::showModList()
{
    // The editor page is hidden before the main page is shown.
    m_window.setPageVisible(QStringLiteral("TagEditPage"), false);
    m_window.showPage(QStringLiteral("MainPage"));
}

void Subsystems::openWebAddress(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}
bool Subsystems::cobaltIcons() const
{
    // This is true only when the active style name is exactly Cobalt, compared case-sensitively.
    return m_window.activeStyleName() == u"Cobalt";
}

core::JobRunner &Subsystems::jobs()
{
    return *m_jobs;
}

bool Subsystems::batchProgress(int done, int total, const QString &next)
{
    // Each file's unpacking or copying shows this line above its own progress;
    // a Cancel there stops the batch after that file.
    if (done == 0)
        m_jobs->cancelSeen = false;
    // done counts finished files, so the line names the next one: done 0, total 3 and next "a.zip"
    // give "Installing file 1 of 3: a.zip".
    m_jobs->context = QStringLiteral("Installing file %1 of %2: %3").arg(done + 1).arg(total).arg(next);
    // This returns false once a Cancel has been seen, telling the caller to stop. The flag is
    // reset when a new batch starts at done 0 and in endBatch.
    return !m_jobs->cancelSeen;
}

void Subsystems::endBatch()
{
    m_jobs->context.clear();
    m_jobs->cancelSeen = false;
}

void Subsystems::editSelectedMod()
{
    m_window.mainList().FilePanelDblClick();
}

void Subsystems::showEditorPage(const QString &caption)
{
    m_window.setPageCaption(QStringLiteral("TagEditPage"), caption);
    m_window.setPageVisible(QStringLiteral("TagEditPage"), true);
    m_window.showPage(QStringLiteral("TagEditPage"));
}

QString Subsystems::activeStyleName() const
{
    return m_window.activeStyleName();
}

void Subsystems::setBusy(bool busy)
{
    if (busy) {
        // Calls nest: only the first busy(true) sets the wait cursor, and only the matching last
        // busy(false) restores it. For example, true, true, false keeps the cursor, and a second
        // false removes it.
        if (m_busyDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    // A busy(false) at depth 0 is ignored, so an extra call cannot pop an override cursor this
    // object never set.
    if (m_busyDepth > 0 && --m_busyDepth == 0)
        QApplication::restoreOverrideCursor();
}

QString Subsystems::versionText() const
{
    return MainWindow::GetVersionText();
}
void Subsystems::saveSettingsAsUpdated()
{
    // The updated flag is set before saving, so the saved settings include it.
    m_window.setUpdatedFlag();
    m_window.SaveSettings();
}
void Subsystems::showSettingsPage()
{
    m_window.showPage(QStringLiteral("SetPage"));
}
void Subsystems::closeWindow()
{
    m_window.close();
}

void Subsystems::openInstallManager(const QString &stagingFolder)
{
    // The install manager is enabled first, then the staging folder is scanned.
    m_installer->EnableInstallManager();
    m_installer->ScanStagingFolder(stagingFolder);
}

void Subsystems::stageDownloadedArchive(const QString &archive)
{
    m_installer->StageDownloadedArchive(archive);
}

} // namespace app
