/*
 * Checks the paged collection grid, the page dots and the carousel, with ManualTime advancing
 * settle animations and autoscroll only when a test calls advance. Grid serves as data source and
 * delegate of a horizontally paged CollectionView, counting the cells the registered factory makes
 * and recording each selection. CarouselLog serves three wrapping pages, reuses any view it is
 * offered, and logs drags, lifts, taps and index changes. Each fixture sizes its view, turns
 * paging on, attaches the source and calls reloadData before the test body runs.
 */
#include "platform/ManualTime.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PageControl.h"

#include "support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::IndexPath;

namespace {

struct Grid : platform::CollectionViewDataSource, platform::CollectionViewDelegate {
    // Two sections of eight, one section per page of the panel.
    QList<int> items{8, 8};
    // Counts factory calls, so tests can tell newly made cells from reused ones.
    int made = 0;
    QList<IndexPath> selected;
    int numberOfSectionsInCollectionView(platform::CollectionView*) override { return int(items.size()); }
    int numberOfItemsInSection(platform::CollectionView*, int section) override { return items[section]; }
    platform::CollectionViewCell* cellForItemAtIndexPath(platform::CollectionView* view, const IndexPath& path) override
    {
        // Cells come from the view's reuse pool under the identifier the fixture registers.
        return view->dequeueReusableCellWithReuseIdentifier(QStringLiteral("cell"), path);
    }
    void didSelectItemAtIndexPath(platform::CollectionView*, const IndexPath& path) override { selected << path; }
};

// The gift panel's paged grid: one section a page, two items to a column,
// four columns a page.
platform::CollectionViewFlowLayout giftLayout(double width)
{
    platform::CollectionViewFlowLayout layout;
    layout.itemSize = QSizeF(50, 80);
    layout.minimumInteritemSpacing = 6;
    // Spreads the four 50-wide columns over the width left after 12 on each side. At 375 the
    // spacing is (375 - 24 - 200) / 3, about 50.33, so the last column ends exactly at 363.
    layout.minimumLineSpacing = (width - 24 - 200) / 3;
    // With top and bottom 2 and items 80 high and 6 apart, two rows fill 2 + 80 + 6 + 80 + 2 =
    // 170, the fixture's view height.
    layout.sectionInset = {2, 12, 2, 12};
    layout.scrollDirection = platform::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    return layout;
}

struct Collections : ::testing::Test {
    platform::ManualTime time;
    Grid grid;
    platform::CollectionView view{giftLayout(375)};
    Collections()
    {
        // The factory counts each cell it builds in grid.made.
        view.registerCellClass(QStringLiteral("cell"), [this](const QString& id) {
            ++grid.made;
            return new platform::CollectionViewCell(id);
        });
        // The 375 x 170 frame matches the width the layout was built for and holds exactly two
        // rows.
        platform::setFrame(&view, QRectF(0, 0, 375, 170));
        view.setPagingEnabled(true);
        view.setDataSource(&grid);
        view.setCollectionDelegate(&grid);
        view.reloadData();
    }
};

struct CarouselLog : platform::CarouselDataSource, platform::CarouselDelegate {
    // Three pages; since valueForOption turns on wrapping, stepping past index 2 returns to 0.
    int count = 3;
    int viewsMade = 0;
    QStringList log;
    int numberOfItemsInCarousel(platform::CarouselView*) override { return count; }
    QWidget* viewForItemAtIndex(platform::CarouselView* carousel, int, QWidget* reusing) override
    {
        // Returning the offered view reuses it, so viewsMade counts only views built from scratch.
        if (reusing)
            return reusing;
        ++viewsMade;
        auto* page = new platform::View;
        // Each page is as large as the carousel.
        platform::setFrame(page, QRectF(0, 0, carousel->width(), carousel->height()));
        return page;
    }
    double valueForOption(platform::CarouselView*, Option option, double value) override
    {
        // Every option other than Wrap keeps the carousel's default value.
        return option == Option::Wrap ? 1 : value;
    }
    void didSelectItemAtIndex(platform::CarouselView*, int index) override { log << QStringLiteral("tap %1").arg(index); }
    void currentItemIndexDidChange(platform::CarouselView* c) override
    {
        log << QStringLiteral("current %1").arg(c->currentItemIndex());
    }
    void willBeginDragging(platform::CarouselView*) override { log << "drag"; }
    void didEndDragging(platform::CarouselView*, bool decelerate) override { log << (decelerate ? "lift, settles" : "lift"); }
};

struct Carousels : ::testing::Test {
    platform::ManualTime time;
    CarouselLog source;
    platform::CarouselView carousel;
    Carousels()
    {
        platform::setFrame(&carousel, QRectF(0, 0, 375, 152));
        carousel.setPagingEnabled(true);
        carousel.setDataSource(&source);
        carousel.setDelegate(&source);
        carousel.reloadData();
    }
};

} // namespace

