#include "InstallTestSupport.h"

#include "install/ui/InstallManagerPage.h"
#include "listview/ModSort.h"
#include "listview/ui/ModDetailsPanel.h"
#include "listview/ui/ModListView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

using namespace core;
using namespace catalogue;
using namespace install;

namespace {

using Btn = Prompter::Button;

struct InstallPageTest : InstallFixture {
    std::unique_ptr<InstallManagerPage> page;
    void SetUp() override
    {
        InstallFixture::SetUp();
        page = std::make_unique<InstallManagerPage>(state, *installer, prompter, host);
    }
    KestrelModPtr shown(const QString &title) const
    {
        for (const auto &m : page->instListView()->modsInRowOrder())
            if (m->Title == title)
                return m;
        return nullptr;
    }
    // A drop of one row onto another as the user makes it: the view's own
    // drag data, delivered to the view at the target row.
    void dropRowOnRow(const QString &dragged, const QString &target)
    {
        QTreeView *view = page->instListView()->view();
        const QList<KestrelModPtr> rows = page->instListView()->modsInRowOrder();
        auto indexOf = [&](const QString &title) {
            for (int r = 0; r < rows.size(); ++r)
                if (rows[r]->Title == title)
                    return view->model()->index(r, 0);
            return QModelIndex();
        };
        const QModelIndex from = indexOf(dragged), onto = indexOf(target);
        ASSERT_TRUE(from.isValid() && onto.isValid());
        QCoreApplication::processEvents(); // lays the view out
        std::unique_ptr<QMimeData> data(view->model()->mimeData({from}));
        const QPoint at = view->visualRect(onto).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        ASSERT_TRUE(move.isAccepted()) << "the view refuses the drop";
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
    }
};

} // namespace

TEST_F(InstallPageTest, ButtonsFollowTheInstallManagerAndRowsFollowTheScan)
{
    EXPECT_FALSE(page->instSelBut()->isEnabled());
    EXPECT_FALSE(page->cancelBut()->isEnabled());
    EXPECT_TRUE(page->instListView()->isEnabled()); // enabled until the first closing
    // Staged mods have no place in the game's load order yet.
    EXPECT_TRUE(page->instListView()->view()->isColumnHidden(listview::kOrderColumn));
    EXPECT_EQ(page->instSelBut()->text(), "Install Selected");
    EXPECT_EQ(page->cancelBut()->text(), "Finish installing");

    page->resize(900, 600);
    page->show();
    writeZip(downloads.path("pack.zip"), {{"ModA/materials/a.vtf", "a"},
                                          {"Over/o.txt", "o"},
                                          {"x.vpk", "v"},
                                          {"x.vpk.txt", "Title=Package X\r\nAuthor=Ann"}});
    prompter.answers = {Btn::Ok};
    installer->InstallFile(downloads.path("pack.zip"));
    EXPECT_TRUE(page->instSelBut()->isEnabled());
    EXPECT_TRUE(page->cancelBut()->isEnabled());
    QStringList titles;
    for (const auto &m : page->instListView()->modsInRowOrder())
        titles << m->Title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"ModA", "Over", "Package X"}));
    EXPECT_EQ(page->instListView()->checkedMods().size(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy cursor ended

    // The details panel describes the staged record.
    page->instListView()->selectMod(shown("Package X"));
    EXPECT_TRUE(page->instPanel()->leftText().startsWith("File: x.vpk\n"));
    EXPECT_TRUE(page->instPanel()->hyperText().contains("Ann"));

    // Ticking the override shows the hint and leaves it unticked.
    page->instListView()->setChecked(shown("Over"), true);
    EXPECT_FALSE(page->instListView()->isChecked(shown("Over")));
    EXPECT_EQ(prompter.textsOf("notice"),
              QStringList{"Drag overrides to the main modification in the list to install it"});

    // Dropping the override onto ModA merges it and lists the folder afresh;
    // the rescan frees the rows the drop came from.
    prompter.answers = {Btn::Ok};
    dropRowOnRow("Over", "ModA");
    EXPECT_EQ(prompter.shown.back().caption, "Override?");
    EXPECT_EQ(game.read("tf/custom_info/unzip/pack/ModA/o.txt"), "o");
    EXPECT_EQ(shown("Over"), nullptr);
    EXPECT_NE(shown("ModA"), nullptr);
    EXPECT_NE(shown("Package X"), nullptr);

    // Install the two rows left: the page closes the install manager.
    page->instListView()->setChecked(shown("ModA"), true);
    page->instListView()->setChecked(shown("Package X"), true);
    page->instSelBut()->click();
    EXPECT_EQ(lastShown(), "Success|2 Modification installed.");
    EXPECT_TRUE(game.exists("tf/custom/ModA/o.txt"));
    EXPECT_TRUE(game.exists("tf/custom_info/x.vpk.txt"));
    EXPECT_EQ(page->instListView()->modsInRowOrder().size(), 0);
    EXPECT_FALSE(page->instListView()->isEnabled());
    EXPECT_FALSE(page->instSelBut()->isEnabled());
    EXPECT_EQ(host.calls.last(), "MainPage");
}

TEST_F(InstallPageTest, ErrorsOfAHandlerAreShownAndTheCursorRestored)
{
    downloads.write("bad.zip", "not an archive");
    // Reached as the main window does: through a guarded call on the page.
    writeZip(downloads.path("ok.zip"), {{"M/cfg/a.cfg", "a"}});
    prompter.answers = {Btn::Ok, Btn::Ok};
    installer->InstallFile(downloads.path("ok.zip"));
    EXPECT_THROW(installer->InstallFile(downloads.path("bad.zip")), std::exception);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(page->instListView()->modsInRowOrder().size(), 1); // the earlier archive still listed
}
