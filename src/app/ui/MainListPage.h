#pragma once

#include "app/ui/WindowCommands.h"
#include "catalogue/AppState.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QResizeEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
namespace catalogue {
class BackgroundIndex;
class ModCatalogue;
} // namespace catalogue
namespace listview {
class ModDetailsPanel;
}
namespace listview {
class ModListView;
}
namespace core {
class Prompter;
}

namespace app {

class GameBar;

// A push button as the window's pages make them: named, with room for a
// theme's icon.
QPushButton *makePageButton(const QString &name, const QString &caption, QWidget *parent);

// The "Modifications List" page: the main list with its details panel, the
// command buttons and the grouping row, and their handlers. What a command
// acts on (the selected rows with their check boxes) is handed to the
// installer or the mod tools; mod folder changes go to the catalogue's operations.
class MainListPage : public QWidget {
    Q_OBJECT
public:
    // autoRefresh tells whether a change rescans at once (the settings page's
    // "Auto Refresh").
    MainListPage(catalogue::AppState &state, core::Prompter &prompter, std::function<bool()> autoRefresh,
                 QWidget *parent = nullptr);

    // Where the page's install and tool commands go (until then they do nothing).
    void setCommands(install::InstallCommands &install, tools::ToolCommands &tools)
    {
        m_install = &install;
        m_tools = &tools;
    }
    // Actions whose keys work anywhere in the window (Ctrl+A, Ctrl+P,
    // Ctrl+R and F5, Ctrl+F); the window adds them to itself.
    QList<QAction *> windowActions() const;

    // Where "open the mod's folder" (double-click, Enter) goes; by default
    // platform::showInFileManager. Tests record the paths here.
    void setFolderShower(std::function<void(const QString &path)> show) { m_showInFolder = std::move(show); }

    void RefButClick();
    void ScanModFolders(bool doScan);
    void FileListViewItemChecked(const catalogue::KestrelModPtr &mod, bool checked);
    void SelectAllActExecute();
    void FileListViewDblClick();
    void DelButClick();
    void DeleteActExecute();
    // Ctrl+E: converts the selection while the main list has the focus.
    void CovertActExecute();
    void FileListViewClick();
    void FilePanelDblClick();
    void ModIMGDblClick();
    void GroupCheckBoxClick();
    void ApplyGrouping();
    void showThumbPopupMenu(const QPoint &globalPos);
    // "Fix names for Linux": lower-cases the given mods' names (those with a
    // reported problem), tells in one message what was fixed and what was
    // not, and rescans.
    void FixNamesActExecute(const QList<catalogue::KestrelModPtr> &mods);
    // "Load earlier" / "Load later": renames an enabled mod so that it moves
    // one place in the game's load order, after showing the new name.
    void LoadEarlierActExecute(const catalogue::KestrelModPtr &mod);
    void LoadLaterActExecute(const catalogue::KestrelModPtr &mod);
    // "Rename...": asks for a new name and renames the mod with its info
    // file and thumbnail; a taken or unusable name is refused.
    void RenameActExecute(const catalogue::KestrelModPtr &mod);
    // The dialogs of a mod's files and of its conflicting files.
    void showModFiles(const catalogue::KestrelModPtr &mod);
    void showModConflicts(const catalogue::KestrelModPtr &mod);
    // The main list's context menu for the current selection.
    void fillMainPopupMenu(QMenu &menu);

    // Grouping as the settings file stores it: 0 off, 1 by enabled, 2 by
    // type, 3 by category.
    int groupingMode() const;
    void selectGrouping(int mode);

    listview::ModListView *fileListView() const { return m_fileList; }
    listview::ModDetailsPanel *filePanel() const { return m_filePanel; }
    QCheckBox *groupCheckBox() const { return m_groupCheck; }
    QRadioButton *groupRadio(int mode) const; // 1..3
    QLabel *versionInfo() const { return m_versionInfo; }
    QLineEdit *filterEdit() const { return m_filterEdit; }
    GameBar *gameBar() const { return m_gameBar; }
    // The line above the list that says the game folder in the settings is
    // not there now (a drive or SD card not mounted); empty folder hides it.
    void showFolderUnavailable(const QString &folder);
    QFrame *folderBar() const { return m_folderBar; }
    // What the mods hold and their conflicts, read in the background after
    // each scan.
    catalogue::BackgroundIndex *contentIndex() const { return m_contentIndex; }
    // Every rescan of the mod folders goes through it; its changed() refreshes the page's views.
    catalogue::ModCatalogue *modCatalogue() const { return m_catalogue; }

signals:
    // The details panel asks for the mod editor on this mod.
    void editorRequested(const catalogue::KestrelModPtr &mod);
    // The folder line's buttons.
    void retryFolderRequested();
    void changeFolderRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The command buttons in as few rows as hold them at their natural
    // widths: one on a wide window, more on a narrow one (no caption is cut).
    void arrangeButtons();
    void guarded(const std::function<void()> &handler);
    void build();
    void showMainPopupMenu(const QPoint &globalPos);
    // The main list's selected rows in row order, with their check boxes.
    QList<catalogue::SelectedMod> selectedRows() const;
    catalogue::SelectedMod row(const catalogue::KestrelModPtr &mod) const;
    // The folder a listed mod is in now, by its check box.
    QString folderOf(const catalogue::KestrelModPtr &mod) const;
    // The mod the details panel shows: the first selected one still on disk.
    catalogue::KestrelModPtr shownMod() const;
    // Shows what the index knows of the shown mod in the details panel.
    void showContents();
    // The open Conflicts and Files dialogs show their mod (found by name) as
    // the list and the index know it now; a dialog whose mod is gone closes.
    void refreshDialogs();
    void moveInLoadOrder(const catalogue::KestrelModPtr &mod, bool earlier);
    // After each rescan: the list (keeping the selection and the current row
    // by name), the details panel and the index, in that order.
    void refreshViews();
    // Rescans and selects the mod now called name (after a rename).
    void rescanAndSelect(const QString &name);

    catalogue::AppState &m_state;
    core::Prompter &m_prompter;
    std::function<bool()> m_autoRefresh;
    NoInstallCommands m_noInstall;
    NoToolCommands m_noTools;
    install::InstallCommands *m_install = &m_noInstall;
    tools::ToolCommands *m_tools = &m_noTools;
    QStringList m_reportedScanProblems; // scan problems already told to the user

    listview::ModListView *m_fileList = nullptr;
    listview::ModDetailsPanel *m_filePanel = nullptr;
    QCheckBox *m_groupCheck = nullptr;
    QRadioButton *m_groupRadios[3] = {};
    QLabel *m_versionInfo = nullptr;
    GameBar *m_gameBar = nullptr;
    QFrame *m_folderBar = nullptr;
    QLabel *m_folderText = nullptr;
    catalogue::BackgroundIndex *m_contentIndex = nullptr;
    catalogue::ModCatalogue *m_catalogue = nullptr;
    QGridLayout *m_buttonGrid = nullptr;
    QList<QPushButton *> m_buttons;
    int m_buttonColumns = 0;
    QAction *m_selectAllAct = nullptr;
    QAction *m_deleteAct = nullptr;
    QAction *m_convertAct = nullptr;
    QAction *m_patchAct = nullptr;
    QAction *m_refreshAct = nullptr;
    QAction *m_findAct = nullptr;
    QAction *m_renameAct = nullptr;
    QAction *m_openFolderAct = nullptr;
    std::function<void(const QString &)> m_showInFolder;
    QLineEdit *m_filterEdit = nullptr;
};

} // namespace app