TEST_F(Collections, PagedGridFillsAPageColumnByColumn)
{
    EXPECT_EQ(view.frameForItemAtIndexPath({0, 0}), QRectF(12, 2, 50, 80));
    // A horizontal flow fills a column top to bottom first, so item 1 starts at 2 + 80 + 6 = 88.
    EXPECT_EQ(view.frameForItemAtIndexPath({0, 1}), QRectF(12, 88, 50, 80)) << "slot 1 under slot 0";
    // One column step is the item width plus the spacing from giftLayout.
    const double column = 50 + (375 - 224) / 3.0;
    EXPECT_DOUBLE_EQ(view.frameForItemAtIndexPath({0, 2}).x(), 12 + column);
    EXPECT_DOUBLE_EQ(view.frameForItemAtIndexPath({0, 7}).right(), 375 - 12);
    // Section 1 starts a full page width on, at 375 + 12, so the content is two pages wide.
    EXPECT_DOUBLE_EQ(view.frameForItemAtIndexPath({1, 0}).x(), 375 + 12) << "the second page starts one width on";
    EXPECT_DOUBLE_EQ(view.contentSize().width(), 2 * 375);
}

TEST_F(Collections, OnlyTheCellsOnScreenAreMadeAndTheyAreReused)
{
    // Reload makes only the first page's eight cells. Scrolling to page two shows eight cells
    // taken from the reuse pool, and no more than eight cells live in all.
    EXPECT_EQ(grid.made, 8);
    view.setContentOffset(QPointF(375, 0));
    EXPECT_EQ(view.visibleCells().size(), 8);
    EXPECT_EQ(grid.made, 8) << "page two reuses page one's cells";
    EXPECT_EQ(view.liveCellCount(), 8);
}

TEST_F(Collections, SwipeSettlesOnAPageAndTapsSelectOneItem)
{
    view.beginDragging();
    view.setContentOffset(QPointF(250, 0));
    // After a drag to 250 and a lift with deceleration, the offset is on the page boundary at 375
    // once 400 ms pass.
    view.endDragging(true);
    time.advance(400ms);
    EXPECT_DOUBLE_EQ(view.contentOffset().x(), 375);
    view.show();
    QTest::mouseClick(view.cellForItemAtIndexPath({1, 3}), Qt::LeftButton);
    QTest::mouseClick(view.cellForItemAtIndexPath({1, 5}), Qt::LeftButton);
    EXPECT_EQ(grid.selected, (QList<IndexPath>{{1, 3}, {1, 5}}));
    // Single selection: the delegate heard both taps, but only the later item stays selected.
    EXPECT_EQ(view.indexPathsForSelectedItems(), (QList<IndexPath>{{1, 5}}));
    // The point is relative to the visible area, now page two. x 20 lies in the first column (12
    // to 62) and y 100 in the lower row (88 to 168), so it hits slot 1.
    EXPECT_EQ(view.indexPathForItemAtPoint(QPointF(20, 100)), (IndexPath{1, 1}));
}

