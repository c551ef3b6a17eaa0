/*
 * Tests the mod details panel and its contents box mostly through read-back accessors such as
 * leftText, hyperText, shownPicture and linuxProblemText, grabbing pixels and geometry only where
 * the look itself is checked. Each showMod call fills the labels, hypertext line, picture and
 * Linux problem line from one record, and the tests call it again on the same panel to check what
 * the next call replaces. The picture cases write real images into a TempGame's info folder or a
 * staging folder, so the order of image saves and showMod calls matters.
 */
#include "catalogue/BackgroundIndex.h"
#include "listview/ui/ModContentsViews.h"
#include "listview/ui/ModDetailsPanel.h"

#include "TempGame.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace listview;

namespace {

// Builds an enabled record whose Title equals its name and whose category is Override, so each
// case sets only the fields it checks.
KestrelMod record(const QString &name)
{
    KestrelMod m(name, QDateTime::currentDateTime(), 1, true, true);
    m.Title = name;
    m.Category = "Override";
    return m;
}

} // namespace

TEST(ModInfoHypertext, BuildsThePartsInOrder)
{
    KestrelMod bare = record("foo");
    // Title equals the name here, and the expected empty string shows such a title is not listed.
    EXPECT_EQ(modInfoHypertext(bare), "");

    KestrelMod full = record("foo");
    full.Title = "Foo HUD";
    full.Description = "Clean";
    full.Link = "https://x.test/a=b";
    full.Authors = {"A", "B"};
    full.Roles = {"x"};
    full.Profiles = {"", "p"};
    full.Version = "2";
    // Authors pair with Roles and Profiles by index: A with role x and an empty profile gives "A -
    // x", and B with no role but profile p becomes a link to p. The link is shown as an anchor
    // whose text is the link itself.
    EXPECT_EQ(modInfoHypertext(full),
              "Title: Foo HUD<BR>Description: Clean<BR><a href=\"https://x.test/a=b\">https://x.test/a=b</a><BR>"
              "Authors: <BR>A - x<BR><a href=\"p\">B</a><BR>Version: 2<BR>");

    KestrelMod emptyFirst = record("foo");
    emptyFirst.Authors = {"", "B"};
    emptyFirst.Roles = {""};
    // An empty first author drops the whole Authors block, even though a non-empty second author
    // follows.
    EXPECT_EQ(modInfoHypertext(emptyFirst), "");

    KestrelMod emptyRole = record("foo");
    emptyRole.Authors = {"A"};
    emptyRole.Roles = {""};
    // An empty role still keeps the " - " separator after the author's name.
    EXPECT_EQ(modInfoHypertext(emptyRole), "Authors: <BR>A - <BR>");
}

TEST(ModDetailsPanel, LabelsHintAndPictures)
{
    TempGame game;
    ModDetailsPanel panel;
    KestrelMod m = record("hud");
    m.Category = "Skin";
    // The left text holds the labels and the right text the values, one per line; the file name
    // sits on the left's first line, so the right text starts with an empty line to stay aligned.
    panel.showMod(m, {"Folder", "1 KB", "1/2/20", "Skin"}, game.info(), false, true, true);
    EXPECT_EQ(panel.leftText(), "File: hud\nFormat: \nSize: \nModified: \nCategory: \n");
    EXPECT_EQ(panel.rightText(), "\nFolder\n1 KB\n1/2/20\nSkin\n");
    EXPECT_EQ(panel.hyperText(), "Doubleclick here to add info.");
    // With no thumbnail file, shownPicture reports the category icon as "icon:N"; Skin gives 5
    // here.
    EXPECT_EQ(panel.shownPicture(), "icon:5");
    EXPECT_FALSE(categoryIcon(5, true).isNull());
    // The second argument of categoryIcon changes the image drawn for the same category.
    EXPECT_NE(categoryIcon(5, true).toImage(), categoryIcon(5, false).toImage());

    // The install panel leaves an empty description empty; unknown category: icon 0.
    m.Category = "Weird";
    // Fourth argument set (staged) and an empty value list; the hint text is not shown.
    panel.showMod(m, {}, game.info(), true, false, false);
    EXPECT_EQ(panel.hyperText(), "");
    // A category the panel does not know falls back to icon 0.
    EXPECT_EQ(panel.shownPicture(), "icon:0");

    // Installed mod: the ThumbExt file in the info folder.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The installed thumbnail's path is the info folder plus name plus ThumbExt, "hud" + ".jpg".
    img.save(game.info() + "hud.jpg");
    m.ThumbExt = ".jpg";
    panel.showMod(m, {}, game.info(), false, true, true);
    EXPECT_EQ(panel.shownPicture(), game.info() + "hud.jpg");

    // Staged mod without ThumbExt: .png wins over .jpg beside it.
    KestrelMod staged = record("pack");
    // SourceFolder ends in a slash, and the expected paths are it plus name plus extension.
    staged.SourceFolder = game.path("stage/");
    game.mkdir("stage");
    img.save(game.path("stage/pack.jpg"));
    panel.showMod(staged, {}, game.info(), true, false, true);
    EXPECT_EQ(panel.shownPicture(), game.path("stage/pack.jpg"));
    img.save(game.path("stage/pack.png"));
    panel.showMod(staged, {}, game.info(), true, false, true);
    // Once pack.png exists beside pack.jpg, the next showMod switches to the png.
    EXPECT_EQ(panel.shownPicture(), game.path("stage/pack.png"));
}

