#include "ScriptedPrompter.h"

#include "app/ui/Themes.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace core;
using namespace app;

namespace {

// Relative luminance from the WCAG formula. Each channel in 0..1 is linearised: at or below
// 0.03928 it is divided by 12.92, otherwise it is offset and raised to the 2.4 power. The channels
// are then weighted 0.2126, 0.7152 and 0.0722. White gives 1 and black gives 0.
double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio is (lighter + 0.05) / (darker + 0.05), whatever order the colours are passed
// in. Black against white gives 1.05 / 0.05 = 21, and two equal colours give 1. The tests below
// require 4.5 for text and 3.0 for focus marks and disabled text.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Renders an icon at 25×25 and converts it to ARGB32, so two icons compare pixel by pixel whatever
// format each pixmap was created in.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(25, 25).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Members are initialised in declaration order. The prompter and saves must come before themes,
// which takes the prompter and a lambda that increments saves. The spy comes last, after the
// manager it watches exists. The buttons and radios are children of window and panel3, so those
// widgets delete them.
class ThemesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every case starts from the Light style with no theme radio checked.
        ThemeManager::activateStyle(QStringLiteral("Light"), prompter);
        // Each value is an icon index passed to ThemeManager::buttonIcon, so only 0 to 5 are
        // valid. There are eight buttons, and indexes 1 and 2 appear twice.
        const int indexes[] = {3, 1, 2, 0, 1, 2, 5, 4}; // Ref, Ins, Del, Conv, InstSel, Cancel, Export, Patch
        for (int i : indexes) {
            auto *b = new QPushButton(QStringLiteral("b"), &window);
            widgets.buttons.append({b, i});
        }
        // The radio texts are what checkedRadio returns. Windows and Gray are hidden, but the
        // tests still check or click them.
        widgets.eRadio = new QRadioButton(QStringLiteral("Cobalt"), &panel3);
        widgets.lRadio = new QRadioButton(QStringLiteral("Light"), &panel3);
        widgets.wRadio = new QRadioButton(QStringLiteral("Windows"), &panel3);
        widgets.gRadio = new QRadioButton(QStringLiteral("Gray"), &panel3);
        widgets.wRadio->hide();
        widgets.gRadio->hide();
        // Each callback stores the colour the manager last sent into its own slot, which the tests
        // read from panelColours.
        for (int i = 0; i < 2; ++i)
            widgets.panelColour.append([this, i](const QColor &c) { panelColours[i] = c; });
        // The manager receives the set only after every button, radio and callback has been filled
        // in.
        themes.setWidgets(widgets);
    }

    // Which icon set every command button shows ("light", "cobalt" or "mixed").
    QString buttonIconSet() const
    {
        QString set;
        for (const auto &b : widgets.buttons) {
            // Each button is compared against both icon sets for its own index, so buttons sharing
            // an index but reached twice are judged the same way.
            const QImage shown = iconImage(b.button->icon());
            QString s;
            if (shown == iconImage(ThemeManager::buttonIcon(b.iconIndex, false)))
                s = QStringLiteral("light");
            else if (shown == iconImage(ThemeManager::buttonIcon(b.iconIndex, true)))
                s = QStringLiteral("cobalt");
            // A button that matches neither set gives an empty s. Before any match, the empty set
            // absorbs it. After a named set, it differs and gives "mixed". If no button matches at
            // all, the result is empty.
            if (set.isEmpty())
                set = s;
            else if (set != s)
                return QStringLiteral("mixed");
        }
        return set;
    }
    QString checkedRadio() const
    {
        // Returns the text of the first checked radio, or an empty string when none is checked, as
        // after Metropolis.
        for (QRadioButton *r : {widgets.eRadio, widgets.lRadio, widgets.wRadio, widgets.gRadio})
            if (r->isChecked())
                return r->text();
        return QString();
    }

    ScriptedPrompter prompter;
    int saves = 0;
    // The save callback only counts calls, so saves shows how many times the manager asked to
    // persist the theme.
    ThemeManager themes{prompter, [this] { ++saves; }};
    QWidget window;
    QWidget panel3;
    ThemeWidgets widgets;
    QColor panelColours[2];
    // Counts every themeApplied emission from construction on. Tests call clear() so that only the
    // steps they care about are counted.
    QSignalSpy applied{&themes, &ThemeManager::themeApplied};
};

} // namespace

