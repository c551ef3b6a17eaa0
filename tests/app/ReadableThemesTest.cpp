#include "app/ui/MainWindow.h"
#include "app/ui/Themes.h"
#include "listview/ui/ModDetailsPanel.h"

#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "WindowOptions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace app;

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a widget is drawn on: its own background, or its parents' where it
// is transparent.
QColor backgroundOf(const QWidget *w)
{
    for (const QWidget *at = w; at; at = at->parentWidget()) {
        const QColor c = at->palette().color(at->backgroundRole());
        if (c.alpha() == 255)
            return c;
    }
    return QApplication::palette().color(QPalette::Window);
}

QString describe(const QWidget *w)
{
    QString path;
    for (const QWidget *at = w; at; at = at->parentWidget())
        path.prepend(QString::fromLatin1(at->metaObject()->className()) + u'#' + at->objectName() + u'/');
    return path;
}

// The colours a rich-text label draws its links in: the document the label
// built from its text keeps each link's colour (Qt takes it from the
// application palette when the text is set), else the label's palette.
QList<QColor> linkColours(const QLabel *label)
{
    QList<QColor> colours;
    for (const QTextDocument *doc : label->findChildren<QTextDocument *>())
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isAnchor() && !f.anchorHref().isEmpty())
                    colours << (f.foreground().style() != Qt::NoBrush ? f.foreground().color()
                                                                      : label->palette().color(QPalette::Link));
            }
    return colours;
}

const QStringList kOwnThemes = {"Light", "Cobalt", "Metropolis UI Black"};

} // namespace

// Every text and link of Kestrel's own themes reaches the 4.5:1 contrast
// WCAG asks of normal text, on every widget of the window, whichever theme
// was applied before (the program starts in Cobalt, then applies the saved
// one). Disabled controls are exempt, as in WCAG.
TEST(ReadableThemes, EveryWidgetsTextAndLinksReachFourAndAHalfToOne)
{
    TempGame home;
    ScriptedPrompter prompter;
    // As the program starts: Cobalt is the style before the window exists.
    ASSERT_TRUE(ThemeManager::activateStyle("Cobalt", prompter));
    MainWindow w(testWindowOptions(prompter, home));
    // A description with a link in the details panel, as a mod-info file gives it.
    catalogue::KestrelMod mod("budhud", QDateTime::currentDateTime(), 1, true, true);
    mod.Description = "A HUD";
    mod.Link = "https://example.org/budhud";
    w.filePanel()->showMod(mod, {"Folder", "1 KB", "1/1/26", "HUD"}, home.path("info/"), false, false, false);
    w.show();
    // Each theme after each other one.
    const QStringList order = {"Cobalt", "Light",  "Metropolis UI Black", "Light",  "Cobalt", "Windows",
                               "Light",  "Cobalt", "Metropolis UI Black", "Windows"};
    for (const QString &theme : order) {
        SCOPED_TRACE(theme.toStdString());
        w.applyTheme(theme);
        QCoreApplication::processEvents();
        int links = 0;
        for (QWidget *c : w.findChildren<QWidget *>()) {
            if (!c->isEnabled())
                continue;
            const QPalette p = c->palette();
            const QColor bg = backgroundOf(c);
            bool hasText = false;
            if (auto *l = qobject_cast<QLabel *>(c)) {
                hasText = !l->text().isEmpty();
                for (const QColor &link : linkColours(l)) {
                    ++links;
                    EXPECT_GE(contrast(link, bg), 4.5)
                        << "link " << link.name().toStdString() << " on " << bg.name().toStdString() << " in "
                        << describe(c).toStdString();
                }
            } else if (auto *b = qobject_cast<QAbstractButton *>(c)) {
                hasText = !b->text().isEmpty();
            } else if (qobject_cast<QLineEdit *>(c)) {
                hasText = true;
            }
            if (hasText) {
                const QColor fg = p.color(c->foregroundRole());
                EXPECT_GE(contrast(fg, bg), 4.5) << fg.name().toStdString() << " on " << bg.name().toStdString()
                                                 << " in " << describe(c).toStdString();
            }
            if (auto *view = qobject_cast<QAbstractItemView *>(c)) {
                const QPalette vp = view->viewport()->palette();
                EXPECT_GE(contrast(vp.color(QPalette::Text), vp.color(QPalette::Base)), 4.5)
                    << describe(c).toStdString();
                EXPECT_GE(contrast(vp.color(QPalette::HighlightedText), vp.color(QPalette::Highlight)), 4.5)
                    << describe(c).toStdString();
            }
        }
        EXPECT_GE(links, 1); // the details panel's description
    }
}

// The style sheets' own colours: every rule that gives a text colour reaches
// 4.5:1 on the background the same rule gives, or on the theme's window
// colour; :disabled rules are exempt.
TEST(ReadableThemes, EveryStyleSheetTextColourReachesFourAndAHalfToOne)
{
    ScriptedPrompter prompter;
    const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    for (const QString &theme : kOwnThemes) {
        SCOPED_TRACE(theme.toStdString());
        ASSERT_TRUE(ThemeManager::activateStyle(theme, prompter));
        QString sheet = qApp->styleSheet();
        sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
        const QColor window = QApplication::palette().color(QPalette::Window);
        int checked = 0;
        for (auto it = rule.globalMatch(sheet); it.hasNext();) {
            const auto m = it.next();
            const QString selector = m.captured(1).trimmed();
            if (selector.contains(QLatin1String(":disabled")))
                continue;
            QHash<QString, QString> props;
            for (const QString &decl : m.captured(2).split(u';')) {
                const qsizetype colon = decl.indexOf(u':');
                if (colon > 0)
                    props.insert(decl.left(colon).trimmed(), decl.mid(colon + 1).trimmed());
            }
            const std::pair<const char *, const char *> pairs[] = {{"color", "background-color"},
                                                                   {"selection-color", "selection-background-color"}};
            for (const auto &[fgName, bgName] : pairs) {
                const QString fg = props.value(QLatin1String(fgName));
                if (!hex.match(fg).hasMatch())
                    continue;
                const QString bgText = props.value(QLatin1String(bgName));
                const QColor bg = hex.match(bgText).hasMatch() ? QColor(bgText) : window;
                ++checked;
                EXPECT_GE(contrast(QColor(fg), bg), 4.5)
                    << selector.toStdString() << ": " << fg.toStdString() << " on " << bg.name().toStdString();
            }
        }
        EXPECT_GT(checked, 10);
    }
}
