#include "catalogue/AppState.h"
#include "listview/ModSort.h"
#include "listview/ui/ModListModel.h"
#include "listview/ui/ModListView.h"

#include "QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QIcon>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace listview;

namespace {

KestrelModPtr mod(const QString &title, const QString &category = "Skin", bool folder = true, qint64 size = 1,
                  bool enabled = true, QDate date = QDate(2020, 1, 1))
{
    auto m = std::make_shared<KestrelMod>(title, QDateTime(date, QTime()), size, folder, enabled);
    m->Title = title;
    m->Category = category;
    return m;
}

QStringList titles(const QList<KestrelModPtr> &mods)
{
    QStringList out;
    for (const auto &m : mods)
        out << m->Title;
    return out;
}

// What QAbstractItemModelTester reports (category qt.modeltest) while it lives;
// other messages go on to the handler that was there before.
class ModelTesterReports {
public:
    ModelTesterReports()
    {
        s_reports = &m_reports;
        s_previous = qInstallMessageHandler(&collect);
    }
    ~ModelTesterReports()
    {
        qInstallMessageHandler(s_previous);
        s_reports = nullptr;
    }
    ModelTesterReports(const ModelTesterReports &) = delete;
    ModelTesterReports &operator=(const ModelTesterReports &) = delete;
    const QStringList &reports() const { return m_reports; }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_reports && type != QtDebugMsg && type != QtInfoMsg && qstrcmp(context.category, "qt.modeltest") == 0)
            s_reports->append(text);
        else if (s_previous)
            s_previous(type, context, text);
    }
    QStringList m_reports;
    static inline QStringList *s_reports = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

TEST(CompareModRows, CaptionsFoldOnlyAsciiLetters)
{
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"alpha", "Alpha", 0}, {"Alpha", "Alpha2", -1},
        {"b", "A", 1},         {"_x", "ax", 1}, // letters fold to upper case, so "_" (0x5F) sorts after them
        {"Zeta", "[", -1},     {"", "a", -1},
    };
    for (const auto &c : cases) {
        const int r = compareCaptions(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(CompareModRows, ColumnsAndDirection)
{
    auto pkg = mod("p", "HUD", false, 50, true, QDate(2021, 1, 1));
    auto dir = mod("d", "Skin", true, 10, true, QDate(2020, 1, 1));
    EXPECT_LT(CompareModRows(*pkg, *dir, 1, false), 0); // packages before folders
    EXPECT_GT(CompareModRows(*pkg, *dir, 2, false), 0);
    EXPECT_GT(CompareModRows(*pkg, *dir, 3, false), 0);
    EXPECT_LT(CompareModRows(*pkg, *dir, 4, false), 0);
    EXPECT_LT(CompareModRows(*pkg, *dir, 2, true), 0);
}

struct ListFixture : ::testing::Test {
    AppState state;
    SortOrder sortOrder; // as the window shares it between its lists
    ModListView *view = nullptr;
    std::unique_ptr<ModListView> holder;
    void fill(std::initializer_list<KestrelModPtr> mods)
    {
        state.FModList.Clear();
        for (const auto &m : mods)
            state.FModList.Add(m);
        if (!holder) {
            holder = std::make_unique<ModListView>(state.FModList);
            view = holder.get();
            view->shareSortOrder(sortOrder);
        }
        view->refill();
    }
    void clickHeader(int column) { emit view->view()->header()->sectionClicked(column); }
};

TEST_F(ListFixture, HeaderClicksToggleTheSharedSortState)
{
    fill({mod("b", "Skin", true, 30, true, QDate(2022, 1, 1)), mod("a", "HUD", true, 10, true, QDate(2023, 1, 1)),
          mod("c", "Sound", true, 20, true, QDate(2021, 1, 1))});
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"a", "b", "c"}));
    clickHeader(2);
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"a", "c", "b"}));
    clickHeader(2);
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"b", "c", "a"}));
    clickHeader(3);
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"c", "b", "a"}));
    clickHeader(3);
    // A refill keeps the sort: newest first.
    view->refill();
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"a", "b", "c"}));
    EXPECT_EQ(sortOrder.column, 3);
    EXPECT_TRUE(sortOrder.descending);
}

