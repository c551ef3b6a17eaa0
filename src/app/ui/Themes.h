#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QRadioButton;
namespace core {
class Prompter;
}

namespace app {

// What a theme changes on the main window besides the application style.
struct ThemeWidgets {
    struct IconButton {
        QAbstractButton *button = nullptr;
        int iconIndex = 0; // 0 convert, 1 install, 2 delete/finish, 3 refresh, 4 patch, 5 export
    };
    // RefBut, InsBut, DelBut, ConvBut, InstSelBut, CancelBut, ExportBut, PatchBut.
    QList<IconButton> buttons;
    // The theme radio buttons of the settings page (all siblings of one parent).
    QRadioButton *eRadio = nullptr; // "Cobalt"
    QRadioButton *lRadio = nullptr; // "Light"
    QRadioButton *wRadio = nullptr; // "Windows" (hidden)
    QRadioButton *gRadio = nullptr; // "Gray" (hidden)
    // Border/fill colour setters: FilePanel, DividePanel, UpPanel, InstPanel,
    // UpPanel1, DividePanel1 (or one setter per details panel doing all three).
    QList<std::function<void(const QColor &)>> panelColour;
};

// The look of the window: three styles of Kestrel's own ("Light", "Cobalt",
// "Metropolis UI Black", each a palette plus a style sheet over Fusion) and
// "Windows", the platform's default look. A theme is a style plus the icon
// set of the command buttons and the colour of the details panels.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    static const QColor CobaltPanelColour; // RGB 196, 188, 169
    static const QColor SilverPanelColour; // RGB 192, 192, 192

    ThemeManager(core::Prompter &prompter, std::function<void()> saveSettings, QObject *parent = nullptr);

    // Connects the radio buttons' handlers; checking an unchecked radio
    // button (by the user or by ApplyTheme) runs its handler.
    void setWidgets(const ThemeWidgets &widgets);

    // The theme switch: the style (names compared without case; an unknown
    // name shows "Style '...' not found" and keeps the current style), then the
    // radio button, the button icons and the panel colour.
    void ApplyTheme(const QString &name);

    void ERadioButtonClick(); // ApplyTheme("Cobalt"), then SaveSettings
    void LRadioButtonClick(); // ApplyTheme("Light")
    void WRadioButtonClick(); // ApplyTheme("Windows")
    void GRadioButtonClick(); // ApplyTheme("Turquoise Gray")

    // Makes a style active, as the process does with "Cobalt" before the
    // window exists. Returns false (after showing the error) for unknown names.
    static bool activateStyle(const QString &name, core::Prompter &prompter);
    // The active style's own name ("Cobalt" also when asked for "cobalt");
    // empty before any style was made active.
    static QString activeStyleName();
    static QStringList styleNames();

    // The button icons: index 0..5, the Cobalt set or the light set.
    static QIcon buttonIcon(int index, bool cobaltSet);

signals:
    // After every ApplyTheme (also a nested one), with the name it was given.
    void themeApplied(const QString &name);

private:
    core::Prompter &m_prompter;
    std::function<void()> m_saveSettings;
    ThemeWidgets m_widgets;
};

} // namespace app
