/*
 * Tests the mod editor page and thumbnail import. The Editor fixture builds a ModEditorPage and a
 * ModTools on the shared state, prompter and host, and finds the page's widgets by object name so
 * tests can type, click and read the variable grid. Most tests open the editor on a mod and apply,
 * then rescan with ScanModFolders and compare the fresh record or the files written to the info
 * folder. Thumbnail tests feed picture paths through the prompter and use a FakeTrash, which can
 * be made to refuse, to check that every old picture ends in the trash or stays in the info
 * folder.
 */
#include "ToolsTestSupport.h"

#include "FakeTrash.h"
#include "catalogue/ModInfo.h"
#include "catalogue/ModScan.h"
#include "core/TextFile.h"
#include "tools/ModEditor.h"
#include "tools/ui/ModEditorPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;
using namespace tools;

namespace {

struct Editor : ::testing::Test, ToolsFixtureBase {
    FakeTrash trash;
    ModEditorPage page{state, prompter, host};
    ModTools tools{state, prompter, host};

    QLineEdit *edit(const QString &name) { return page.findChild<QLineEdit *>(name); }
    // Author blocks are numbered from 1; each block's check box has its number in its object name.
    QCheckBox *check(int block) { return page.findChild<QCheckBox *>(QStringLiteral("EnabAuth%1CheckBox").arg(block)); }
    QTableWidget *grid() { return page.findChild<QTableWidget *>("PatchStringGrid"); }
    QString cell(int row, int column)
    {
        // Cells never set have no item, so a null item reads as empty text.
        const QTableWidgetItem *item = grid()->item(row, column);
        return item ? item->text() : QString();
    }
    // The table takes ownership of the new item and deletes any item it replaces.
    void setCell(int row, int column, const QString &text) { grid()->setItem(row, column, new QTableWidgetItem(text)); }
    void click(const QString &button) { page.findChild<QPushButton *>(button)->click(); }
    // A row counts as filled when either its variable or its value cell has text.
    int filledRows()
    {
        int n = 0;
        for (int r = 0; r < grid()->rowCount(); ++r)
            n += !cell(r, 0).isEmpty() || !cell(r, 1).isEmpty();
        return n;
    }
    // Rescans so the returned record is a new one built from disk, not the one the page already
    // holds.
    KestrelModPtr rescanned(const QString &name)
    {
        ScanModFolders(state);
        return state.FModList.FindMod(name);
    }
};

} // namespace