TEST_F(ThemesTest, CobaltFromTheSettingsAppliesTwiceAndSaves)
{
    themes.ApplyTheme(QStringLiteral("Cobalt"));
    EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Cobalt"));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("Kestrel theme: Cobalt")));
    EXPECT_EQ(checkedRadio(), QStringLiteral("Cobalt"));
    EXPECT_EQ(buttonIconSet(), QStringLiteral("cobalt"));
    // Both panels receive the same Cobalt panel colour.
    EXPECT_EQ(panelColours[0], QColor(196, 188, 169));
    EXPECT_EQ(panelColours[1], QColor(196, 188, 169));
    EXPECT_EQ(applied.count(), 2); // the radio button's click ran inside
    EXPECT_EQ(saves, 1);
    // A known style name shows no prompt.
    EXPECT_TRUE(prompter.shown.empty());

    // Once checked, applying Cobalt again runs once and saves nothing.
    themes.ApplyTheme(QStringLiteral("Cobalt"));
    EXPECT_EQ(applied.count(), 3);
    EXPECT_EQ(saves, 1);
}

TEST_F(ThemesTest, RadioButtonsLightWindowsAndCobalt)
{
    themes.ApplyTheme(QStringLiteral("Cobalt"));
    // Resets both counters, so only the radio clicks and calls below are counted.
    applied.clear();
    saves = 0;

    // The user picks Light: applied once, nothing saved.
    widgets.lRadio->click();
    EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Light"));
    EXPECT_EQ(checkedRadio(), QStringLiteral("Light"));
    EXPECT_EQ(buttonIconSet(), QStringLiteral("light"));
    // Light's panel colour is 192,192,192, the same grey expected after Metropolis and after
    // unknown styles.
    EXPECT_EQ(panelColours[0], QColor(192, 192, 192));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(saves, 0);

    // Windows (hidden radio) through ApplyTheme: the platform look, applied twice.
    applied.clear();
    themes.ApplyTheme(QStringLiteral("Windows"));
    EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Windows"));
    EXPECT_EQ(checkedRadio(), QStringLiteral("Windows"));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    // The platform's own colours, with the selection made readable.
    const QPalette platform = QApplication::style()->standardPalette();
    // Highlight is not compared with the platform palette; the only requirement is that it reaches
    // 4.5:1 against HighlightedText, checked next.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::HighlightedText})
        EXPECT_EQ(QApplication::palette().color(role), platform.color(role)) << role;
    EXPECT_GE(contrast(QApplication::palette().color(QPalette::HighlightedText),
                       QApplication::palette().color(QPalette::Highlight)),
              4.5);
    EXPECT_EQ(applied.count(), 2);
    // The platform look keeps the light icon set.
    EXPECT_EQ(buttonIconSet(), QStringLiteral("light"));
    EXPECT_EQ(saves, 0);

    // The user picks Cobalt: applied once, saved at once.
    applied.clear();
    widgets.eRadio->click();
    EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Cobalt"));
    EXPECT_EQ(buttonIconSet(), QStringLiteral("cobalt"));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(saves, 1);

    // Light through ApplyTheme while unchecked: re-applied once, not saved.
    applied.clear();
    themes.ApplyTheme(QStringLiteral("Light"));
    // Unlike Cobalt in the first test, applying Light twice through ApplyTheme adds no save, so
    // saves stays at 1 from the Cobalt click.
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(saves, 1);
}