TEST_F(ListFixture, SortStateIsSharedBetweenLists)
{
    TModList installList;
    installList.Add(mod("x"));
    ModListView install(installList);
    install.shareSortOrder(sortOrder);
    install.refill();
    fill({mod("a", "Sound"), mod("b", "HUD")});
    emit install.view()->header()->sectionClicked(4);
    view->refill();
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"b", "a"}));
}

TEST_F(ListFixture, GroupingHeadersCountRows)
{
    fill({});
    view->setGrouping(ModListView::Grouping::ByEnabled);
    EXPECT_EQ(view->groupHeaders(), QStringList({"Enabled (0/0)", "Disabled (0/0)"}));
    view->setGrouping(ModListView::Grouping::ByType);
    EXPECT_EQ(view->groupHeaders(), QStringList({"Folder (0/0)", "VPK (0/0)"}));
    view->setGrouping(ModListView::Grouping::ByCategory);
    EXPECT_TRUE(view->groupHeaders().isEmpty());

    // Row order a..e gives categories Skin, HUD, Skin, HUD, Sound.
    fill({mod("a", "Skin", true, 1, true), mod("b", "HUD", false, 1, false), mod("c", "Skin", false, 1, true),
          mod("d", "HUD", true, 1, false), mod("e", "Sound", true, 1, false)});
    EXPECT_EQ(view->groupHeaders(), QStringList({"Skin (2/5)", "HUD (2/5)", "Sound (1/5)"}));
    view->setGrouping(ModListView::Grouping::ByEnabled);
    EXPECT_EQ(view->groupHeaders(), QStringList({"Enabled (2/5)", "Disabled (3/5)"}));
    view->setGrouping(ModListView::Grouping::ByType);
    EXPECT_EQ(view->groupHeaders(), QStringList({"Folder (3/5)", "VPK (2/5)"}));

    // Re-sorting changes the order in which categories are met.
    view->setGrouping(ModListView::Grouping::ByCategory);
    clickHeader(0);
    EXPECT_EQ(view->groupHeaders(), QStringList({"Sound (1/5)", "HUD (2/5)", "Skin (2/5)"}));
    view->setGrouping(ModListView::Grouping::None);
    EXPECT_TRUE(view->groupHeaders().isEmpty());
}

TEST_F(ListFixture, CategoriesAreCaseSensitiveAndEmptyGivesJustTheCount)
{
    fill({mod("a", "Skin"), mod("b", "skin"), mod("c", "")});
    view->setGrouping(ModListView::Grouping::ByCategory);
    EXPECT_EQ(view->groupHeaders(), QStringList({"Skin (1/3)", "skin (1/3)", " (1/3)"}));
}

TEST_F(ListFixture, SelectionIsInRowOrderAndSurvivesRegrouping)
{
    auto a = mod("a"), b = mod("b"), c = mod("c");
    fill({c, a, b});
    view->selectMod(c);
    view->selectMod(a);
    EXPECT_EQ(titles(view->selectedMods()), QStringList({"a", "c"}));
    view->setGrouping(ModListView::Grouping::ByEnabled);
    EXPECT_EQ(titles(view->selectedMods()), QStringList({"a", "c"}));
    view->refill();
    EXPECT_TRUE(view->selectedMods().isEmpty());
}

