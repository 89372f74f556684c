/*
 * Tests the table framework: screens that set up a table target and a table view, section and row
 * nodes that supply counts, heights and tap actions, cell loading and reuse, the empty-data
 * placeholder, header sizing and the pull-to-refresh header. rowsData builds node data, ListScreen
 * makes CountingTableCell cells, logs selections and supplies an empty view, and QuietScreen
 * implements none of the table interfaces so the target's defaults are used. CountingTableCell's
 * static counter, reset by the Tables fixture, is how tests tell a newly built cell from a reused
 * one. The empty-view layout test runs once for each logical screen the harness provides.
 */
#include "BLUI/Common/BLBaseTableViewCell.h"
#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

using platform::IndexPath;

namespace {

// built counts every cell initialization across all instances; the label is made there so any cell
// handed out, new or reused, already has one to set text on.
class CountingTableCell : public BLBaseTableViewCell {
public:
    using BLBaseTableViewCell::BLBaseTableViewCell;
    static inline int built = 0;
    // Static, so it hides the base class's heightOfDefault rather than overriding it; the reuse
    // test checks 60 here against 0 for the base.
    static double heightOfDefault() { return 60; }
    platform::Label* label = nullptr;
    void initializeOnCellLoaded() override
    {
        BLBaseTableViewCell::initializeOnCellLoaded();
        ++built;
        label = new platform::Label(contentView());
    }
};

// A list screen: it makes the cells, takes the selection and supplies the
// empty-state view; the nodes answer counts and heights.
class ListScreen : public BLViewController,
                   public platform::TableViewCellSource,
                   public platform::TableViewDelegate,
                   public platform::EmptyDataSetSource {
public:
    // Stays null unless a test sets it, and then selections are not recorded.
    QStringList* log = nullptr;
    // A QPointer lets the test observe the placeholder being destroyed after a filled reload.
    QPointer<BLTableEmptyView> emptyView;

    void viewDidLoad() override
    {
        BLViewController::viewDidLoad();
        addNavigation();
        setupTableTarget();
        setupTableView(platform::TableView::Style::Plain);
    }
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* table, const IndexPath& path) override
    {
        auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<CountingTableCell>(table);
        cell->label->setText(tableTarget()->rowNodeAtIndexPath(path)->title());
        return cell;
    }
    // Logs the row and whether any row is still selected; the tap test expects 0, showing
    // deselection happens before the screen is told.
    void didSelectRowAtIndexPath(platform::TableView* table, const IndexPath& path) override
    {
        if (log)
            *log << QStringLiteral("screen %1 selected=%2").arg(path.row).arg(table->indexPathForSelectedRow().has_value());
    }
    // Each call builds a new view and remembers only the latest one.
    QWidget* customViewForEmptyDataSet(platform::ScrollView*) override
    {
        auto* view = new BLTableEmptyView;
        view->imageView()->setImageNamed(QStringLiteral("icon_notice_empty_page"));
        view->label()->setText(QStringLiteral("暂无入驻播主"));
        emptyView = view;
        return view;
    }
    // True keeps the table scrollable while the placeholder is up, even after the test has
    // disabled scrolling.
    bool emptyDataSetShouldAllowScroll(platform::ScrollView*) override { return true; }
};

// A screen that answers no table question of its own.
class QuietScreen : public BLViewController {
public:
    void viewDidLoad() override
    {
        BLViewController::viewDidLoad();
        setupTableTarget();
        setupTableView(platform::TableView::Style::Plain);
    }
};

// Builds sections by rows nodes whose titles restart from row 0 in each section; actions are
// attached only when withActions is set and a log is given, each logging its row index and its
// node's title.
BLTableData rowsData(int sections, int rows, QStringList* log = nullptr, bool withActions = true)
{
    BLTableData data = BLMakeTableData();
    for (int s = 0; s < sections; ++s) {
        auto section = std::make_shared<BLTableSectionNode>();
        for (int r = 0; r < rows; ++r) {
            auto node = std::make_shared<BLTableRowNode>();
            node->setTitle(QStringLiteral("行 %1").arg(r));
            if (withActions && log) {
                node->setActionBlock([log, r](BLTableRowNode* self) {
                    *log << QStringLiteral("action %1 %2").arg(r).arg(self->title());
                });
            }
            section->rowNodeArray().append(node);
        }
        data->append(section);
    }
    return data;
}

