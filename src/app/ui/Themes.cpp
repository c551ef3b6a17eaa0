/*
 * Switches the application between the named styles in a fixed table. Each themed entry uses
 * Fusion with a palette built from its colour list and a style sheet from resources, while the
 * entry with no sheet restores the platform style recorded at start, with contrast-adjusted
 * colours. ApplyTheme activates a style, checks the matching radio, sets the button icons and
 * panel colours in the registered ThemeWidgets, then emits themeApplied. Radios wired by
 * setWidgets call back into ApplyTheme when checked, so theme changes from the user and from code
 * take the same path. The active style name and the platform style key are kept as application
 * properties.
 */
#include "app/ui/Themes.h"

#include "core/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace app {

// These are the panel colours handed to the panelColour setters: Cobalt's for the Cobalt theme,
// silver for every other.
const QColor ThemeManager::CobaltPanelColour(196, 188, 169);
const QColor ThemeManager::SilverPanelColour(192, 192, 192);

namespace {

// These are application property names for the active style's name and for the platform style's
// key, which is recorded once.
const char *const ActiveStyleProperty = "kestrelActiveStyle";
const char *const DefaultStyleProperty = "kestrelPlatformStyle";

struct StyleColours {
    const char *window, *windowText, *base, *alternateBase, *text, *button, *buttonText, *highlight, *highlightedText,
        *disabledText, *link, *toolTipBase, *mid, *dark, *light, *placeholder;
};

struct StyleDef {
    const char *name;
    const char *sheet; // empty for the platform look
    StyleColours colours;
};

// Each entry's colours fill a palette. The Windows entry has no sheet, so its null colours are
// never read.
const StyleDef Styles[] = {
    {"Light",
     ":/themes/light.qss",
     {"#f2f3f5", "#1b1f24", "#ffffff", "#f6f8fa", "#1b1f24", "#e4e7eb", "#1b1f24", "#0a64c2", "#ffffff", "#7d858f",
      "#0a58ab", "#f6f8fa", "#b9c0c8", "#8a939d", "#ffffff", "#6b737c"}},
    {"Cobalt",
     ":/themes/cobalt.qss",
     {"#1d2a3b", "#e8eef6", "#142030", "#1a2839", "#e8eef6", "#2a3d57", "#eef3fa", "#2c6bc2", "#ffffff", "#7f8fa6",
      "#8cc4ff", "#1a2839", "#3b5478", "#0e1622", "#4a6790", "#8d9bb0"}},
    {"Metropolis UI Black",
     ":/themes/metropolis-ui-black.qss",
     {"#111111", "#f0f0f0", "#000000", "#161616", "#f0f0f0", "#262626", "#f5f5f5", "#1ba1e2", "#000000", "#8a8a8a",
      "#5cc4f5", "#161616", "#3a3a3a", "#050505", "#4a4a4a", "#9a9a9a"}},
    {"Windows", "", {}},
};

QPalette paletteOf(const StyleColours &c)
{
    QPalette p;
    // Colours are parsed from hex strings with QColor. Roles without their own entry reuse one:
    // BrightText takes highlightedText, Midlight takes mid, Shadow takes dark, and ToolTipText
    // takes text.
    auto set = [&p](QPalette::ColorRole role, const char *colour) {
        p.setColor(role, QColor(QString::fromLatin1(colour)));
    };
    set(QPalette::Window, c.window);
    set(QPalette::WindowText, c.windowText);
    set(QPalette::Base, c.base);
    set(QPalette::AlternateBase, c.alternateBase);
    set(QPalette::Text, c.text);
    set(QPalette::Button, c.button);
    set(QPalette::ButtonText, c.buttonText);
    set(QPalette::BrightText, c.highlightedText);
    set(QPalette::Highlight, c.highlight);
    set(QPalette::HighlightedText, c.highlightedText);
    set(QPalette::Link, c.link);
    set(QPalette::LinkVisited, c.link);
    set(QPalette::ToolTipBase, c.toolTipBase);
    set(QPalette::ToolTipText, c.text);
    set(QPalette::PlaceholderText, c.placeholder);
    set(QPalette::Mid, c.mid);
    set(QPalette::Dark, c.dark);
    set(QPalette::Light, c.light);
    set(QPalette::Midlight, c.mid);
    set(QPalette::Shadow, c.dark);
    // Only the Disabled group of the three text roles gets disabledText; every other set() call
    // fills all colour groups.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(QString::fromLatin1(c.disabledText)));
    return p;
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &c)
{
    // Channels at or below 0.04045 are treated as linear, and higher ones follow the power curve.
    // White gives a luminance of 1.0 and black 0.0.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // Ordering by max and min makes the ratio the same either way round; white on black gives 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour made darker (against a light colour) or lighter (against a dark
// one) until the two reach the 4.5:1 WCAG asks of normal text.
QColor readableAgainst(QColor colour, const QColor &against)
{
    // Backgrounds with a luminance above 0.18 get a darker colour, and the rest get a lighter one.
    const bool darker = luminance(against) > 0.18;
    // The loop runs at most 60 steps, so a pair that cannot reach 4.5:1 stops with the last colour
    // tried. Each darker step divides the value by 1.1, and each lighter step adds 0.04 lightness,
    // capped at 1.
    for (int step = 0; step < 60 && contrastRatio(colour, against) < 4.5; ++step) {
        if (darker)
            colour = colour.darker(110);
        else
            colour =
                QColor::fromHslF(colour.hslHueF(), colour.hslSaturationF(), std::min(1.0, colour.lightnessF() + 0.04));
    }
    return colour;
}

// The platform's palette with its texts, links and selection made readable:
// Fusion's selection (white on #308cc6) is 3.7:1.
QPalette readablePalette(QPalette p)
{
    // Only the Active and Inactive groups are adjusted; Disabled keeps the platform's colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> texts[] = {
            {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button}, {QPalette::ToolTipText, QPalette::ToolTipBase},
            {QPalette::Link, QPalette::Base},         {QPalette::LinkVisited, QPalette::Base},
            {QPalette::Link, QPalette::Window},       {QPalette::LinkVisited, QPalette::Window},
        };
        // Links are checked against both Base and Window, and the second pass works on the colour
        // the first one returned.
        for (const auto &[fg, bg] : texts)
            p.setColor(group, fg, readableAgainst(p.color(group, fg), p.color(group, bg)));
        // The selection keeps its text colour; its background moves.
        p.setColor(group, QPalette::Highlight,
                   readableAgainst(p.color(group, QPalette::Highlight), p.color(group, QPalette::HighlightedText)));
    }
    return p;
}

