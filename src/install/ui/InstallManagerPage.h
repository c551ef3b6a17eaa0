#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"

#include <QWidget>

class QPushButton;
namespace listview {
class ModDetailsPanel;
}
namespace listview {
class ModListView;
}
namespace core {
class Prompter;
}

namespace install {

class InstallHost;
class Installer;

// The "Install Manager" page (InstPage): the list of staged candidates
// (InstListView) with its details panel (InstPanel) and the buttons
// "Install Selected" (InstSelBut) and "Finish installing" (CancelBut).
// A thin view over Installer: it shows the installer's rows and controls
// state and hands every event to it.
class InstallManagerPage : public QWidget {
    Q_OBJECT
public:
    InstallManagerPage(const catalogue::GameFolders &folders, Installer &installer, core::Prompter &prompter,
                       InstallHost &host, QWidget *parent = nullptr);
    ~InstallManagerPage() override;

    listview::ModListView *instListView() const { return m_list; }
    listview::ModDetailsPanel *instPanel() const { return m_panel; }
    QPushButton *instSelBut() const { return m_instSelBut; }
    QPushButton *cancelBut() const { return m_cancelBut; }

    // Event handlers (each runs guarded: an error is shown, the page goes on).
    void InstSelButClick();
    void CancelButClick();
    void InstListViewClick();
    void InstListViewItemChecked(const catalogue::KestrelModPtr &mod, bool checked);
    void InstListViewKeyDown(int key);
    void InstListViewDragDrop(const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target);

private:
    void refillRows();
    void applyControls();
    void setBusy(bool busy);
    void guarded(const std::function<void()> &handler);

    const catalogue::GameFolders &m_folders;
    Installer &m_installer;
    core::Prompter &m_prompter;
    InstallHost &m_host;
    listview::ModListView *m_list = nullptr;
    listview::ModDetailsPanel *m_panel = nullptr;
    QPushButton *m_instSelBut = nullptr;
    QPushButton *m_cancelBut = nullptr;
    bool m_busy = false;
};

} // namespace install
