#pragma once

#include "app/SettingsFile.h"
#include "app/ui/MainListPage.h"
#include "app/ui/SettingsPage.h"
#include "app/ui/WindowCommands.h"
#include "catalogue/AppState.h"
#include "listview/ui/ModListView.h"

#include <QCheckBox>
#include <QMainWindow>

class QLockFile;

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace listview {
class ModDetailsPanel;
}
namespace core {
class Prompter;
}

namespace app {

// Where a window goes so that all of it, frame included, lies in area: where
// it is when it fits, else made smaller to the area and moved inside.
// Returns the geometry inside the frame.
QRect fitWindowInto(const QRect &client, const QMargins &frame, const QRect &area);

class Subsystems;
class ThemeManager;

// Kestrel's one window (TMainForm): the page control with the mod list, the
// (hidden) mod editor, the install manager, the mod site and the settings.
class MainWindow : public QMainWindow, public SettingsTarget {
    Q_OBJECT
public:
    struct Options {
        core::Prompter *prompter = nullptr; // default: message boxes on this window
        QString dataFolderBase;             // default: platform::dataFolderBase()
        QString workingDir;                 // default: the current folder (settings migration)
        QStringList arguments;              // command-line arguments after the program name
        QString steamPath;                  // default: platform::steamPath(); "-" for none
        // Installation, mod tools and online services with their pages
        // (the program); without them the window's commands do nothing.
        bool withSubsystems = false;
    };

    explicit MainWindow(Options options, QWidget *parent = nullptr);
    ~MainWindow() override;

    catalogue::AppState &state() { return m_state; }
    core::Prompter &prompter() { return *m_prompter; }
    // Where the window's commands go: the installer, the mod tools and the
    // updater themselves when built with them; window tests put recorders here.
    void setCommands(install::InstallCommands &install, tools::ToolCommands &tools, online::UpdateCommands &updates);

    // Puts the window in the middle of the screen it is on.
    void centreOnScreen();
    // Moves and shrinks the window so that all of it is on the screen it is
    // mostly on (a place saved at another scaling can be partly off it).
    void fitOnScreen();
    // At start: where the settings file says it was, otherwise centred.
    void placeOnScreen();
    // A later start of Kestrel handed its files over: the window comes up and
    // installs them, several as one batch (once no dialog is open).
    void HandOver(const QStringList &files);

    // Start-up and page entry.
    static QString GetVersionText();
    QString GetCommandLinePath() const;
    // What the command line gives to install: one file, or several as one batch.
    QStringList commandLineFiles() const;
    void MainPageEnter();
    void MainPagerTabClick(int index);
    void HandleDropFiles(const QStringList &paths);
    void ShowChangelog();
    static QString changelogText();
    bool FormCloseQuery(); // true when the window may close

    // Settings and game folder.
    void LoadSettings();
    void SaveSettings();
    // The settings file was read; Updated: the next page entry shows the changelog.
    bool settingsLoaded() const { return m_settingsLoaded; }
    bool updatedFlag() const { return m_updated; }
    void ApplyGameFolder(const QString &folder) { applyGameFolder(folder); }
    void OpenFoldButClick() { m_settings->OpenFoldButClick(steamRoots()); }
    void SetPageExit() { m_settings->SetPageExit(m_unavailableFolder); }

    // The "Modifications List" page: the main list and its handlers.
    MainListPage &mainList() const { return *m_mainList; }
    bool autoRefresh() const { return refCheckBox()->isChecked(); }

    // The active style's name (what the settings file stores as Theme).
    QString activeStyleName() const;
    ThemeManager &themes() { return *m_themes; }
    Subsystems *subsystems() const { return m_subsystems.get(); }

    // SettingsTarget: how stored settings reach the window.
    void applyGameFolder(const QString &folder) override;
    void setAutoRefresh(bool on) override { refCheckBox()->setChecked(on); }
    void setAutoUpdate(bool on) override { updCheckBox()->setChecked(on); }
    void setUpdatedFlag() override { m_updated = true; }
    void selectGrouping(int mode) override { m_mainList->selectGrouping(mode); }
    void applyTheme(const QString &name) override;
    void restoreWindow(const QRect &normalGeometry, bool maximized) override;
    void setLowerCaseOnInstall(bool on) override { lowerCaseCheckBox()->setChecked(on); }