struct Tables : ::testing::Test {
    bltest::ScreenHarness harness;
    QStringList log;
    // The counter is static and survives between tests, so it is zeroed for each one.
    Tables() { CountingTableCell::built = 0; }

    template <class Screen>
    Screen* show()
    {
        return harness.show<Screen>();
    }
};

} // namespace

TEST(BLTableNodes, DefaultsOfNewNodes)
{
    BLTableRowNode row;
    // Rows default to 44 points high, the figure the height arithmetic below relies on.
    EXPECT_DOUBLE_EQ(row.height(), 44.0);
    EXPECT_FALSE(row.actionBlock());
    BLTableSectionNode section;
    EXPECT_TRUE(section.rowNodeArray().isEmpty());
    EXPECT_DOUBLE_EQ(section.headerHeight(), 0);
    EXPECT_DOUBLE_EQ(section.footerHeight(), 0);
}

// Section 0 rows are 44, 80 and 44, so section 1's header starts at 168; content height is five
// 44-point rows plus 80 plus header 25 plus footer 5, which is 330.
TEST_F(Tables, HeightsAndCountsComeFromTheNodes)
{
    auto* screen = show<ListScreen>();
    BLTableData data = rowsData(2, 3);
    (*data)[0]->rowNodeArray()[1]->setHeight(80);
    (*data)[1]->setHeaderHeight(25);
    (*data)[1]->setFooterHeight(5);
    screen->reloadTableView(data);
    platform::TableView* table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 80);
    EXPECT_EQ(table->rectForHeaderInSection(1), QRectF(0, 44 + 80 + 44, table->width(), 25));
    EXPECT_DOUBLE_EQ(table->contentSize().height(), 44 * 5 + 80 + 25 + 5);
    // The table starts 64 points down, below the navigation added in viewDidLoad, and runs to the
    // bottom of the view.
    EXPECT_EQ(platform::frame(table).top(), 64);
    EXPECT_EQ(platform::frame(table).bottom(), screen->view()->height());
}

TEST_F(Tables, ATapDeselectsThenRunsTheNodeActionThenTheScreen)
{
    auto* screen = show<ListScreen>();
    screen->log = &log;
    screen->reloadTableView(rowsData(1, 3, &log));
    harness.tap(screen->tableView()->cellForRowAtIndexPath({0, 2}));
    // Order expected: the node's action first, then the screen's selection callback, with no row
    // selected by then.
    EXPECT_EQ(log, (QStringList{"action 2 行 2", "screen 2 selected=0"}));
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow().has_value());
}