TEST_F(ThemesTest, MetropolisAndLowerCaseCobaltCheckNoRadio)
{
    // Metropolis has no radio, so none is checked. The icons stay light, the panels stay grey, and
    // only one signal is emitted.
    themes.ApplyTheme(QStringLiteral("Metropolis UI Black"));
    EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Metropolis UI Black"));
    EXPECT_EQ(checkedRadio(), QString());
    EXPECT_EQ(buttonIconSet(), QStringLiteral("light"));
    EXPECT_EQ(panelColours[0], QColor(192, 192, 192));
    EXPECT_EQ(applied.count(), 1);

    // "cobalt": the style manager finds Cobalt, the rest treats it as another name.
    widgets.lRadio->setChecked(true);
    applied.clear();
    // The lower-case name gives "Cobalt" as the active style, yet the Light radio stays checked,
    // the icons stay light, the second panel turns grey, one signal is emitted, and nothing is
    // saved or prompted.
    themes.ApplyTheme(QStringLiteral("cobalt"));
    EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Cobalt"));
    EXPECT_EQ(checkedRadio(), QStringLiteral("Light"));
    EXPECT_EQ(buttonIconSet(), QStringLiteral("light"));
    EXPECT_EQ(panelColours[1], QColor(192, 192, 192));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ThemesTest, UnknownStylesKeepTheStyleButResetIconsAndPanels)
{
    // Cobalt is applied first, so a failed lookup can be seen keeping Cobalt's style, stylesheet
    // and radio while still resetting icons and panels.
    themes.ApplyTheme(QStringLiteral("Cobalt"));
    const QString sheet = qApp->styleSheet();
    // The empty name is tried as well as two names that are not among the style names.
    for (const QString &name : {QString(), QStringLiteral("Turquoise Gray"), QStringLiteral("Nope")}) {
        prompter.shown.clear();
        themes.ApplyTheme(name);
        // This is an assertion, so shown[0] below is never read from an empty list.
        ASSERT_EQ(prompter.shown.size(), 1u) << name.toStdString();
        EXPECT_EQ(prompter.shown[0].text, QStringLiteral("Style '%1' not found").arg(name));
        // The error offers only a Close button.
        EXPECT_EQ(prompter.shown[0].buttons, int(Prompter::Close));
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Error);
        EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Cobalt"));
        EXPECT_EQ(qApp->styleSheet(), sheet);
        EXPECT_EQ(checkedRadio(), QStringLiteral("Cobalt"));
        EXPECT_EQ(buttonIconSet(), QStringLiteral("light"));
        EXPECT_EQ(panelColours[0], QColor(192, 192, 192));
    }

    // The hidden "Gray" radio button asks for the missing style.
    prompter.shown.clear();
    // The Gray radio asks for "Turquoise Gray" and stays checked even though the style is missing.
    // The save count stays at the 1 from the first Cobalt apply, so the failed click saves
    // nothing.
    widgets.gRadio->click();
    EXPECT_EQ(prompter.texts(), QStringList{"Style 'Turquoise Gray' not found"});
    EXPECT_EQ(checkedRadio(), QStringLiteral("Gray"));
    EXPECT_EQ(ThemeManager::activeStyleName(), QStringLiteral("Cobalt"));
    EXPECT_EQ(saves, 1);
}

// Activates each built-in style in turn. Seven foreground/background role pairs must reach 4.5:1
// and disabled text 3:1, and each stylesheet must be longer than 1000 characters. The window
// colours and stylesheets go into sets; a size of 3 shows that all three styles differ. The
// Windows style is listed by styleNames but is not checked here.
TEST(ThemeLooks, OwnStylesAreDistinctAndReadable)
{
    ScriptedPrompter prompter;
    QSet<QRgb> windows;
    QSet<QString> sheets;
    for (const QString &name :
         {QStringLiteral("Light"), QStringLiteral("Cobalt"), QStringLiteral("Metropolis UI Black")}) {
        // ASSERT stops the test if the style cannot be activated, because the palette read next
        // would belong to the previous style.
        ASSERT_TRUE(ThemeManager::activateStyle(name, prompter));
        const QPalette p = QApplication::palette();
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::Text, QPalette::AlternateBase},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::ToolTipText, QPalette::ToolTipBase},
            {QPalette::Link, QPalette::Base},
        };
        for (const auto &[fg, bg] : pairs)
            EXPECT_GE(contrast(p.color(fg), p.color(bg)), 4.5) << name.toStdString() << " role " << fg;
        EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Base)), 3.0)
            << name.toStdString();
        EXPECT_GT(qApp->styleSheet().size(), 1000) << name.toStdString();
        // rgb() drops alpha, so two window colours that differ only in alpha would count as one.
        windows.insert(p.color(QPalette::Window).rgb());
        sheets.insert(qApp->styleSheet());
    }
    EXPECT_EQ(windows.size(), 3);
    EXPECT_EQ(sheets.size(), 3);
    EXPECT_EQ(ThemeManager::styleNames(), QStringList({"Light", "Cobalt", "Metropolis UI Black", "Windows"}));
}

