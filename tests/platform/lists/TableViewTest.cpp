/*
 * Drives a TableView through a thousand-row scroll, rows of varied height, tapping, inserts and
 * deletes with a selection, and the empty-state placeholder. It also covers the table header,
 * scrolling to a row, pinned section headers and separator lines drawn in a grab. The Rows object
 * is the data source, the delegate and the empty-data-set source. It gives every section header a
 * height of 30 and, unless a test changes it, one section of 1000 rows of 44. Tests set
 * rowsPerSection to match each change before asking the table to reload, insert or delete. The
 * free functions indexPathAfterInserting and indexPathAfterDeleting are checked on their own.
 */
#include "platform/ManualTime.h"
#include "platform/ui/TableView.h"

#include "support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using platform::IndexPath;
using platform::TableView;
using platform::TableViewCell;

namespace {

// A table of numbered rows, counting the cells it had to make.
struct Rows : platform::TableViewDataSource, platform::TableViewDelegate, platform::EmptyDataSetSource {
    // One entry per section, read on each reload, insert or delete.
    QList<int> rowsPerSection{1000};
    std::function<double(const IndexPath&)> height = [](const IndexPath&) { return 44.0; };
    // This counts only cells made because dequeue found none free, which measures reuse.
    int cellsMade = 0;
    QStringList log;
    QWidget* emptyView = nullptr;
    bool scrollWhileEmpty = true;

    int numberOfSectionsInTableView(TableView*) override { return int(rowsPerSection.size()); }
    int numberOfRowsInSection(TableView*, int section) override { return rowsPerSection[section]; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Default, QStringLiteral("row"));
            ++cellsMade;
        }
        // The name is set on reused cells too, so it always reflects the row last asked for.
        cell->setObjectName(QStringLiteral("row %1.%2").arg(path.section).arg(path.row));
        return cell;
    }
    double heightForRowAtIndexPath(TableView*, const IndexPath& path) override { return height(path); }
    double heightForHeaderInSection(TableView*, int) override { return 30; }
    QWidget* viewForHeaderInSection(TableView*, int section) override
    {
        auto* header = new platform::View;
        header->setObjectName(QStringLiteral("header %1").arg(section));
        return header;
    }
    void didSelectRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        // Logging whether a selection already exists shows that the table selects before telling
        // the delegate.
        log << QStringLiteral("select %1 (selected: %2)").arg(path.row).arg(table->indexPathForSelectedRow().has_value());
    }
    void didDeselectRowAtIndexPath(TableView*, const IndexPath& path) override
    {
        log << QStringLiteral("deselect %1").arg(path.row);
    }
    QWidget* customViewForEmptyDataSet(platform::ScrollView*) override
    {
        // Each call makes a new view and remembers the newest, so a test can compare it with the
        // view the table shows.
        emptyView = new platform::View;
        return emptyView;
    }
    bool emptyDataSetShouldAllowScroll(platform::ScrollView*) override { return scrollWhileEmpty; }
};

struct Tables : ::testing::Test {
    platform::ManualTime time;
    Rows rows;
    TableView table;
    Tables()
    {
        // The table is 667 − 64 = 603 high.
        platform::setFrame(&table, QRectF(0, 0, 375, 667 - 64));
        table.setDataSource(&rows);
        table.setTableDelegate(&rows);
    }
};

} // namespace

TEST_F(Tables, AThousandRowsScrollWithOnlyTheVisibleCells)
{
    table.reloadData();
    // This is ceil(603 / 44) + 1 = 14 + 1 = 15.
    const int visible = int(std::ceil((667 - 64) / 44.0)) + 1;
    EXPECT_LE(table.visibleCells().size(), visible);
    // Steps of 37 are not a multiple of 44, so rows cross both edges at varied points.
    for (double y = 0; y < table.contentSize().height(); y += 37)
        table.setContentOffset(QPointF(0, y));
    // Neither the live cells nor the cells ever made may pass 17 across the whole scroll.
    EXPECT_LE(table.liveCellCount(), visible + 2);
    EXPECT_LE(rows.cellsMade, visible + 2);
    // The content height is 1000 × 44 = 44000 plus the 30 header.
    EXPECT_GT(table.contentSize().height(), 44000.0);
    EXPECT_NE(table.cellForRowAtIndexPath({0, 999}), nullptr) << "the last row is on screen at the end";
}