// The style the platform gave the application before Kestrel changed it.
QString platformStyleKey()
{
    // The first call records the key on the application object, and later calls return it whatever
    // style is active then.
    QVariant key = qApp->property(DefaultStyleProperty);
    if (!key.isValid()) {
        QString name = QApplication::style() ? QApplication::style()->name() : QString();
        // A style without a name, or one the factory cannot create by name, falls back to Fusion.
        if (name.isEmpty() || !QStyleFactory::keys().contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("Fusion");
        qApp->setProperty(DefaultStyleProperty, name);
        key = name;
    }
    return key.toString();
}

// Qt gives a rich-text label's links their colour when the text is set, from
// the palette of that moment: labels set under the previous theme are set
// again, or their links keep its colour (Cobalt's light blue on Light's
// light grey).
void recolourLinks()
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *label = qobject_cast<QLabel *>(w);
        // Only labels that may hold rich text and contain an anchor tag are set again.
        if (!label || label->textFormat() == Qt::PlainText ||
            !label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive))
            continue;
        const QString text = label->text();
        // The label is cleared first so setText receives a text different from the current one and
        // rebuilds the label's contents.
        label->clear();
        label->setText(text);
    }
}

const StyleDef *findStyle(const QString &name)
{
    // Names match without regard to case, and the first matching entry wins.
    for (const StyleDef &s : Styles)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

} // namespace

ThemeManager::ThemeManager(core::Prompter &prompter, std::function<void()> saveSettings, QObject *parent)
    : QObject(parent), m_prompter(prompter), m_saveSettings(std::move(saveSettings))
{
    // Called here so the platform style is recorded before any theme replaces it.
    platformStyleKey();
}

void ThemeManager::setWidgets(const ThemeWidgets &widgets)
{
    m_widgets = widgets;
    const std::pair<QRadioButton *, void (ThemeManager::*)()> radios[] = {
        {widgets.eRadio, &ThemeManager::ERadioButtonClick},
        {widgets.lRadio, &ThemeManager::LRadioButtonClick},
        {widgets.wRadio, &ThemeManager::WRadioButtonClick},
        {widgets.gRadio, &ThemeManager::GRadioButtonClick},
    };
    // A radio button's click event runs whenever it becomes checked, by the
    // user or by ApplyTheme; checking a checked one runs nothing.
    for (const auto &[radio, handler] : radios) {
        // Radios left null in ThemeWidgets are skipped.
        if (!radio)
            continue;
        // Only the toggle to checked calls the handler; unchecking the previous radio does
        // nothing.
        connect(radio, &QRadioButton::toggled, this, [this, handler = handler](bool on) {
            if (on)
                (this->*handler)();
        });
    }
}

