#pragma once

#include "catalogue/AppState.h"

#include <QWidget>

class InstallHost;
class Installer;
class ModDetailsPanel;
class ModListView;
class Prompter;
class QPushButton;

// The "Install Manager" page (InstPage): the list of staged candidates
// (InstListView) with its details panel (InstPanel) and the buttons
// "Install Selected" (InstSelBut) and "Finish installing" (CancelBut).
// A thin view over Installer: it shows the installer's rows and controls
// state and hands every event to it.
class InstallManagerPage : public QWidget {
    Q_OBJECT
public:
    InstallManagerPage(AppState &state, Installer &installer, Prompter &prompter, InstallHost &host,
                       QWidget *parent = nullptr);
    ~InstallManagerPage() override;

    ModListView *instListView() const { return m_list; }
    ModDetailsPanel *instPanel() const { return m_panel; }
    QPushButton *instSelBut() const { return m_instSelBut; }
    QPushButton *cancelBut() const { return m_cancelBut; }

    // Event handlers (each runs guarded: an error is shown, the page goes on).
    void InstSelButClick();
    void CancelButClick();
    void InstListViewClick();
    void InstListViewItemChecked(const KestrelModPtr &mod, bool checked);
    void InstListViewKeyDown(int key);
    void InstListViewDragDrop(const KestrelModPtr &dragged, const KestrelModPtr &target);

private:
    void refillRows();
    void applyControls();
    void setBusy(bool busy);
    void guarded(const std::function<void()> &handler);

    AppState &m_state;
    Installer &m_installer;
    Prompter &m_prompter;
    InstallHost &m_host;
    ModListView *m_list = nullptr;
    ModDetailsPanel *m_panel = nullptr;
    QPushButton *m_instSelBut = nullptr;
    QPushButton *m_cancelBut = nullptr;
    bool m_busy = false;
};