TEST_F(Tables, VariableHeightsStackInOrder)
{
    rows.rowsPerSection = {3, 2};
    // Rows 0, 1 and 2 are 20, 30 and 40 high in each section.
    rows.height = [](const IndexPath& path) { return 20.0 + path.row * 10; };
    table.reloadData();
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}), QRectF(0, 30, 375, 20));
    // Section 0 runs: header 0..30, rows 30..50, 50..80 and 80..120.
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 2}), QRectF(0, 30 + 20 + 30, 375, 40));
    EXPECT_EQ(table.rectForHeaderInSection(1), QRectF(0, 120, 375, 30));
    // Section 1 runs: header 120..150, row 0 at 150..170 and row 1 at 170..200. That puts y = 175
    // in row 1.1.
    EXPECT_EQ(table.rectForRowAtIndexPath({1, 1}), QRectF(0, 170, 375, 30));
    ASSERT_NE(table.headerViewForSection(1), nullptr);
    EXPECT_EQ(platform::frame(table.headerViewForSection(1)), QRectF(0, 120, 375, 30));
    EXPECT_EQ(table.indexPathForRowAtPoint(QPointF(10, 175)), (IndexPath{1, 1}));
}

TEST_F(Tables, ATapSelectsBeforeTellingTheDelegate)
{
    rows.rowsPerSection = {5};
    table.show();
    table.reloadData();
    QTest::mouseClick(table.cellForRowAtIndexPath({0, 1}), Qt::LeftButton);
    QTest::mouseClick(table.cellForRowAtIndexPath({0, 3}), Qt::LeftButton);
    // Tapping row 3 deselects row 1 before row 3 is selected. In both select entries the selection
    // already exists, and arg prints true as 1.
    EXPECT_EQ(rows.log, (QStringList{"select 1 (selected: 1)", "deselect 1", "select 3 (selected: 1)"}));
    EXPECT_TRUE(table.cellForRowAtIndexPath({0, 3})->isSelected());
    table.deselectRowAtIndexPath({0, 3}, true);
    EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
    EXPECT_FALSE(table.cellForRowAtIndexPath({0, 3})->isSelected());
}

TEST_F(Tables, InsertAndDeleteKeepTheSelectionOnItsRow)
{
    rows.rowsPerSection = {5};
    table.reloadData();
    // The data source grows to 6 before the insert, so the counts agree.
    table.selectRowAtIndexPath({0, 2}, false);
    rows.rowsPerSection = {6};
    table.insertRowsAtIndexPaths({{0, 0}});
    // The insert above the selection moves it from 2 to 3. The cell now at 2 shows another row,
    // unselected.
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 3}));
    ASSERT_NE(table.cellForRowAtIndexPath({0, 2}), nullptr);
    EXPECT_FALSE(table.cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_TRUE(table.cellForRowAtIndexPath({0, 3})->isSelected());
    EXPECT_EQ(table.numberOfRowsInSection(0), 6);
    rows.rowsPerSection = {5};
    table.deleteRowsAtIndexPaths({{0, 1}});
    // Deleting row 1, which is above the selection, brings it back to 2. Deleting the selected row
    // itself leaves no selection.
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 2}));
    rows.rowsPerSection = {4};
    table.deleteRowsAtIndexPaths({{0, 2}});
    EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
}

TEST_F(Tables, EmptyStateShowsOverAnEmptyTableAndGoesWithRows)
{
    // Two sections with no rows count as empty.
    rows.rowsPerSection = {0, 0};
    // Scrolling is turned off so the test can check that it comes back after the placeholder goes.
    table.setScrollEnabled(false);
    table.reloadDataWithEmptyCheck();
    ASSERT_TRUE(table.isShowingEmptyDataSet());
    EXPECT_EQ(table.emptyDataSetView(), rows.emptyView);
    // The placeholder fills the table's own bounds, 375×603.
    EXPECT_EQ(platform::frame(rows.emptyView), QRectF(0, 0, 375, 603));
    EXPECT_TRUE(table.isScrollEnabled()) << "the page keeps the table scrollable";

    // A QPointer turns null once the widget is deleted. This shows the old placeholder is gone
    // after the events run below.
    QPointer<QWidget> shown = rows.emptyView;
    table.reloadDataWithEmptyCheck();
    EXPECT_EQ(table.emptyDataSetView(), shown) << "a second empty reload keeps the same view";

    rows.rowsPerSection = {2};
    table.reloadDataWithEmptyCheck();
    EXPECT_FALSE(table.isShowingEmptyDataSet());
    EXPECT_FALSE(table.isScrollEnabled()) << "the scroll setting from before comes back";
    // The placeholder is only gone after the event loop runs.
    bltest::processEvents();
    EXPECT_TRUE(shown.isNull());

    rows.rowsPerSection = {};
    // With no sections at all, only reloadDataWithEmptyCheck would show the placeholder.
    table.reloadData();
    EXPECT_FALSE(table.isShowingEmptyDataSet()) << "a plain reload shows no placeholder";
}