// Qt's model tester watches the list's model, which sorts, filters and groups
// itself, through every kind of change: fill, refill, sort, grouping, filter,
// check box and new content marks, with rows shown, hidden and in groups.
TEST_F(ListFixture, ModelStaysConsistentThroughEveryChange)
{
    auto hud = mod("Cobalt HUD", "HUD", true, 4096, true, QDate(2024, 3, 1));
    auto sound = mod("quiet_minigun.vpk", "Sound", false, 900, false, QDate(2023, 5, 2));
    auto skin = mod("scattergun_dir.vpk", "Skin", false, 120000, true, QDate(2022, 7, 3));
    auto hitsound = mod("hitsound", "Sound", true, 12, false, QDate(2021, 9, 4));
    fill({hud, sound, skin, hitsound});

    const ModelTesterReports reports;
    QAbstractItemModel *model = view->view()->model();
    const QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const auto marksRedrawn = [model] { static_cast<ModListModel *>(model)->contentIndexUpdated(); };
    using G = ModListView::Grouping;
    for (const G grouping : {G::None, G::ByEnabled, G::ByType, G::ByCategory}) {
        SCOPED_TRACE(static_cast<int>(grouping));
        view->setGrouping(grouping);
        for (int column = 0; column < kModColumns; ++column) {
            clickHeader(column);
            clickHeader(column);
        }
        view->setChecked(sound, true);
        marksRedrawn();
        for (const char *text : {"sound", "zzz", "o", ""}) {
            view->setFilterText(QLatin1String(text));
            view->setChecked(hud, !view->isChecked(hud)); // hidden by "sound" and "zzz"
            marksRedrawn();
        }
        view->selectAll();
        view->refill(ModListView::Selection::KeptByName);
        fill({skin, hitsound});
        fill({});
        marksRedrawn();
        fill({hud, sound, skin, hitsound});
    }
    EXPECT_EQ(reports.reports(), QStringList());
}

TEST_F(ListFixture, FillDoesNotReportCheckChanges)
{
    int reported = 0;
    fill({mod("a")});
    QObject::connect(view, &ModListView::modChecked, [&] { ++reported; });
    view->refill();
    EXPECT_EQ(reported, 0);
    EXPECT_FALSE(view->filling());
    view->setChecked(state.FModList[0], false);
    EXPECT_EQ(reported, 1);
}

// Every date of the year fits the Modified column uncut.
TEST(ModListLook, TheDateColumnFitsEveryDate)
{
    TModList records;
    for (int month = 1; month <= 12; ++month)
        records.Add(mod(QStringLiteral("m%1").arg(month), "Skin", true, 1, true, QDate(2026, month, 28)));
    ModListView list(records);
    list.refill();
    const QTreeView *view = list.view();
    for (const KestrelModPtr &m : records) {
        const QString shown = list.columnTexts(m).at(2);
        EXPECT_LE(view->fontMetrics().horizontalAdvance(shown) + 12, view->columnWidth(3)) << shown.toStdString();
    }
}