TEST_F(Editor, RoundTripThroughApplyAndRescan)
{
    game.write("tf/custom/hud/resource/ui/a.res", "a");
    ScanModFolders(state);
    const KestrelModPtr first = state.FModList.FindMod("hud");
    ASSERT_TRUE(first);

    page.ShowModEditor(first);
    EXPECT_EQ(host.editorCaptions, QStringList({"hud - Editor"}));
    EXPECT_EQ(page.findChild<QLabel *>("ModTitleLabel")->text(), "hud");
    EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), "Variable");
    EXPECT_EQ(grid()->horizontalHeaderItem(1)->text(), "Value");
    // The grid always offers 255 rows, however many lines the patch file has.
    EXPECT_EQ(grid()->rowCount(), 255);

    edit("TitleEdit")->setText("Ünïcode HUD ✓");
    edit("DescEdit")->setText("Ein schönes HUD");
    edit("VerEdit")->setText("2.0");
    edit("LinkEdit")->setText("https://example.org/hud");
    edit("CatEdit")->setText("HUD");
    edit("AuthEdit1")->setText("Zoë");
    edit("RoleEdit1")->setText("Code");
    // Block 3 is checked while block 2 stays off; after the rescan the author moves up into block
    // 2.
    check(3)->click(); // block 3 without block 2
    edit("AuthEdit3")->setText("Bob");
    edit("ProfEdit3")->setText("https://example.org/bob");
    setCell(0, 0, "TF_Hud_Name");
    setCell(0, 1, "Größe");
    // A row with a value but no variable is dropped on apply.
    setCell(1, 1, "value without key"); // not written
    // Written as "A=B=c" and read back split at the first "=", so the key becomes "A" and the
    // value "B=c".
    setCell(2, 0, "A=B");               // "=" in the key written as is
    setCell(2, 1, "c");
    click("Apply");
    EXPECT_TRUE(prompter.shown.empty());

    const KestrelModPtr again = rescanned("hud");
    ASSERT_TRUE(again);
    // A different pointer proves the record was rebuilt from the files just written.
    ASSERT_NE(again, first);
    EXPECT_EQ(again->Title, "Ünïcode HUD ✓");
    EXPECT_EQ(again->Description, "Ein schönes HUD");
    EXPECT_EQ(again->Category, "HUD");
    EXPECT_EQ(again->Authors, QStringList({"Zoë", "Bob"}));

    page.ShowModEditor(again);
    EXPECT_EQ(edit("TitleEdit")->text(), "Ünïcode HUD ✓");
    EXPECT_EQ(edit("LinkEdit")->text(), "https://example.org/hud");
    EXPECT_EQ(edit("AuthEdit1")->text(), "Zoë");
    EXPECT_EQ(edit("RoleEdit1")->text(), "Code");
    // The third block's author now opens as the second.
    EXPECT_TRUE(check(2)->isChecked());
    EXPECT_FALSE(check(3)->isChecked());
    EXPECT_EQ(edit("AuthEdit2")->text(), "Bob");
    EXPECT_EQ(edit("ProfEdit2")->text(), "https://example.org/bob");
    EXPECT_EQ(cell(0, 0), "TF_Hud_Name");
    EXPECT_EQ(cell(0, 1), "Größe");
    EXPECT_EQ(cell(1, 0), "A");
    EXPECT_EQ(cell(1, 1), "B=c");
    // Only the two keyed rows come back; the row without a key was never written.
    EXPECT_EQ(filledRows(), 2);
    // The date is written back unchanged.
    EXPECT_EQ(again->Date.date(), first->Date.date());
}

// Checks the exact bytes of the info file: fixed key order, CRLF line ends, an empty line for each
// empty field, and author blocks only when checked.
TEST_F(Editor, WrittenOrderOfTheModInfoFile)
{
    game.write("tf/custom/m/x", "x");
    auto m = mod("m", true, true);
    ModEditorData data;
    data.Title = "T";
    data.Category = "Skin";
    data.authors[0] = {true, "a1", "r1", "p1"};
    // Unchecked, so its author, role and profile are left out although they hold text; block 3 is
    // still default and is skipped as well.
    data.authors[1] = {false, "hidden", "x", "y"};
    data.authors[3] = {true, "a4", "", "p4"};
    // applyModEditorData writes straight from the data, without the page; with an empty grid, no
    // patch file is created.
    applyModEditorData(data, *m, state.FInfoPath);
    EXPECT_EQ(game.read("tf/custom_info/m.txt"),
              "Title=T\r\nDescription=\r\nVersion=\r\nLink=\r\nDate=" + formatModInfoDate(m->Date).toUtf8() +
                  "\r\nCategory=Skin\r\nAuthor=a1\r\nRole=r1\r\nProfile=p1\r\nAuthor=a4\r\nRole=\r\nProfile=p4\r\n");
    EXPECT_FALSE(game.exists("tf/custom_info/m.patch"));
}