    // Widgets other subsystems and tests reach.
    QTabWidget *pager() const { return m_pager; }
    listview::ModListView *fileListView() const { return m_mainList->fileListView(); }
    listview::ModDetailsPanel *filePanel() const { return m_mainList->filePanel(); }
    SettingsPage &settingsPage() const { return *m_settings; }
    QLineEdit *foldEdit() const { return m_settings->foldEdit(); }
    QCheckBox *refCheckBox() const { return m_settings->refCheckBox(); }
    QCheckBox *updCheckBox() const { return m_settings->updCheckBox(); }
    QCheckBox *lowerCaseCheckBox() const { return m_settings->lowerCaseCheckBox(); }
    QCheckBox *groupCheckBox() const { return m_mainList->groupCheckBox(); }
    QRadioButton *groupRadio(int mode) const { return m_mainList->groupRadio(mode); } // 1..3
    QWidget *page(const QString &objectName) const;
    QLabel *versionInfo() const { return m_mainList->versionInfo(); }
    QPushButton *button(const QString &objectName) const;
    // Replaces a page's placeholder contents with a subsystem's widget.
    void setPageWidget(const QString &pageName, QWidget *widget);
    void setPageCaption(const QString &pageName, const QString &caption);
    void setPageVisible(const QString &pageName, bool visible);
    void showPage(const QString &pageName);
    QWidget *themePanel() const { return m_settings->themePanel(); }
    QWidget *updatePanelSlot() const { return m_settings->updatePanelSlot(); }

    // Runs one handler; an escaping exception is shown as the error message.
    void guarded(const std::function<void()> &handler);

signals:
    // The mod-site tab asks for the site's home page.
    void modSiteHomeRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void installHandedOver(const QStringList &files);
    // One file as a single install, several as one batch (one question, one summary).
    void installGiven(const QStringList &files);
    // Ctrl+Tab and the like: the next (step 1) or previous (-1) page the tab
    // bar shows, passing over hidden and disabled ones.
    void showNeighbourPage(int step);
    // Checks a game folder and applies it; a folder that is no game folder is
    // refused with a message and changes nothing.
    bool useGameFolder(const QString &folder);
    // The list's Retry for a game folder that was not there.
    void retryUnavailableFolder();
    void FormCreate();
    void onPageChanged(int index);
    void buildThemes();
    // The frame the window manager puts around the window (none before it is shown).
    QMargins frameMargins() const;
    // The smallest window size, made smaller on a screen that cannot hold it.
    void fitMinimumToScreen(const QRect &area);
    // Steam's folders to look in: the test's own, none ("-"), or Steam's.
    QStringList steamRoots() const;
    // The game folders found in Steam's libraries, each ending in "/".
    QStringList discoveryCandidates() const;

    Options m_options;
    catalogue::AppState m_state;
    QString m_settingsPath; // the data folder + "Kestrel.cfg"
    // The sort order both lists share, for the run only.
    listview::SortOrder m_listSort;
    bool m_settingsLoaded = false;     // the settings file was read
    bool m_commandLinePending = true;  // the command line's files are still to install
    bool m_startupCheckPending = true; // the start's update check is still to run
    bool m_updated = false;            // the last run updated Kestrel: show the changelog
    bool m_modSiteOpened = false;      // the mod-site tab was pressed in this run

    bool m_applyingSettings = false; // the settings file is being applied: nothing is saved
    QString m_unavailableFolder;     // the game folder of the settings, not there now; empty when in use
    QString m_cleanedGameFolder;     // the game folder whose leftovers were cleaned this run
    // Held while this Kestrel uses the game folder's staging area; another
    // Kestrel cleans nothing there while it is held.
    std::unique_ptr<QLockFile> m_stagingLock;
    std::unique_ptr<core::Prompter> m_ownPrompter;
    core::Prompter *m_prompter = nullptr;
    NoInstallCommands m_noInstall;
    NoUpdateCommands m_noUpdates;
    install::InstallCommands *m_install = &m_noInstall;
    online::UpdateCommands *m_updates = &m_noUpdates;
    std::unique_ptr<Subsystems> m_subsystems;
    std::unique_ptr<ThemeManager> m_themes;

    QTabWidget *m_pager = nullptr;
    MainListPage *m_mainList = nullptr;
    SettingsPage *m_settings = nullptr;
    int m_previousPage = 0;
    bool m_firstShow = true;
    bool m_restoredPlace = false; // the settings file gave the window's place
};

} // namespace app