TEST_F(Tables, TableHeaderTakesItsNewHeightWhenSetAgain)
{
    rows.rowsPerSection = {2};
    auto* header = new platform::View;
    platform::setFrame(header, QRectF(0, 0, 375, 100));
    table.setTableHeaderView(header);
    table.reloadData();
    EXPECT_DOUBLE_EQ(table.rectForHeaderInSection(0).top(), 100);
    // Changing the header's frame alone is not what the check relies on; the header is set again
    // to take 250.
    platform::setFrame(header, QRectF(0, 0, 375, 250));
    table.setTableHeaderView(header);
    EXPECT_DOUBLE_EQ(table.rectForHeaderInSection(0).top(), 250);
}

TEST_F(Tables, ScrollToRowPutsItAtTheTop)
{
    table.reloadData();
    table.scrollToRowAtIndexPath({0, 100}, TableView::ScrollPosition::Top, false);
    // The top of row 100 is the 30 header plus 100 × 44 = 4430.
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), 30 + 100 * 44);
    EXPECT_NE(table.cellForRowAtIndexPath({0, 100}), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0}), nullptr);
}

TEST_F(Tables, APlainTablePinsTheHeaderUntilTheNextSectionPushesItOut)
{
    rows.rowsPerSection = {20, 20}; // sections of 30 + 20 * 44 = 910
    table.reloadData();
    const auto headerTop = [&](int section) { return platform::frame(table.headerViewForSection(section)).top(); };
    table.setContentOffset(QPointF(0, 100));
    // Each section spans 30 + 20·44 = 910. At offset 100, header 0 is pinned to the top of the
    // view.
    EXPECT_EQ(headerTop(0), 100);
    table.setContentOffset(QPointF(0, 900));
    // At offset 900, pinning would put the header at 900. It must end where section 1 starts, 910,
    // so it sits at 880.
    EXPECT_EQ(headerTop(0), 910 - 30) << "pushed up by the next section";
    EXPECT_EQ(headerTop(1), 910);
    table.setContentOffset(QPointF(0, 1000));
    EXPECT_EQ(headerTop(1), 1000);
    // It stays in front of the rows that scroll under it.
    const QObjectList stack = table.contentView()->children();
    for (TableViewCell* cell : table.visibleCells())
        EXPECT_LT(stack.indexOf(cell), stack.indexOf(table.headerViewForSection(1)));
    // A refreshing pull-down header widens the inset: the header rests below it.
    table.setContentInset({54, 0, 0, 0});
    table.setContentOffset(QPointF(0, 1000));
    // The pinned position is the offset plus the top inset, 1000 + 54.
    EXPECT_EQ(headerTop(1), 1054);

    TableView grouped(TableView::Style::Grouped);
    platform::setFrame(&grouped, QRectF(0, 0, 375, 600));
    grouped.setDataSource(&rows);
    grouped.setTableDelegate(&rows);
    grouped.reloadData();
    grouped.setContentOffset(QPointF(0, 100));
    // The grouped table uses the same rows. Its header stays at its place in the layout even while
    // the content is scrolled.
    EXPECT_EQ(platform::frame(grouped.headerViewForSection(0)).top(), 0) << "a grouped table's headers scroll";
}