// Opening another mod must clear the five rows shown for "a"; the title of a mod with no info
// falls back to its name.
TEST_F(Editor, DefaultInfoOpensEmptyAndWritesNoPatch)
{
    game.write("tf/custom/a/x", "x");
    game.write("tf/custom/b/x", "x");
    game.write("tf/custom_info/a.patch", "K1=1\r\nK2=2\r\nK3=3\r\nK4=4\r\nK5=5\r\n");
    page.ShowModEditor(mod("a", true, true));
    EXPECT_EQ(filledRows(), 5);

    const auto b = mod("b", true, true);
    page.ShowModEditor(b);
    EXPECT_EQ(edit("TitleEdit")->text(), "b");
    for (const char *name : {"DescEdit", "VerEdit", "LinkEdit", "AuthEdit1", "RoleEdit1", "ProfEdit1"})
        EXPECT_EQ(edit(name)->text(), "") << name;
    for (int block = 2; block <= 4; ++block) {
        EXPECT_FALSE(check(block)->isChecked());
        // Blocks 2 to 4 start unchecked, and their edits are disabled until checked.
        EXPECT_FALSE(edit(QStringLiteral("AuthEdit%1").arg(block))->isEnabled());
    }
    EXPECT_EQ(filledRows(), 0);
    page.ApplyClick();
    EXPECT_FALSE(game.exists("tf/custom_info/b.patch"));
    // After applying, the page still holds the record it was opened on.
    EXPECT_EQ(page.editedMod(), b);
}

// Applying with an empty grid leaves an existing patch file as it was, rather than emptying or
// removing it.
TEST_F(Editor, EmptyRowsKeepAnExistingPatchFile)
{
    game.write("tf/custom/a/x", "x");
    const auto a = mod("a", true, true);
    game.write("tf/custom_info/a.patch", "K=1\r\n");
    page.ShowModEditor(a);
    grid()->clearContents();
    page.ApplyClick();
    EXPECT_EQ(game.read("tf/custom_info/a.patch"), "K=1\r\n");
}

TEST_F(Editor, AuthorBlocks)
{
    game.write("tf/custom/m/x", "x");
    // The second block's author is empty while its role is not, and the third block has no Profile
    // line of its own.
    writeInfo("m", {"Title=M", "Author=One", "Role=r1", "Profile=p1", "Author=", "Role=orphan role",
                    "Profile=", "Author=Three", "Role=r3"});
    auto m = mod("m", true, true);
    page.ShowModEditor(m);
    // An empty author name leaves its block unchecked and empty.
    EXPECT_FALSE(check(2)->isChecked());
    EXPECT_EQ(edit("RoleEdit2")->text(), "");
    EXPECT_TRUE(check(3)->isChecked());
    EXPECT_EQ(edit("AuthEdit3")->text(), "Three");
    EXPECT_EQ(edit("RoleEdit3")->text(), "r3");
    EXPECT_EQ(edit("ProfEdit3")->text(), ""); // Profiles has no entry there

    // Unchecking drops the author though the edits keep the text.
    check(3)->click();
    EXPECT_FALSE(edit("AuthEdit3")->isEnabled());
    EXPECT_EQ(edit("AuthEdit3")->text(), "Three");
    page.ApplyClick();
    EXPECT_EQ(rescanned("m")->Authors, QStringList({"One"}));

    check(3)->click();
    page.ApplyClick();
    EXPECT_EQ(rescanned("m")->Authors, QStringList({"One", "Three"}));
}

// Only the first 255 lines of a longer patch file are loaded, and applying rewrites the file with
// those 255, ending at K255.
TEST_F(Editor, PatchFileOf300LinesKeeps255)
{
    game.write("tf/custom/m/x", "x");
    QByteArray patch;
    for (int i = 1; i <= 300; ++i)
        patch += "K" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    game.write("tf/custom_info/m.patch", patch);
    page.ShowModEditor(mod("m", true, true));
    EXPECT_EQ(filledRows(), 255);
    EXPECT_EQ(cell(254, 0), "K255");
    page.ApplyClick();
    const QStringList lines = readTextLines(state.FInfoPath + "m.patch");
    EXPECT_EQ(lines.size(), 255);
    EXPECT_EQ(lines.last(), "K255=255");
}

