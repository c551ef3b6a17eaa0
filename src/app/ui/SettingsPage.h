#pragma once

#include "app/ui/WindowCommands.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
namespace catalogue {
struct AppState;
}
namespace core {
class Prompter;
}

namespace app {

struct ThemeWidgets;

// The "Settings" page (SetPage): the game folder box with "Change folder",
// the Auto Refresh, update-check and lower-case check boxes, "Restore original
// tf_english.txt", the theme radio buttons, the place of the update panel and
// the about panel. GameFolder follows the folder box as typed and the
// lower-case box sets FLowerCaseOnInstall; applying a folder and saving the
// settings are the window's (useFolder).
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // useFolder checks a game folder, applies it and saves the settings;
    // false when the folder was refused.
    SettingsPage(catalogue::AppState &state, core::Prompter &prompter, std::function<bool(const QString &)> useFolder,
                 QWidget *parent = nullptr);

    // Where "Restore original tf_english.txt" goes.
    void setCommands(tools::ToolCommands &tools) { m_tools = &tools; }

    // "Change folder": asks for the game folder, starting in the folder the
    // box names, else in the games folder of the first Steam library that has
    // one, else at home, and uses the folder picked.
    void OpenFoldButClick(const QStringList &steamRoots);
    // Leaving the page uses the folder typed in the box; an empty box or
    // keptFolder (a drive not mounted: Retry asks about it) changes nothing,
    // and a refused folder gives the box back the folder in use.
    void SetPageExit(const QString &keptFolder);
    // No game folder yet: one of the first-time reminders to choose it (five
    // at most in a run).
    void remindOfSetup();
    // Makes the theme radio buttons in the theme panel and hands them over.
    void addThemeRadios(ThemeWidgets &widgets);

    QLineEdit *foldEdit() const { return m_foldEdit; }
    QCheckBox *refCheckBox() const { return m_refCheck; }
    QCheckBox *updCheckBox() const { return m_updCheck; }
    QCheckBox *lowerCaseCheckBox() const { return m_lowerCaseCheck; }
    QWidget *themePanel() const { return m_themePanel; }
    QWidget *updatePanelSlot() const { return m_updateSlot; }

signals:
    // "Change folder" was pressed.
    void changeFolderRequested();

private:
    void build();
    QWidget *buildAbout();
    void guarded(const std::function<void()> &handler);

    catalogue::AppState &m_state;
    core::Prompter &m_prompter;
    std::function<bool(const QString &)> m_useFolder;
    NoToolCommands m_noTools;
    tools::ToolCommands *m_tools = &m_noTools;
    int m_setupPromptCount = 0; // first-time reminders shown

    QLineEdit *m_foldEdit = nullptr;
    QCheckBox *m_refCheck = nullptr;
    QCheckBox *m_updCheck = nullptr;
    QCheckBox *m_lowerCaseCheck = nullptr;
    QWidget *m_themePanel = nullptr;
    QWidget *m_updateSlot = nullptr;
};

} // namespace app