TEST(ThemeLooks, TwoSetsOfSixButtonIcons)
{
    // Each set is checked separately. Its six icons must be non-null, 25×25, and different from
    // the icon with the same index in the other set.
    for (bool cobalt : {false, true}) {
        QSet<QByteArray> seen;
        for (int i = 0; i < 6; ++i) {
            const QIcon icon = ThemeManager::buttonIcon(i, cobalt);
            const QImage image = iconImage(icon);
            ASSERT_FALSE(image.isNull()) << i;
            EXPECT_EQ(image.size(), QSize(25, 25));
            EXPECT_NE(image, iconImage(ThemeManager::buttonIcon(i, !cobalt))) << i;
            // The raw ARGB32 pixel bytes are the key, so two icons count as one only when every
            // pixel matches. A set size of 6 means all six icons in a set differ.
            seen.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        }
        EXPECT_EQ(seen.size(), 6);
    }
    // Index 6 is past the last icon and gives a null icon.
    EXPECT_TRUE(ThemeManager::buttonIcon(6, false).isNull());
}

// The control with the keyboard focus stands out in each of Kestrel's own
// themes: focusing it changes how it is drawn, with a colour that reaches
// the 3:1 WCAG asks of focus indicators against the window.
TEST(ThemeLooks, TheFocusedControlIsMarkedInEveryTheme)
{
    ScriptedPrompter prompter;
    for (const QString &name :
         {QStringLiteral("Light"), QStringLiteral("Cobalt"), QStringLiteral("Metropolis UI Black")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ThemeManager::activateStyle(name, prompter));
        // The window colour is read after activation. It is the background against which the focus
        // mark must reach 3:1.
        const QColor window = QApplication::palette().color(QPalette::Window);
        QWidget top;
        auto *layout = new QVBoxLayout(&top);
        auto *tabs = new QTabBar(&top);
        tabs->addTab(QStringLiteral("Modifications List"));
        tabs->addTab(QStringLiteral("Settings"));
        auto *list = new QTreeView(&top);
        auto *model = new QStandardItemModel(3, 1, list);
        list->setModel(model);
        // Six kinds of control are checked one at a time: a button, a line edit, a check box, a
        // radio button, a tree view with a three-row model, and a tab bar.
        const QList<QWidget *> controls = {new QPushButton(QStringLiteral("Refresh"), &top),
                                           new QLineEdit(QStringLiteral("hud"), &top),
                                           new QCheckBox(QStringLiteral("Enable Grouping"), &top),
                                           new QRadioButton(QStringLiteral("Group by Type"), &top),
                                           list,
                                           tabs};
        auto *rest = new QPushButton(QStringLiteral("elsewhere"), &top); // holds the focus in between
        for (QWidget *c : controls)
            layout->addWidget(c);
        layout->addWidget(rest);
        top.show();
        top.activateWindow();
        // The window must be active; otherwise setFocus does not give keyboard focus and hasFocus
        // below would fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
        for (QWidget *c : controls) {
            SCOPED_TRACE(c->metaObject()->className());
            // Focus first moves to the spare button, so the "before" image shows the control
            // unfocused. processEvents lets the focus change be handled before grabbing.
            rest->setFocus();
            QCoreApplication::processEvents();
            // Both grabs are converted to RGB32, so pixels compare by colour alone.
            const QImage before = c->grab().toImage().convertToFormat(QImage::Format_RGB32);
            c->setFocus();
            QCoreApplication::processEvents();
            ASSERT_TRUE(c->hasFocus());
            const QImage after = c->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(before.size(), after.size());
            // The strongest colour the focus added, against the window.
            double strongest = 0;
            // Only pixels the focus changed are counted, and the one furthest in contrast from the
            // window colour is kept. If nothing changes, strongest stays 0 and the check fails. If
            // the focus only adds a colour close to the window colour, it also stays below 3.
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (after.pixel(x, y) != before.pixel(x, y))
                        strongest = std::max(strongest, contrast(QColor(after.pixel(x, y)), window));
            EXPECT_GE(strongest, 3.0);
        }
    }
}