// The page keeps the record it was opened with across two rescans, and applying still writes that
// mod's file; closing shows the mod list once.
TEST_F(Editor, EditedRecordSurvivesRescansAndCloseShowsTheList)
{
    game.write("tf/custom/m/x", "x");
    ScanModFolders(state);
    page.ShowModEditor(state.FModList.FindMod("m"));
    ScanModFolders(state);
    ScanModFolders(state);
    edit("TitleEdit")->setText("Kept");
    page.ApplyClick();
    EXPECT_EQ(rescanned("m")->Title, "Kept");
    click("EditCloseBud");
    EXPECT_EQ(host.modListShown, 1);
}

TEST_F(Editor, ThumbnailImport)
{
    game.write("tf/custom/foo.vpk", "v");
    const auto foo = mod("foo.vpk", false, true);
    foo->Category = "Skin";
    page.ShowModEditor(foo);
    // With no thumbnail, the page shows the icon of the mod's category.
    EXPECT_EQ(page.shownPicture(), QStringLiteral("icon:%1").arg(categoryIndex("Skin")));

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString shot = game.path("pictures/shot.PNG");
    QDir().mkpath(game.path("pictures"));
    ASSERT_TRUE(image.save(shot, "PNG"));
    // The prompter returns this path as the file chosen in the dialog; an empty queue acts as a
    // cancelled dialog.
    prompter.paths.push_back(shot);
    click("ImportThumbBut");

    EXPECT_TRUE(game.exists("tf/custom_info/foo.vpk.PNG"));
    // The extension keeps the letter case of the imported file.
    EXPECT_EQ(foo->ThumbExt, ".PNG");
    EXPECT_EQ(page.shownPicture(), state.FInfoPath + "foo.vpk.PNG");

    // Importing the thumbnail that is already in place keeps it.
    prompter.paths.push_back(state.FInfoPath + "foo.vpk.PNG");
    click("ImportThumbBut");
    // The file is still the 40 by 20 image, so importing a file onto itself does not empty or
    // remove it.
    EXPECT_TRUE(QImage(state.FInfoPath + "foo.vpk.PNG").size() == QSize(40, 20));

    // The rescan finds it in its own letter case; a new import of another
    // type replaces it instead of hiding behind it.
    ScanModFolders(state);
    EXPECT_EQ(state.FModList.FindMod("foo.vpk")->ThumbExt, ".PNG");
    const QString jpg = game.path("pictures/new.jpg");
    ASSERT_TRUE(image.save(jpg, "JPG"));
    prompter.paths.push_back(jpg);
    click("ImportThumbBut");
    // The new .jpg does not sit beside the old .PNG, which a .png-first lookup would otherwise
    // keep finding.
    EXPECT_FALSE(game.exists("tf/custom_info/foo.vpk.PNG"));
    ScanModFolders(state);
    EXPECT_EQ(state.FModList.FindMod("foo.vpk")->ThumbExt, ".jpg");
}

