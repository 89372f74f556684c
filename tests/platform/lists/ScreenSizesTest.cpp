/*
 * Builds one page per logical screen with a carousel, a table, a horizontal grid and a picker, and
 * checks that each widget spans the width of the screen it is on. The window is then grabbed to a
 * PNG named after the screen. One Everything object feeds all four widgets as data source and,
 * where asked, delegate. ScopedScreen picks the screen before mainScreenBounds is read, so every
 * frame below follows from that width and height. ManualTime keeps time from moving while the
 * frames are read.
 */
#include "platform/ManualTime.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Refresh.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include "support/ScreenGrab.h"

#include <gtest/gtest.h>

namespace {

// It keeps no state, so the four widgets share the one instance on the test's stack.
struct Everything : platform::TableViewDataSource,
                    platform::CollectionViewDataSource,
                    platform::CarouselDataSource,
                    platform::CarouselDelegate,
                    platform::PickerViewDataSource,
                    platform::PickerViewDelegate {
    int numberOfRowsInSection(platform::TableView*, int) override { return 100; }
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path) override
    {
        // A null result means no free cell with identifier "c" exists. Only then is a cell made
        // and its label added. Both paths find the label by its object name, so a reused cell
        // takes the new row's number.
        auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("c"));
        if (!cell) {
            cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, QStringLiteral("c"));
            auto* label = new platform::Label(cell->contentView());
            label->setObjectName(QStringLiteral("text"));
            // The label sits 15 in from each side and is centred vertically in the cell's content
            // view.
            platform::Constraints::make(label).left(15).centerY().right(-15);
        }
        cell->findChild<platform::Label*>(QStringLiteral("text"))->setText(QStringLiteral("第 %1 行").arg(path.row));
        return cell;
    }
    int numberOfItemsInSection(platform::CollectionView*, int) override { return 8; }
    platform::CollectionViewCell* cellForItemAtIndexPath(platform::CollectionView* view,
                                                         const platform::IndexPath& path) override
    {
        // This dequeue takes the path and is used without a null check; the registration of "g" in
        // the test supplies the cell.
        auto* cell = view->dequeueReusableCellWithReuseIdentifier(QStringLiteral("g"), path);
        cell->setBackgroundColor(QColor(0xFB, 0x5D, 0x51));
        return cell;
    }
    int numberOfItemsInCarousel(platform::CarouselView*) override { return 3; }
    QWidget* viewForItemAtIndex(platform::CarouselView* carousel, int index, QWidget* reusing) override
    {
        // A page handed back for reuse is cast to View, the type this method makes.
        auto* page = reusing ? static_cast<platform::View*>(reusing) : new platform::View;
        // Hues index * 100 give 0, 100 and 200 for the three pages.
        page->setBackgroundColor(QColor::fromHsv(index * 100, 120, 230));
        // Each page is sized to the whole carousel, so the first page's width equals the screen
        // width checked below.
        platform::setFrame(page, QRectF(0, 0, carousel->width(), carousel->height()));
        return page;
    }
    double valueForOption(platform::CarouselView*, Option option, double value) override
    {
        // Only Wrap is answered, with 1, so the three pages wrap around. Every other option keeps
        // the value the carousel passed in.
        return option == Option::Wrap ? 1 : value;
    }
    int numberOfComponentsInPickerView(platform::PickerView*) override { return 3; }
    int numberOfRowsInComponent(platform::PickerView*, int) override { return 10; }
    QString titleForRow(platform::PickerView*, int row, int) override { return QString::number(row); }
};

class ScreenSizes : public ::testing::TestWithParam<QString> {};

} // namespace