TEST_F(Collections, VerticalLinesAreJustified)
{
    platform::CollectionViewFlowLayout layout;
    layout.itemSize = QSizeF(100, 100);
    layout.minimumInteritemSpacing = 4;
    layout.minimumLineSpacing = 4;
    layout.sectionInset = {4, 4, 4, 4};
    // Seven 100-square items in a vertical flow. Three fit across 375 with insets of 4, so the
    // spare width goes between them and the third item's right edge lands at 371. Rows are 100 + 4
    // apart, so item 3 opens row two at y 108, and seven items take three rows: 4 + 300 + 8 + 4 =
    // 316 high.
    grid.items = {7};
    view.setCollectionViewLayout(layout);
    view.reloadData();
    EXPECT_EQ(view.frameForItemAtIndexPath({0, 0}), QRectF(4, 4, 100, 100));
    EXPECT_DOUBLE_EQ(view.frameForItemAtIndexPath({0, 2}).right(), 375 - 4);
    EXPECT_EQ(view.frameForItemAtIndexPath({0, 3}).topLeft(), QPointF(4, 108));
    EXPECT_DOUBLE_EQ(view.contentSize().height(), 4 + 3 * 100 + 2 * 4 + 4);
}

TEST(PageControl, DotsFollowThePages)
{
    platform::PageControl dots;
    platform::setFrame(&dots, QRectF(0, 0, 100, 6));
    dots.setNumberOfPages(2);
    // A page past the end clamps to the last one, and with zero pages the current page is 0.
    dots.setCurrentPage(5);
    EXPECT_EQ(dots.currentPage(), 1);
    dots.setNumberOfPages(0);
    EXPECT_EQ(dots.currentPage(), 0);
    // With hidesForSinglePage on, a single page hides the control and more pages show it again.
    dots.setHidesForSinglePage(true);
    dots.setNumberOfPages(1);
    EXPECT_TRUE(dots.isHidden());
    dots.setNumberOfPages(3);
    EXPECT_FALSE(dots.isHidden());
    EXPECT_DOUBLE_EQ(dots.sizeForNumberOfPages(3).width(), 3 * 7 + 2 * 9);
}

TEST_F(Carousels, StepsForwardAndWrapsFromTheLastToTheFirst)
{
    carousel.scrollToItemAtIndex(1, true);
    time.advance(500ms);
    carousel.scrollToItemAtIndex(2, true);
    time.advance(500ms);
    // Each animated step gets 500 ms to finish. Asking for index 3 with wrapping on lands on index
    // 0, reported as current 0, with offset 0.
    carousel.scrollToItemAtIndex(3, true);
    time.advance(500ms);
    EXPECT_EQ(carousel.currentItemIndex(), 0);
    EXPECT_EQ(source.log, (QStringList{"current 1", "current 2", "current 0"}));
    EXPECT_DOUBLE_EQ(carousel.scrollOffset(), 0);
    // After the wrap, the current page's view is placed back at x 0.
    EXPECT_DOUBLE_EQ(platform::frame(carousel.currentItemView()).x(), 0);
}

TEST_F(Carousels, DraggingReportsAndSettlesOnAPage)
{
    carousel.beginDragging();
    carousel.dragToOffset(0.3);
    carousel.endDragging();
    time.advance(500ms);
    EXPECT_EQ(carousel.currentItemIndex(), 1);
    // The log keeps the delegate order: drag on touch, lift with deceleration, then the index
    // change once the settle finishes.
    EXPECT_EQ(source.log, (QStringList{"drag", "lift, settles", "current 1"}));
}

TEST_F(Carousels, ViewsAreReusedAndTapsReportTheItem)
{
    const int made = source.viewsMade;
    // Jumps without animation must reuse the existing views, so the count of new views stays
    // unchanged.
    carousel.scrollToItemAtIndex(1, false);
    carousel.scrollToItemAtIndex(2, false);
    EXPECT_EQ(source.viewsMade, made);
    carousel.show();
    // A click in the middle of the carousel hits the current item, index 2.
    QTest::mouseClick(&carousel, Qt::LeftButton, {}, QPoint(180, 70));
    EXPECT_EQ(source.log.last(), QStringLiteral("tap 2"));
}