TEST_F(Editor, OldThumbnailsGoToTheTrashOrOutOfTheNewOnesWay)
{
    // The lookup takes .png before .jpg before .bmp, whatever the letter case.
    const struct {
        const char *name;
        // Each old file holds its own name as content, so it can be traced wherever it ends up.
        QStringList old; // files of "m" in the info folder before, each holding its own name
        const char *image;
        bool refuse;
        QStringList after;   // files of "m" in the info folder afterwards
        QStringList trashed; // what went to the trash
        QStringList kept;    // the old thumbnails the notice names, where they are now
    } cases[] = {
        {"another type goes to the trash", {"m.png", "m.BMP"}, "new.jpg", false, {"m.jpg"}, {"m.BMP", "m.png"}, {}},
        {"the one replaced goes to the trash", {"m.png"}, "new.png", false, {"m.png"}, {"m.png"}, {}},
        {"refused: one found first moves aside", {"m.png"}, "new.jpg", true, {"m.jpg", "m.png.old"}, {}, {"m.png.old"}},
        {"refused: one found later stays", {"m.bmp"}, "new.jpg", true, {"m.bmp", "m.jpg"}, {}, {"m.bmp"}},
        {"refused: the same name moves aside",
         {"m.png", "m.png.old"},
         "new.png",
         true,
         {"m.png", "m.png.old", "m.png.old2"},
         {},
         {"m.png.old2"}},
        {"refused: the same name in another case",
         {"m.PNG"},
         "new.png",
         true,
         {"m.PNG.old", "m.png"},
         {},
         {"m.PNG.old"}},
    };
    game.write("tf/custom/m/x", "x");
    host.selection = {mod("m", true, true)};
    // Lists the info folder files of "m" other than its info text, sorted.
    const auto filesOfM = [&] {
        QStringList names = QDir(game.info()).entryList({"m.*"}, QDir::Files);
        names.removeAll("m.txt");
        names.sort();
        return names;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh trash per case, so its listing holds only this case's files; refuse() makes it
        // reject what is sent.
        FakeTrash caseTrash;
        if (c.refuse)
            caseTrash.refuse();
        for (const QString &name : filesOfM())
            QFile::remove(game.info() + name);
        for (const QString &old : c.old)
            game.write("tf/custom_info/" + old, old.toUtf8());
        // game.write returns the full path of the written picture, which is queued as the dialog's
        // answer.
        prompter.paths.push_back(game.write(QString("pictures/") + c.image, "new picture"));
        prompter.shown.clear();

        tools.importThumbnail(host.rows());

        EXPECT_EQ(filesOfM(), c.after);
        EXPECT_EQ(entriesOf(caseTrash.files()), c.trashed);
        // The scan shows the new picture, as the record does.
        const KestrelModPtr m = rescanned("m");
        ASSERT_TRUE(m);
        EXPECT_EQ(game.read("tf/custom_info/m" + m->ThumbExt), "new picture");
        // The host's selected record was updated in place to match what the rescan finds.
        EXPECT_EQ(host.selection[0]->ThumbExt, m->ThumbExt);
        // Nothing old is lost: each is in the trash or in the info folder.
        QList<QByteArray> found;
        for (const QString &name : c.after)
            found << game.read("tf/custom_info/" + name);
        for (const QString &name : c.trashed)
            found << filesBelow(caseTrash.files()).value(name);
        for (const QString &old : c.old)
            EXPECT_TRUE(found.contains(old.toUtf8())) << old.toStdString();
        // The user reads which file stays.
        const QStringList notices = prompter.textsOf("notice");
        if (c.kept.isEmpty()) {
            EXPECT_TRUE(notices.isEmpty()) << notices.join("|").toStdString();
            continue;
        }
        ASSERT_EQ(notices.size(), 1);
        for (const QString &name : c.kept)
            EXPECT_TRUE(notices[0].contains("\"" + QDir::toNativeSeparators(game.info() + name) + "\""))
                << notices[0].toStdString();
    }
}

TEST_F(Editor, ThumbnailForEverySelectedMod)
{
    for (const char *n : {"a", "b", "c"})
        game.write(QString("tf/custom/%1/x").arg(n), "x");
    host.selection = {mod("a", true, true), mod("b", true, true), mod("c", true, true)};
    host.autoRefreshOn = false;
    const QString jpg = game.write("pic.jpg", "jpeg-bytes");

    // With no path queued, the dialog counts as cancelled: nothing is copied and no rescan runs.
    tools.importThumbnail(host.rows()); // dialog cancelled
    EXPECT_FALSE(game.exists("tf/custom_info/a.jpg"));
    EXPECT_TRUE(host.scans.isEmpty());

    prompter.paths.push_back(jpg);
    // One pick copies the same picture to every selected mod and updates each record, followed by
    // a single rescan recorded as false since auto refresh is off.
    tools.importThumbnail(host.rows());
    for (const char *n : {"a", "b", "c"})
        EXPECT_EQ(game.read(QString("tf/custom_info/%1.jpg").arg(n)), "jpeg-bytes") << n;
    for (const auto &m : host.selection)
        EXPECT_EQ(m->ThumbExt, ".jpg");
    EXPECT_EQ(host.scans, QList<bool>({false}));
}
