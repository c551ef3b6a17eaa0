#include "app/ui/Subsystems.h"

#include "app/ui/MainListPage.h"
#include "app/ui/MainWindow.h"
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
#include <QProgressDialog>
#include <QTreeView>
#include <QUrl>

namespace app {

namespace {

// A progress dialog that stays up until it is deleted, with a button that
// stops the work.
QProgressDialog *stoppableProgress(QWidget *parent, const QString &buttonText, Qt::WindowModality modality)
{
    auto *dialog = new QProgressDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Kestrel"));
    dialog->setCancelButtonText(buttonText);
    dialog->setWindowModality(modality);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    return dialog;
}

} // namespace

Subsystems::Subsystems(MainWindow &window) : m_window(window)
{
    catalogue::AppState &state = window.state();
    core::Prompter &prompter = window.prompter();

    m_http = std::make_unique<online::HttpClient>();
    m_installer = std::make_unique<install::Installer>(state, prompter, static_cast<install::InstallHost &>(*this));
    m_tools = std::make_unique<tools::ModTools>(state, prompter, static_cast<tools::ToolsHost &>(*this));
    m_updater = std::make_unique<online::Updater>(state, *m_http, prompter, static_cast<online::OnlineHost &>(*this));

    m_installPage = new install::InstallManagerPage(state, *m_installer, prompter, *this);
    window.setPageWidget(QStringLiteral("InstPage"), m_installPage);
    m_editorPage = new tools::ModEditorPage(state, prompter, *this);
    window.setPageWidget(QStringLiteral("TagEditPage"), m_editorPage);
    m_sitePage = new online::ModSitePage(state, *m_http, prompter, *this);
    window.setPageWidget(QStringLiteral("ModSitePage"), m_sitePage);
    window.setPageCaption(QStringLiteral("ModSitePage"), m_sitePage->displayName());
    m_updatePanel = new online::UpdatePanel(*m_updater, *m_http, prompter);
    m_updatePanel->setTitle(QString());
    m_updatePanel->setFlat(true);
    m_updatePanel->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin-top: 0; padding-top: 0; }"));
    window.updatePanelSlot()->layout()->addWidget(m_updatePanel);

    window.setCommands(*m_installer, *m_tools, *m_updater);
    window.fileListView()->setDropRule(
        [this](const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) {
            return m_tools->canCombine(dragged, target);
        });

    // Unpacking shows its progress with a Cancel button from the start: the
    // dialog is modal, so the window takes no other command meanwhile but
    // keeps repainting. The dialog goes with the busy state.
    QObject::connect(m_installer.get(), &install::Installer::extractionProgress, &window,
                     [this](qint64 done, qint64 total, const QString &entry) { progress(done, total, entry); });
    QObject::connect(m_installer.get(), &install::Installer::busyChanged, &window, [this](bool busy) {
        if (busy) {
            showExtractionProgress();
        } else if (m_busyDepth == 0) {
            delete m_progress;
            m_progress = nullptr;
        }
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
    m_window.setPageVisible(QStringLiteral("TagEditPage"), false);
    m_window.showPage(QStringLiteral("MainPage"));
}

void Subsystems::openWebAddress(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}
bool Subsystems::cobaltIcons() const
{
    return m_window.activeStyleName() == u"Cobalt";
}

bool Subsystems::batchProgress(int done, int total, const QString &next)
{
    if (!m_batchProgress) {
        m_batchProgress = stoppableProgress(&m_window, QStringLiteral("Stop"), Qt::WindowModal);
        m_batchProgress->show();
    }
    if (m_batchProgress->wasCanceled())
        return false;
    m_batchProgress->setRange(0, total);
    m_batchProgress->setLabelText(QStringLiteral("Installing file %1 of %2: %3").arg(done + 1).arg(total).arg(next));
    m_batchProgress->setValue(done);
    // The window repaints and Stop is seen between files, however long the batch.
    QCoreApplication::processEvents();
    return !m_batchProgress->wasCanceled();
}

void Subsystems::endBatch()
{
    delete m_batchProgress;
    m_batchProgress = nullptr;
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
        if (m_busyDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    if (m_busyDepth > 0 && --m_busyDepth == 0) {
        QApplication::restoreOverrideCursor();
        delete m_progress;
        m_progress = nullptr;
    }
}

void Subsystems::showExtractionProgress()
{
    delete m_progress;
    m_progress = stoppableProgress(&m_window, QStringLiteral("Cancel"), Qt::ApplicationModal);
    m_progress->setLabelText(QStringLiteral("Unpacking..."));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    QObject::connect(m_progress, &QProgressDialog::canceled, m_installer.get(), &install::Installer::cancelExtraction);
    m_progress->show();
}

void Subsystems::progress(qint64 done, qint64 total, const QString &text)
{
    if (!m_progress) {
        m_progress = new QProgressDialog(&m_window);
        m_progress->setWindowTitle(QStringLiteral("Kestrel"));
        m_progress->setCancelButton(nullptr);
        m_progress->setMinimumDuration(500);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setRange(0, 1000);
    }
    // At most a thousand repaints, however many files go by.
    const int permille = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
    if (permille == m_progress->value())
        return;
    m_progress->setLabelText(text);
    m_progress->setValue(permille);
}

QString Subsystems::versionText() const
{
    return MainWindow::GetVersionText();
}
void Subsystems::saveSettingsAsUpdated()
{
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
    m_installer->EnableInstallManager();
    m_installer->ScanStagingFolder(stagingFolder);
}

void Subsystems::stageDownloadedArchive(const QString &archive)
{
    m_installer->StageDownloadedArchive(archive);
}

} // namespace app