TEST_F(Carousels, LockedScrollingStillTakesTaps)
{
    // With scrolling disabled, beginDragging is ignored, but a click still reports the current
    // item.
    carousel.setScrollEnabled(false);
    carousel.beginDragging();
    EXPECT_FALSE(carousel.isDragging());
    carousel.show();
    QTest::mouseClick(&carousel, Qt::LeftButton, {}, QPoint(180, 70));
    EXPECT_EQ(source.log, QStringList{"tap 0"});
}

TEST_F(Carousels, AutoscrollStepsAndPausesWhileDragged)
{
    // The interval is in seconds. After 3 s a step starts, and 500 ms later it has landed on index
    // 1.
    carousel.setAutoscrollInterval(3.0);
    time.advance(3s);
    time.advance(500ms);
    EXPECT_EQ(carousel.currentItemIndex(), 1);
    carousel.beginDragging();
    time.advance(10s);
    EXPECT_EQ(carousel.currentItemIndex(), 1) << "no step while the finger is down";
    // The lift restarts the interval. 2.9 s is too short, while 3.5 s covers the step and its
    // animation.
    carousel.endDragging();
    time.advance(2900ms);
    EXPECT_EQ(carousel.currentItemIndex(), 1);
    time.advance(600ms);
    EXPECT_EQ(carousel.currentItemIndex(), 2) << "stepping goes on one interval after the lift";
    // An interval of 0 stops autoscroll.
    carousel.setAutoscrollInterval(0);
    time.advance(10s);
    EXPECT_EQ(carousel.currentItemIndex(), 2);
}

TEST_F(Collections, ALongPressFindsTheItemUnderIt)
{
    std::optional<IndexPath> pressed;
    // The handler runs on each state change, and only Began maps the press location to an item.
    auto* press = new platform::LongPressGestureRecognizer([&](platform::GestureRecognizer* r) {
        if (r->state() == platform::GestureRecognizer::State::Began)
            pressed = view.indexPathForItemAtPoint(r->locationInView(&view));
    });
    platform::addGestureRecognizer(&view, press);
    view.show();
    QWidget* cell = view.cellForItemAtIndexPath({0, 3});
    QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(25, 40));
    // Holding for 500 ms on the clock makes the press a long press.
    time.advance(500ms);
    QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(25, 40));
    EXPECT_EQ(pressed, (IndexPath{0, 3}));
    EXPECT_TRUE(grid.selected.isEmpty()) << "the recognised press is no tap on the cell";
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(25, 40));
    EXPECT_EQ(grid.selected, (QList<IndexPath>{{0, 3}})) << "the next short press is";
}

TEST_F(Collections, InsertAndDeleteKeepTheSelectionOnItsItem)
{
    view.setAllowsMultipleSelection(true);
    view.selectItemAtIndexPath({0, 2}, false);
    view.selectItemAtIndexPath({0, 5}, false);
    grid.items = {9, 8};
    view.insertItemsAtIndexPaths({{0, 3}});
    // Selected paths follow their items. Inserting at 3 moves selected 5 to 6 and leaves 2 alone,
    // because the data source's counts are updated before each call.
    EXPECT_EQ(view.indexPathsForSelectedItems(), (QList<IndexPath>{{0, 2}, {0, 6}}));
    grid.items = {7, 8};
    view.deleteItemsAtIndexPaths({{0, 0}, {0, 2}});
    // Deleting 0 and 2 removes the selected item 2 and moves 6 down past both deletions, to 4.
    EXPECT_EQ(view.indexPathsForSelectedItems(), (QList<IndexPath>{{0, 4}}));
    ASSERT_NE(view.cellForItemAtIndexPath({0, 4}), nullptr);
    // The cell now at 0/4 shows the selection, so the cell state moved along with the path.
    EXPECT_TRUE(view.cellForItemAtIndexPath({0, 4})->isSelected());
}