QStringList ThemeManager::styleNames()
{
    QStringList names;
    for (const StyleDef &s : Styles)
        names << QString::fromLatin1(s.name);
    return names;
}

QString ThemeManager::activeStyleName()
{
    return qApp->property(ActiveStyleProperty).toString();
}

bool ThemeManager::activateStyle(const QString &name, core::Prompter &prompter)
{
    const QString platformKey = platformStyleKey();
    const StyleDef *def = findStyle(name);
    if (!def) {
        prompter.ask(QStringLiteral("Kestrel"), QStringLiteral("Style '%1' not found").arg(name), core::Prompter::Close,
                     core::Prompter::Icon::Error);
        return false;
    }
    // An empty sheet path selects the platform look: the recorded style, its standard palette made
    // readable, and no style sheet.
    if (*def->sheet == '\0') {
        QStyle *style = QStyleFactory::create(platformKey);
        QApplication::setStyle(style);
        QApplication::setPalette(readablePalette(style->standardPalette()));
        qApp->setStyleSheet(QString());
    } else {
        // Every themed entry runs on Fusion with its own palette and the sheet read from
        // resources. A sheet that cannot be opened leaves the style sheet empty.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(paletteOf(def->colours));
        QFile sheet(QString::fromLatin1(def->sheet));
        qApp->setStyleSheet(sheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(sheet.readAll()) : QString());
    }
    // Links are recoloured after the new palette is set, because they take their colour from it.
    recolourLinks();
    // The stored name uses the table's spelling, not the argument's, so "cobalt" is stored as
    // "Cobalt".
    qApp->setProperty(ActiveStyleProperty, QString::fromLatin1(def->name));
    return true;
}

QIcon ThemeManager::buttonIcon(int index, bool cobaltSet)
{
    static const char *const files[] = {"0-convert", "1-install", "2-delete", "3-refresh", "4-patch", "5-export"};
    // Indexes outside 0..5 give an empty icon. For example, index 3 with the cobalt set gives
    // ":/icons/buttons/cobalt/3-refresh.svg".
    if (index < 0 || index > 5)
        return {};
    return QIcon(
        QStringLiteral(":/icons/buttons/%1/%2.svg")
            .arg(cobaltSet ? QStringLiteral("cobalt") : QStringLiteral("light"), QString::fromLatin1(files[index])));
}

void ThemeManager::ApplyTheme(const QString &name)
{
    activateStyle(name, m_prompter);

    bool cobaltIcons = false;
    QColor colour = SilverPanelColour;
    // Names here are compared exactly, while activateStyle ignores case; any name other than
    // Cobalt gets the light icons and the silver panel colour.
    if (name == QLatin1String("Cobalt")) {
        cobaltIcons = true;
        // Checking an unchecked radio runs its click handler, which calls ApplyTheme again with
        // the same name. In that nested call the radio is already checked, so it goes no deeper.
        if (m_widgets.eRadio)
            m_widgets.eRadio->setChecked(true);
        colour = CobaltPanelColour;
    }
    if (name == QLatin1String("Light") && m_widgets.lRadio)
        m_widgets.lRadio->setChecked(true);
    if (name == QLatin1String("Windows") && m_widgets.wRadio)
        m_widgets.wRadio->setChecked(true);

    // Every registered button gets the icon for its index from the chosen set at 25×25, plus a
    // dynamic property naming that set.
    for (const ThemeWidgets::IconButton &b : std::as_const(m_widgets.buttons)) {
        if (!b.button)
            continue;
        b.button->setIcon(buttonIcon(b.iconIndex, cobaltIcons));
        b.button->setIconSize(QSize(25, 25));
        b.button->setProperty("kestrelIconSet", cobaltIcons ? QStringLiteral("cobalt") : QStringLiteral("light"));
    }
    // Empty panel setters are skipped, and the rest receive the colour picked above.
    for (const auto &set : std::as_const(m_widgets.panelColour))
        if (set)
            set(colour);
    // themeApplied carries the name as given and is emitted after all widgets are updated.
    emit themeApplied(name);
}

void ThemeManager::ERadioButtonClick()
{
    ApplyTheme(QStringLiteral("Cobalt"));
    // Only the Cobalt handler saves the settings afterwards, and only when a save callback was
    // given.
    if (m_saveSettings)
        m_saveSettings();
}

void ThemeManager::LRadioButtonClick()
{
    ApplyTheme(QStringLiteral("Light"));
}

void ThemeManager::WRadioButtonClick()
{
    ApplyTheme(QStringLiteral("Windows"));
}

void ThemeManager::GRadioButtonClick()
{
    ApplyTheme(QStringLiteral("Turquoise Gray"));
}

} // namespace app