TEST(IndexPathShift, InsertionsAndDeletionsMoveAPathAsTheListDoes)
{
    struct Case {
        const char* what;
        IndexPath path;
        QList<IndexPath> inserted;
        IndexPath expected;
    };
    // Inserted paths name final positions; a path at or below one of them in its section moves
    // down by one for each.
    const Case insertions[] = {
        {"above", {0, 2}, {{0, 0}}, {0, 3}},
        {"at the path", {0, 2}, {{0, 2}}, {0, 3}},
        {"below", {0, 2}, {{0, 3}}, {0, 2}},
        {"another section", {1, 2}, {{0, 0}}, {1, 2}},
        // Final positions 0 and 3 are new, so old rows 0, 1, 2 land on 1, 2, 4.
        {"out of order", {0, 2}, {{0, 3}, {0, 0}}, {0, 4}},
    };
    for (const Case& c : insertions)
        EXPECT_EQ(platform::indexPathAfterInserting(c.path, c.inserted), c.expected) << c.what;

    // Two deletions in section 0 lie above row 4, so it becomes row 2. The one in section 1 does
    // not count.
    EXPECT_EQ(platform::indexPathAfterDeleting({0, 4}, {{0, 3}, {0, 0}, {1, 0}}), (IndexPath{0, 2}));
    EXPECT_EQ(platform::indexPathAfterDeleting({0, 4}, {{0, 5}}), (IndexPath{0, 4}));
    // Deleting the path itself leaves no path.
    EXPECT_FALSE(platform::indexPathAfterDeleting({0, 4}, {{0, 1}, {0, 4}}).has_value());
}

namespace {

// The colour the table shows at a point of its own.
QColor shownAt(TableView& table, int x, int y)
{
    // Grabs one pixel of the table at a point in its own coordinates and reads that pixel's
    // colour.
    return table.grab(QRect(x, y, 1, 1)).toImage().pixelColor(0, 0);
}

struct SeparatorCase {
    const char* name;
    TableView::SeparatorStyle style;
    double inset;
    // Pixels along the foot of the first row, left of the inset and after it.
    bool lineBeforeInset;
    bool lineAfterInset;
};

class Separators : public Tables, public ::testing::WithParamInterface<SeparatorCase> {};

} // namespace

TEST_P(Separators, TheLineBetweenRowsHasItsColourAndInsets)
{
    const SeparatorCase c = GetParam();
    const QColor line(0xED, 0xED, 0xED);
    rows.rowsPerSection = {3};
    table.setSeparatorStyle(c.style);
    table.setSeparatorColor(line);
    table.setSeparatorInset({0, c.inset, 0, 0});
    table.reloadData();
    platform::layoutIfNeeded(&table);
    // This is 73: the last pixel row of row 0, under the 30 header.
    const int foot = 30 + 44 - 1; // below the section header, the first row's last pixel row
    // The left point is 0 or 20. With no inset, the left point lies on the line itself.
    const int left = int(c.inset) / 2;
    const int right = int(c.inset) + 20;
    EXPECT_EQ(shownAt(table, left, foot) == line, c.lineBeforeInset);
    EXPECT_EQ(shownAt(table, right, foot) == line, c.lineAfterInset);
    EXPECT_EQ(shownAt(table, 370, foot) == line, c.lineAfterInset) << "the line runs to the right edge";
    // The pixel row above the foot must not be the line colour, so the line is one pixel high.
    EXPECT_NE(shownAt(table, right, foot - 1), line) << "one pixel high";
}

// Each case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Tables, Separators,
    ::testing::Values(SeparatorCase{"EdgeToEdge", TableView::SeparatorStyle::SingleLine, 0, true, true},
                      SeparatorCase{"InsetFromTheLeft", TableView::SeparatorStyle::SingleLine, 40, false, true},
                      SeparatorCase{"None", TableView::SeparatorStyle::None, 40, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tables, ACellsOwnInsetCanHideItsSeparator)
{
    rows.rowsPerSection = {3};
    table.setSeparatorColor(QColor(0xED, 0xED, 0xED));
    // With a zero table inset, each separator runs the full width unless its cell says otherwise.
    table.setSeparatorInset({});
    table.reloadData();
    platform::layoutIfNeeded(&table);
    TableViewCell* last = table.cellForRowAtIndexPath({0, 2});
    ASSERT_NE(last, nullptr);
    // An inset of twice the width starts the last row's line beyond the right edge. That hides it
    // at y = 30 + 3·44 − 1 = 161, while row 1's line at 117 stays.
    last->setSeparatorInset(platform::EdgeInsets{0, 2.0 * table.width(), 0, 0});
    EXPECT_NE(shownAt(table, 100, 30 + 3 * 44 - 1), QColor(0xED, 0xED, 0xED));
    EXPECT_EQ(shownAt(table, 100, 30 + 2 * 44 - 1), QColor(0xED, 0xED, 0xED));
}