TEST_F(Tables, ATapWithoutActionOrSelectionOnlyDeselects)
{
    auto* screen = show<QuietScreen>();
    screen->reloadTableViewNormal(rowsData(1, 3, nullptr, false));
    platform::TableView* table = screen->tableView();
    ASSERT_EQ(table->visibleCells().size(), 3) << "cells of the platform's default kind";
    harness.tap(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

TEST_F(Tables, TheTargetGivesTheDefaultWhereTheScreenAdoptsNoInterface)
{
    QuietScreen quiet;
    BLTableTarget target;
    target.setDelegate(&quiet);
    // With a delegate that adopts no table interface, the target returns no cell and no header and
    // does not allow scrolling while empty.
    EXPECT_EQ(target.cellForRowAtIndexPath(nullptr, {0, 0}), nullptr);
    EXPECT_EQ(target.viewForHeaderInSection(nullptr, 0), nullptr);
    EXPECT_FALSE(target.emptyDataSetShouldAllowScroll(nullptr));
}

TEST_F(Tables, TheEmptyViewShowsOnAnEmptyReloadAndGoesOnAFilledOne)
{
    auto* screen = show<ListScreen>();
    platform::TableView* table = screen->tableView();
    table->setScrollEnabled(false);
    // Both data with no sections and sections holding zero rows count as empty.
    for (const BLTableData& empty : {BLMakeTableData(), rowsData(2, 0)}) {
        screen->reloadTableView(empty);
        ASSERT_TRUE(table->isShowingEmptyDataSet());
        EXPECT_EQ(table->emptyDataSetView(), screen->emptyView.data());
        EXPECT_EQ(platform::frame(screen->emptyView), QRectF(QPointF(0, 0), QSizeF(table->size())));
        EXPECT_TRUE(table->isScrollEnabled()) << "pull-down keeps working";
    }
    QPointer<BLTableEmptyView> shown = screen->emptyView;
    screen->reloadTableView(rowsData(1, 2));
    EXPECT_FALSE(table->isShowingEmptyDataSet());
    EXPECT_FALSE(table->isScrollEnabled()) << "the scroll setting from before the placeholder";
    // The placeholder is deleted later rather than at once, so events must run before the pointer
    // goes null.
    bltest::processEvents();
    EXPECT_TRUE(shown.isNull());

    // The plain reload leaves an empty table without any placeholder.
    screen->reloadTableViewNormal(BLMakeTableData());
    EXPECT_FALSE(table->isShowingEmptyDataSet());
    EXPECT_EQ(table->visibleCells().size(), 0);
}

// The table keeps reading the same shared data: a row appended after the reload shows up on the
// next reloadData as a third row.
TEST_F(Tables, TheTableReadsTheDataArrayItWasGiven)
{
    auto* screen = show<ListScreen>();
    BLTableData data = rowsData(1, 2);
    screen->reloadTableView(data);
    (*data)[0]->rowNodeArray().append(std::make_shared<BLTableRowNode>());
    screen->tableView()->reloadData();
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
}

TEST_F(Tables, AReusedCellIsNotBuiltAgain)
{
    auto* screen = show<ListScreen>();
    screen->reloadTableView(rowsData(1, 500));
    platform::TableView* table = screen->tableView();
    // Scrolling down through all 500 rows in 97-point steps builds at most one screenful of cells
    // plus two.
    for (double y = 0; y < 500 * 44; y += 97)
        table->setContentOffset(QPointF(0, y));
    const int firstBuild = CountingTableCell::built;
    EXPECT_LE(firstBuild, int(table->height() / 44) + 2) << "about a screenful of cells";
    // Scrolling back up in 61-point steps must reuse the cells already built.
    for (double y = 500 * 44; y > 0; y -= 61)
        table->setContentOffset(QPointF(0, y));
    EXPECT_EQ(CountingTableCell::built, firstBuild) << "scrolling back builds nothing";
    screen->reloadTableView(rowsData(1, 2)); // most cells now wait for reuse
    auto* reused = BLBaseTableViewCell::loadCellFromCode4TableView<CountingTableCell>(table);
    EXPECT_EQ(CountingTableCell::built, firstBuild) << "a waiting cell is handed out as it is";
    // The default reuse identifier is the cell class's qualified name, anonymous namespace
    // included.
    EXPECT_EQ(reused->reuseIdentifier(), QStringLiteral("(anonymous namespace)::CountingTableCell"));
    // No cell waits under the identifier x, so a new one is built; the test owns it and deletes
    // it.
    auto* fresh = BLBaseTableViewCell::loadCellFromCodeWithReuseIdentifier<CountingTableCell>(QStringLiteral("x"));
    EXPECT_EQ(CountingTableCell::built, firstBuild + 1);
    // A new cell has no selection style until setBLCellSelectedStyle switches it to gray.
    EXPECT_EQ(fresh->selectionStyle(), platform::TableViewCell::SelectionStyle::None);
    fresh->setBLCellSelectedStyle();
    EXPECT_EQ(fresh->selectionStyle(), platform::TableViewCell::SelectionStyle::Gray);
    delete fresh;
    EXPECT_DOUBLE_EQ(CountingTableCell::heightOfDefault(), 60);
    EXPECT_DOUBLE_EQ(BLBaseTableViewCell::heightOfDefault(), 0);
}

TEST_F(Tables, InterfaceFileLoadersMakeTheCellInCode)
{
    auto* screen = show<ListScreen>();
    // The interface-file name is the class's qualified name, and loading from it still builds the
    // cell in code, owned here by a unique_ptr.
    EXPECT_EQ(BLBaseTableViewCell::xibFileName<CountingTableCell>(), QStringLiteral("(anonymous namespace)::CountingTableCell"));
    std::unique_ptr<CountingTableCell> loaded(BLBaseTableViewCell::loadCellFromXib<CountingTableCell>());
    EXPECT_EQ(CountingTableCell::built, 1);
    ASSERT_NE(loaded->label, nullptr) << "built in code";
    EXPECT_EQ(loaded->reuseIdentifier(), BLBaseTableViewCell::xibFileName<CountingTableCell>());

    screen->reloadTableView(rowsData(1, 3));
    // Reloading three rows down to one leaves cells waiting for reuse.
    const int shown = CountingTableCell::built;
    screen->reloadTableView(rowsData(1, 1));
    auto* reused = BLBaseTableViewCell::loadCellFromXib4TableView<CountingTableCell>(screen->tableView());
    EXPECT_EQ(CountingTableCell::built, shown) << "a waiting cell is handed out as it is";
    EXPECT_NE(reused, nullptr);
}

TEST_F(Tables, TheHeaderViewTakesItsFittingHeight)
{
    auto* screen = show<ListScreen>();
    screen->reloadTableView(rowsData(1, 2));
    auto* header = new platform::View;
    auto* tall = new platform::View;
    platform::addSubview(header, tall);
    // The child is pinned to the header's edges at height 130, while the header starts only 10
    // high; resizing takes the fitting height and moves the first row down to 130.
    platform::Constraints::make(tall).left(0).top(0).right(0).height(130).bottom(0);
    platform::setFrame(header, QRectF(0, 0, screen->tableView()->width(), 10));
    screen->tableView()->setTableHeaderView(header);
    screen->resizeTableViewHeader();
    EXPECT_DOUBLE_EQ(platform::frame(header).height(), 130);
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).top(), 130);
}

TEST_F(Tables, LiveHeaderAnimatesItsThreeFramesOnlyWhileRefreshing)
{
    auto* screen = show<ListScreen>();
    int refreshes = 0;
    auto* header = BLLiveTableHeaderView::headerWithRefreshingBlock([&] { ++refreshes; });
    platform::setRefreshHeader(screen->tableView(), header);
    // Both the refreshing and idle states hold three frames.
    const QList<platform::Image> frames = header->images(platform::RefreshComponent::State::Refreshing);
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].name(), QStringLiteral("pic_me_loading01"));
    EXPECT_EQ(frames[2].name(), QStringLiteral("pic_me_loading03"));
    EXPECT_EQ(header->images(platform::RefreshComponent::State::Idle).size(), 3);
    EXPECT_TRUE(header->lastUpdatedTimeLabel()->isHidden());
    header->beginRefreshing();
    bltest::processEvents();
    EXPECT_TRUE(header->gifView()->isAnimating());
    EXPECT_EQ(refreshes, 1);
    // A second beginRefreshing while already refreshing does not run the block again.
    header->beginRefreshing();
    bltest::processEvents();
    EXPECT_EQ(refreshes, 1);
    header->endRefreshing();
    EXPECT_FALSE(header->gifView()->isAnimating());
}

// The parameter is a logical screen name passed to the harness.
class EmptyViewScreens : public ::testing::TestWithParam<QString> {};

TEST_P(EmptyViewScreens, EmptyViewSitsAboveTheCentre)
{
    bltest::ScreenHarness harness(GetParam());
    auto* screen = harness.show<ListScreen>();
    screen->reloadTableView(BLMakeTableData());
    BLTableEmptyView* empty = screen->emptyView;
    ASSERT_NE(empty, nullptr);
    platform::layoutIfNeeded(empty);
    const QRectF table = platform::frame(screen->tableView());
    const QRectF container = platform::frame(empty->containerView());
    EXPECT_DOUBLE_EQ(container.width(), table.width());
    EXPECT_DOUBLE_EQ(container.height(), 100);
    // The container is centred 64 points above the table's middle; for a table 600 high its centre
    // sits at y 236.
    EXPECT_DOUBLE_EQ(container.center().y(), table.height() / 2 - 64);
    EXPECT_EQ(platform::frame(empty->imageView()).size(), QSizeF(60, 60));
    EXPECT_DOUBLE_EQ(platform::frame(empty->imageView()).center().x(), table.width() / 2);
    // The label is inset 30 points on each side, 80 points down in its container and 20 points
    // high.
    EXPECT_EQ(platform::frame(empty->label()), QRectF(30, 80, table.width() - 60, 20));
    EXPECT_EQ(empty->label()->textColor(), QColor(0x9B, 0x9B, 0x98));
    // A freshly made empty view carries its own default text, unlike the one ListScreen sets.
    EXPECT_EQ(BLTableEmptyView().label()->text(), QStringLiteral("暂无关注"));
    EXPECT_FALSE(harness.grab(QStringLiteral("table-empty-") + GetParam()).isEmpty());
}

// Each instance is named by the part of the screen name before its '@'.
INSTANTIATE_TEST_SUITE_P(BLTableEmptyView, EmptyViewScreens, ::testing::ValuesIn(bltest::logicalScreens()),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });
