#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

namespace app {

// Where the settings read from Kestrel.cfg are applied. The main window
// implements it; tests can record the calls.
class SettingsTarget {
public:
    virtual ~SettingsTarget() = default;
    virtual void applyGameFolder(const QString &folder) = 0;
    virtual void setAutoRefresh(bool on) = 0;
    virtual void setAutoUpdate(bool on) = 0;
    virtual void setUpdatedFlag() = 0;
    // 1 = by Enabled/Disabled, 2 = by Type, 3 = by Category.
    virtual void selectGrouping(int mode) = 0;
    virtual void applyTheme(const QString &name) = 0;
    // The window's last place and size (normal, not maximised) and whether it
    // was maximised. Only called when the file holds a valid geometry.
    virtual void restoreWindow(const QRect &normalGeometry, bool maximized) = 0;
    // Whether installing makes names lower case where the game needs it.
    virtual void setLowerCaseOnInstall(bool on) = 0;
};

// What SaveSettings writes.
struct SettingsValues {
    QString path;
    QString theme;
    bool autoRefresh = true;
    bool autoUpdate = true;
    bool updated = false;
    int grouping = 0; // 0 off, 1..3 as selectGrouping
    QRect window;     // normal geometry; not written when empty
    bool maximized = false;
    bool lowerCaseOnInstall = true;
};

// Applies settings lines in file order: key before the first "=", exact and
// case-sensitive, no sections. A number that does not parse is skipped and the
// rest still applies. The theme (last Theme line, empty when none) is applied
// after the last line, then the window geometry (Window=x,y,width,height and
// Maximized=0/1; a damaged or tiny geometry is ignored).
void applySettingsLines(const QStringList &lines, SettingsTarget &target);

QStringList settingsLines(const SettingsValues &values);

// Moves <workingDir>/Kestrel.cfg to settingsPath when it exists there and not
// at settingsPath yet (an old location honoured once).
void migrateSettingsFile(const QString &workingDir, const QString &settingsPath);

// Whether a folder can be the game folder: it holds a tf folder or one of
// the game's programs. The tf folder itself stands for its parent. folder is
// the folder to use (separators trimmed), problem says why it cannot be used
// (empty when it can).
struct GameFolderCheck {
    QString folder;
    QString problem;
};
GameFolderCheck checkGameFolder(const QString &folder);

} // namespace app