TEST_P(ScreenSizes, WidgetsFillTheScreenTheyAreOn)
{
    // This must come first, before bounds are read on the next lines.
    bltest::ScopedScreen screen(GetParam());
    platform::ManualTime time;
    const QRectF bounds = platform::mainScreenBounds();
    const double w = bounds.width();
    Everything data;
    platform::Window window;
    auto* page = new platform::View;
    page->setBackgroundColor(Qt::white);
    platform::addSubview(window.contentView(), page);
    platform::setFrame(page, QRectF(0, 0, w, bounds.height()));

    auto* carousel = new platform::CarouselView(page);
    // The carousel keeps a 690:280 shape; at w = 375 it is about 152.2 high.
    platform::setFrame(carousel, QRectF(0, 0, w, w * 280 / 690));
    carousel->setDataSource(&data);
    carousel->setDelegate(&data);
    carousel->reloadData();

    auto* table = new platform::TableView;
    platform::addSubview(page, table);
    // The table starts at the carousel's foot and ends at half the screen. For example, at 375×667
    // its height is 333.5 − 152.2 ≈ 181.3.
    platform::setFrame(table, QRectF(0, platform::frame(carousel).bottom(), w, bounds.height() / 2 - platform::frame(carousel).bottom()));
    table->setDataSource(&data);
    table->setContentInset({0, 0, 0, 0});
    platform::setRefreshHeader(table, platform::RefreshComponent::create<platform::RefreshStateHeader>([] {}));
    table->reloadData();

    platform::CollectionViewFlowLayout layout;
    layout.itemSize = QSizeF(50, 80);
    layout.minimumInteritemSpacing = 6;
    // In a horizontal layout the lines are columns. The width less 24 of side insets and 200 of
    // four 50-wide columns is split over 3 gaps, so four columns fill the width. At w = 375 each
    // gap is about 50.33.
    layout.minimumLineSpacing = (w - 24 - 200) / 3;
    layout.sectionInset = {2, 12, 2, 12};
    layout.scrollDirection = platform::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    auto* grid = new platform::CollectionView(layout, page);
    grid->registerCellClass(QStringLiteral("g"), [](const QString& id) { return new platform::CollectionViewCell(id); });
    // The 170 height is 2 + 80 + 6 + 80 + 2, so each column holds two items. The eight items then
    // make the four columns.
    platform::setFrame(grid, QRectF(0, bounds.height() / 2, w, 170));
    grid->setDataSource(&data);
    grid->reloadData();

    auto* picker = new platform::PickerView(page);
    platform::setFrame(picker, QRectF(0, bounds.height() - platform::PickerView::kDefaultHeight, w,
                                      platform::PickerView::kDefaultHeight));
    picker->setDataSource(&data);
    picker->setDelegate(&data);
    picker->reloadAllComponents();
    window.makeKeyAndVisible();

    EXPECT_DOUBLE_EQ(platform::frame(carousel->currentItemView()).width(), w);
    EXPECT_DOUBLE_EQ(platform::frame(table->visibleCells().first()).width(), w);
    EXPECT_DOUBLE_EQ(platform::frame(platform::refreshHeader(table)).width(), w);
    // Item 7 ends the fourth column: 12 + 4·50 + 3·gap = w − 12.
    EXPECT_DOUBLE_EQ(grid->frameForItemAtIndexPath({0, 7}).right(), w - 12);
    EXPECT_DOUBLE_EQ(picker->rectForComponent(2).right(), w);
    EXPECT_DOUBLE_EQ(platform::Keyboard::shownFrame().bottom(), bounds.height());
    EXPECT_DOUBLE_EQ(platform::Keyboard::shownFrame().width(), w);
    // With no height delegate, rows are taken as 44 high. The + 1 allows a row cut at each edge.
    // At a height of 181.3 this gives 5 + 1 = 6.
    const int visibleRows = int(std::ceil(table->height() / 44.0)) + 1;
    EXPECT_LE(table->liveCellCount(), visibleRows);
    EXPECT_FALSE(bltest::grabToPng(&window, QStringLiteral("platform-widgets-") + GetParam()).isEmpty());
}

// Test names are the screen name up to its first '@'. Google Test accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Platform, ScreenSizes, ::testing::ValuesIn(bltest::logicalScreens()),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });
