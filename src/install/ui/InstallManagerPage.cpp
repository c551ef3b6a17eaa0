/*
 * Builds the install page: a list of staged mods beside a details panel, above two buttons, as a
 * thin view that forwards each user event to the Installer. Every button click and list signal
 * runs through guarded, which hands the handler to core::runGuarded with the prompter and then
 * clears the busy cursor. Signals from the Installer drive the page back: rowsChanged refills the
 * list, controlsChanged enables or disables the buttons and the list, and busyChanged sets the
 * override cursor. The page keeps references to the folders, installer, prompter and host, so all
 * four must outlive it.
 */
#include "install/ui/InstallManagerPage.h"

#include "core/HandlerGuard.h"
#include "install/InstallHost.h"
#include "install/Installer.h"
#include "listview/ModSort.h"
#include "listview/ui/ModDetailsPanel.h"
#include "listview/ui/ModListView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace install {

InstallManagerPage::InstallManagerPage(const catalogue::GameFolders &folders, Installer &installer,
                                       core::Prompter &prompter, InstallHost &host, QWidget *parent)
    : QWidget(parent), m_folders(folders), m_installer(installer), m_prompter(prompter), m_host(host)
{
    setObjectName(QStringLiteral("InstPageContents"));
    // The list is built over the installer's row set; refillRows later rebuilds it from that same
    // set.
    m_list = new listview::ModListView(installer.rows(), this);
    m_list->setObjectName(QStringLiteral("InstListView"));
    // Staged mods are not loaded by the game yet: no place in its order.
    m_list->view()->setColumnHidden(listview::kOrderColumn, true);
    m_panel = new listview::ModDetailsPanel(this);
    m_panel->setObjectName(QStringLiteral("InstPanel"));
    // No fixed height: the panel sizes itself (its picture shrinks in a short
    // window), so the page fits a 1280x800 screen at 150 %.
    m_instSelBut = new QPushButton(QStringLiteral("Install Selected"), this);
    m_instSelBut->setObjectName(QStringLiteral("InstSelBut"));
    m_cancelBut = new QPushButton(QStringLiteral("Finish installing"), this);
    m_cancelBut->setObjectName(QStringLiteral("CancelBut"));

    auto *top = new QHBoxLayout;
    // Stretch 1 against 0 gives all extra width to the list, so the panel keeps its own size.
    top->addWidget(m_list, 1);
    top->addWidget(m_panel, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_instSelBut);
    buttons->addWidget(m_cancelBut);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The list asks this rule about a drop of dragged onto target, and the answer comes from
    // Installer::canMergeOverride.
    m_list->setDropRule([this](const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) {
        return m_installer.canMergeOverride(dragged, target);
    });
    connect(m_instSelBut, &QPushButton::clicked, this, [this] { guarded([this] { InstSelButClick(); }); });
    connect(m_cancelBut, &QPushButton::clicked, this, [this] { guarded([this] { CancelButClick(); }); });
    connect(m_list, &listview::ModListView::modChecked, this,
            [this](const catalogue::KestrelModPtr &mod, bool checked) {
                // The inner lambda captures mod and checked by reference, which holds only while
                // guarded runs the handler before this lambda returns.
                guarded([&] { InstListViewItemChecked(mod, checked); });
            });
    connect(m_list, &listview::ModListView::selectionChanged, this,
            [this] { guarded([this] { InstListViewClick(); }); });
    connect(m_list, &listview::ModListView::keyPressed, this,
            [this](int key) { guarded([&] { InstListViewKeyDown(key); }); });
    connect(m_list, &listview::ModListView::modDropped, this,
            [this](const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) {
                guarded([&] { InstListViewDragDrop(dragged, target); });
            });

    connect(&m_installer, &Installer::rowsChanged, this, &InstallManagerPage::refillRows);
    connect(&m_installer, &Installer::controlsChanged, this, &InstallManagerPage::applyControls);
    connect(&m_installer, &Installer::busyChanged, this, &InstallManagerPage::setBusy);
    // The signals fire only on change, so the page reads the current rows and control state once
    // here.
    refillRows();
    applyControls();
}

InstallManagerPage::~InstallManagerPage()
{
    // An override cursor that is still pushed would outlive the page, so the destructor pops it if
    // busy.
    setBusy(false);
}

void InstallManagerPage::guarded(const std::function<void()> &handler)
{
    // A failure is handled inside runGuarded, so the line after it is reached after both success
    // and error.
    core::runGuarded(m_prompter, handler);
    setBusy(false); // an error never leaves the busy cursor behind
}

void InstallManagerPage::refillRows()
{
    m_list->refill();
}

void InstallManagerPage::applyControls()
{
    // Both buttons share one flag from the installer, so they are always enabled or disabled
    // together.
    m_instSelBut->setEnabled(m_installer.buttonsEnabled());
    m_cancelBut->setEnabled(m_installer.buttonsEnabled());
    m_list->setEnabled(m_installer.listEnabled());
}

void InstallManagerPage::setBusy(bool busy)
{
    // QApplication keeps override cursors on a stack, so each push needs exactly one restore; this
    // check makes two busy(true) calls in a row push once and keeps them paired.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void InstallManagerPage::InstSelButClick()
{
    // The ticked mods are installed, not the highlighted row.
    m_installer.installStaged(m_list->checkedMods());
}

void InstallManagerPage::CancelButClick()
{
    m_installer.finishInstalling();
}

void InstallManagerPage::InstListViewClick()
{
    const catalogue::KestrelModPtr mod = m_list->firstSelectedMod();
    // With nothing selected the panel keeps showing what it showed before.
    if (!mod)
        return;
    m_panel->showMod(*mod, m_list->columnTexts(mod), m_folders.FInfoPath, true, false, m_host.cobaltIcons());
}

void InstallManagerPage::InstListViewItemChecked(const catalogue::KestrelModPtr &mod, bool checked)
{
    // If the installer refuses the tick, the box is unticked again, so the list never shows a mod
    // as ticked that the installer did not accept.
    if (!m_installer.tickCandidate(mod, checked))
        m_list->setChecked(mod, false);
}

void InstallManagerPage::InstListViewKeyDown(int key)
{
    // Only Left, Up and Down refresh the panel; every other key is ignored here.
    if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Down)
        InstListViewClick();
}

void InstallManagerPage::InstListViewDragDrop(const catalogue::KestrelModPtr &dragged,
                                              const catalogue::KestrelModPtr &target)
{
    m_installer.mergeOverride(dragged, target);
}

} // namespace install