// The window gives its panels names of their own; the theme's border colour
// still reaches them.
TEST(ModDetailsPanelLook, TheBorderTakesTheAccentColourWhateverThePanelIsCalled)
{
    // Columns 0 and 201 are the left and right edges of the 202-pixel-wide panel, sampled at
    // mid-height 150 of 300.
    for (const char *name : {"FilePanel", "InstPanel"}) {
        ModDetailsPanel panel;
        panel.setObjectName(QString::fromLatin1(name));
        panel.resize(202, 300);
        panel.setAccentColor(QColor(196, 188, 169));
        // grab renders the widget without showing it.
        const QImage shot = panel.grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(0, 150)), QColor(196, 188, 169)) << name;
        EXPECT_EQ(QColor(shot.pixel(201, 150)), QColor(196, 188, 169)) << name;
    }
}

// A wide thumbnail is scaled into the panel, keeping its aspect ratio, and
// stays inside it under a long description and the contents box.
TEST(ModDetailsPanelLook, AWideThumbnailFitsInsideThePanel)
{
    TempGame game;
    QImage wide(1200, 300, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(game.info() + "wide.png", "PNG"));
    KestrelMod mod = record("wide");
    mod.ThumbExt = ".png";
    // 200 repetitions of a 25-character sentence give 5000 characters to push the layout.
    mod.Description = QString("A very long description. ").repeated(200);
    ModDetailsPanel panel;
    panel.resize(202, 448);
    panel.show();
    panel.showMod(mod, {"Folder", "1 B", "1/1/20", "Override"}, game.info(), false, false, true);
    const catalogue::BackgroundIndex index;
    panel.contentsBox()->showMod(mod, index, 1);
    // Forces the layout to place the children now, so the geometry checks below see final sizes.
    panel.layout()->activate();
    ASSERT_TRUE(panel.contentsBox()->isVisible());
    EXPECT_TRUE(panel.contentsRect().contains(panel.contentsBox()->geometry()));
    ASSERT_EQ(panel.shownPicture(), game.info() + "wide.png");
    // Takes the last QLabel child as the picture label.
    const QLabel *image = panel.findChildren<QLabel *>().last();
    const QPixmap shown = image->pixmap();
    EXPECT_LE(shown.width(), panel.contentsRect().width());
    // Integer division: 1200/300 is 4, and a scaled size such as 180 by 45 still gives 4.
    EXPECT_EQ(shown.width() / shown.height(), 4);
    EXPECT_TRUE(panel.contentsRect().contains(image->geometry()))
        << "the picture overflows the panel: " << image->geometry().x() << "," << image->geometry().width() << " in "
        << panel.contentsRect().x() << "," << panel.contentsRect().width() << "; " << image->geometry().bottom()
        << " below " << panel.contentsRect().bottom();
}

// An installed mod the game on Linux will not load says why and offers the
// fix; a staged one and one without a problem show neither.
TEST(ModDetailsPanel, LinuxNameProblemLineAndFixButton)
{
    TempGame game;
    ModDetailsPanel panel;
    // Found by its object name, so renaming the button breaks this lookup.
    auto *fix = panel.findChild<QPushButton *>(QStringLiteral("FixNamesBut"));
    ASSERT_TRUE(fix);
    int clicks = 0;
    QObject::connect(&panel, &ModDetailsPanel::fixNamesClicked, [&clicks] { ++clicks; });

    KestrelMod bad = record("HUD");
    bad.LinuxNameProblem = "The folder name \"HUD\" has capital letters";
    KestrelMod good = record("hud");
    const struct {
        const KestrelMod *mod;
        bool staged;
        bool shown;
    } cases[] = {{&bad, false, true}, {&good, false, false}, {&bad, true, false}, {&bad, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mod->Name.toStdString() + (c.staged ? " staged" : ""));
        panel.showMod(*c.mod, {}, game.info(), c.staged, false, true);
        EXPECT_EQ(panel.linuxProblemText(),
                  c.shown ? "Will not load on Linux: The folder name \"HUD\" has capital letters" : "");
        // isHidden, not isVisible: the panel is never shown, so isVisible would be false in every
        // case.
        EXPECT_EQ(fix->isHidden(), !c.shown);
    }
    fix->click();
    EXPECT_EQ(clicks, 1);
    // clear hides the button and empties the problem line.
    panel.clear();
    EXPECT_TRUE(fix->isHidden());
    EXPECT_EQ(panel.linuxProblemText(), "");
}

// The contents box names a mod's place in the load order; an enabled mod the
// game does not mount (capitals in its name on Linux) has none to name.
TEST(ModContentsBox, TheOrderLineTellsAnEnabledModTheGameDoesNotLoad)
{
    KestrelMod loaded = record("bhud");
    loaded.LoadOrder = 2;
    // Enabled by record, but its LinuxNameProblem keeps it out of the order and disables both move
    // buttons.
    KestrelMod capitals = record("AHud");
    capitals.LinuxNameProblem = "The folder name \"AHud\" has capital letters";
    KestrelMod disabled = record("chud");
    disabled.Enabled = false;
    const struct {
        const KestrelMod *mod;
        const char *text;
        bool movable;
    } cases[] = {
        {&loaded, "Load order: 2 of 3", true},
        {&capitals, "Not in the load order: the game does not load it.", false},
        {&disabled, "Disabled: the game does not load it.", false},
    };
    const catalogue::BackgroundIndex index;
    ModContentsBox box;
    for (const auto &c : cases) {
        // The third argument is the total that follows "of" in the order line: LoadOrder 2 with 3
        // gives "Load order: 2 of 3".
        box.showMod(*c.mod, index, 3);
        EXPECT_EQ(box.text(), c.text) << c.mod->Name.toStdString();
        EXPECT_EQ(box.earlierButton()->isEnabled(), c.movable) << c.mod->Name.toStdString();
        EXPECT_EQ(box.laterButton()->isEnabled(), c.movable) << c.mod->Name.toStdString();
    }
}