// A mod with names the game on Linux cannot find has a warning icon by its
// name and the reason as the name's tip; its other columns and other mods
// keep their texts as tips and show no icon.
TEST(ModListModel, LinuxNameWarningOnTheNameColumnOnly)
{
    auto bad = mod("HUD");
    bad->LinuxNameProblem = "The folder name \"HUD\" has capital letters";
    auto good = mod("hud");
    ModListModel model;
    std::vector<ModListModel::Row> rows;
    rows.push_back({bad, true, {"HUD", "Folder", "1 B", "1/1/20", "Skin"}});
    rows.push_back({good, true, {"hud", "Folder", "1 B", "1/1/20", "Skin"}});
    model.setRows(std::move(rows));

    const QVariant icon = model.data(model.indexOfRow(0, 0), Qt::DecorationRole);
    ASSERT_TRUE(icon.canConvert<QIcon>());
    EXPECT_FALSE(icon.value<QIcon>().isNull());
    EXPECT_EQ(model.data(model.indexOfRow(0, 0), Qt::ToolTipRole).toString(),
              "Will not load on Linux: The folder name \"HUD\" has capital letters");
    EXPECT_EQ(model.data(model.indexOfRow(0, 0), Qt::DisplayRole).toString(), "HUD");
    EXPECT_EQ(model.data(model.indexOfRow(0, 1), Qt::ToolTipRole).toString(), "Folder");
    EXPECT_FALSE(model.data(model.indexOfRow(0, 1), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(model.indexOfRow(1, 0), Qt::DecorationRole).isValid());
    EXPECT_EQ(model.data(model.indexOfRow(1, 0), Qt::ToolTipRole).toString(), "hud");
}

// The filter keeps rows whose title, file name or category holds the text,
// ignoring case; group counts follow what is shown, and the selection keeps
// the mods still shown. The sorted column shows its arrow.
TEST_F(ListFixture, FilterNarrowsRowsGroupsAndSelection)
{
    auto hud = mod("Cobalt HUD", "HUD");
    auto sound = mod("Quiet Minigun", "Sound");
    auto skin = mod("Café Scattergun", "Skin");
    skin->Name = "scattergun_cafe"; // the file name differs from the title
    fill({hud, sound, skin});
    const struct {
        const char *text;
        QStringList shown; // titles, in row order
    } cases[] = {
        {"", {"Café Scattergun", "Cobalt HUD", "Quiet Minigun"}},
        {"hud", {"Cobalt HUD"}},                // title and category, any case
        {"SOUND", {"Quiet Minigun"}},           // category
        {"_cafe", {"Café Scattergun"}},         // file name only
        {"CAFÉ", {"Café Scattergun"}},          // beyond ASCII
        {"zzz", {}},                            // nothing
        {"(.*)[", {}},                          // plain text, not a pattern
        {"o", {"Cobalt HUD", "Quiet Minigun"}}, // title or category; a long text below
    };
    for (const auto &c : cases) {
        view->setFilterText(QString::fromUtf8(c.text));
        QStringList shown;
        for (int r = 0; r < view->view()->model()->rowCount(); ++r)
            shown << view->view()->model()->index(r, 0).data().toString();
        EXPECT_EQ(shown, c.shown) << c.text;
    }
    view->setFilterText(QString(100000, u'x'));
    EXPECT_EQ(view->view()->model()->rowCount(), 0);

    view->setFilterText("");
    view->selectAll();
    view->setFilterText("o");
    EXPECT_EQ(titles(view->selectedMods()), QStringList({"Cobalt HUD", "Quiet Minigun"}));
    view->setGrouping(ModListView::Grouping::ByType);
    EXPECT_EQ(view->groupHeaders(), QStringList({"Folder (2/2)", "VPK (0/2)"}));
    view->refill(); // a rescan keeps the filter
    EXPECT_EQ(view->groupHeaders(), QStringList({"Folder (2/2)", "VPK (0/2)"}));
    view->setFilterText("");
    EXPECT_EQ(view->groupHeaders(), QStringList({"Folder (3/3)", "VPK (0/3)"}));

    clickHeader(2);
    EXPECT_TRUE(view->view()->header()->isSortIndicatorShown());
    EXPECT_EQ(view->view()->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(view->view()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(2);
    EXPECT_EQ(view->view()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The Order column shows the place in the game's load order, sorts the mods
// the game does not load last, and is hidden where nothing is loaded yet.
TEST_F(ListFixture, TheOrderColumnShowsTheGamesLoadOrder)
{
    auto first = mod("zeta");
    first->LoadOrder = 1;
    auto second = mod("alpha");
    second->LoadOrder = 2;
    auto off = mod("beta", "Skin", true, 1, false);
    fill({first, second, off});
    EXPECT_EQ(view->view()->model()->headerData(kOrderColumn, Qt::Horizontal).toString(), "Order");
    clickHeader(kOrderColumn);
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"zeta", "alpha", "beta"}));
    QStringList orders;
    for (int r = 0; r < 3; ++r)
        orders << view->view()->model()->index(r, kOrderColumn).data().toString();
    EXPECT_EQ(orders, QStringList({"1", "2", ""}));
    clickHeader(kOrderColumn);
    EXPECT_EQ(titles(view->modsInRowOrder()), QStringList({"beta", "alpha", "zeta"}));
    // The details panel's four texts stay Format, Size, Modified, Category.
    EXPECT_EQ(view->columnTexts(first).size(), 4);
}
