// The feed header: its heights, the banner carousel's timer, dots and
// dragging by banner count, pausing, the counts and the events it reports.
#include "BLUI/Common/BLColors.h"
#include "BLUI/Discovery/BLCarouselView.h"
#include "BLUI/Discovery/BLCarouselWrapperView.h"
#include "BLUI/Discovery/BLDiscoveryCarouselView.h"
#include "platform/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"

#include "support/TestSupport.h"
#include "support/WindowHarness.h"

#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a header record with ads numbered 1 to banners; their pictures point at port 1 on
// loopback, which the failed-picture test expects not to load. value() aborts the test if parsing
// fails.
BLCarousel record(int banners, qint64 hosts = 4, qint64 previews = 3)
{
    QJsonArray ads;
    for (int i = 0; i < banners; ++i)
        ads.append(QJsonObject{{"id", i + 1},
                               {"picUrl", QStringLiteral("http://127.0.0.1:1/banner%1.png").arg(i)},
                               {"linkType", 1}});
    return BLCarousel::parse(QJsonObject{{"advInfoList", ads}, {"liveHostCount", hosts}, {"previewLiveCount", previews}})
        .value();
}

// kind is one of the header's event values; adID is -1 when the event carries no ad.
struct HeaderEvent {
    int kind;
    qint64 adID;
};

class FeedHeader : public ::testing::Test {
protected:
    explicit FeedHeader(const QString& screen = QStringLiteral("375x667@2"))
        : harness(screen)
    {
        header = BLDiscoveryCarouselView::discoveryCarouselView();
        // Events are appended in the order the header reports them.
        header->setEvent([this](int kind, const std::optional<BLAd>& ad) { events.append({kind, ad ? ad->ID() : -1}); });
        platform::addSubview(harness.contentView(), header);
        harness.settle();
    }
    BLCarouselView* carousel() const { return header->carouselView(); }
    int current() const { return carousel()->carousel()->currentItemIndex(); }
    void show(const BLCarousel& carousel)
    {
        header->reloadData(carousel);
        // The short settle lets the reload lay out before checks.
        harness.settle(std::chrono::milliseconds(10));
    }

    bltest::WindowHarness harness;
    BLDiscoveryCarouselView* header = nullptr;
    QList<HeaderEvent> events;
};

} // namespace

TEST_F(FeedHeader, OneBannerOrNoneHasNoTimerDotsOrDragUntilSeveralCome)
{
    // Both counts run on the same header: with 0 banners the carousel is hidden, with 1 it shows
    // but neither steps nor shows dots.
    for (int banners : {0, 1}) {
        SCOPED_TRACE(banners);
        show(record(banners));
        EXPECT_FALSE(carousel()->timer()->isValid());
        EXPECT_TRUE(carousel()->pageControl()->isHidden());
        EXPECT_FALSE(carousel()->carousel()->isScrollEnabled());
        EXPECT_EQ(carousel()->isHidden(), banners == 0);
    }
    // A tap at index 0 on the single banner must report ad id 1.
    carousel()->didSelectItemAtIndex(carousel()->carousel(), 0);
    ASSERT_EQ(events.size(), 1) << "a single banner still reports its tap";
    EXPECT_EQ(events.first().kind, BLDiscoveryCarouselView::BannerTapped);
    EXPECT_EQ(events.first().adID, 1);

    show(record(3));
    EXPECT_TRUE(carousel()->timer()->isValid());
    EXPECT_FALSE(carousel()->pageControl()->isHidden());
    EXPECT_TRUE(carousel()->carousel()->isScrollEnabled());
    // 3.5 s exceeds the 3 s interval, so exactly one step, from 0 to 1.
    harness.settle(std::chrono::milliseconds(3500));
    EXPECT_EQ(current(), 1) << "stepping again";
}

TEST_F(FeedHeader, ThreeBannersStepEveryThreeSecondsFromTheThirdToTheFirst)
{
    show(record(3));
    // The timer runs since the header was made: wait for its next step.
    const int start = current();
    // Up to 31 × 100 ms = 3.1 s covers a full period wherever the timer stood when the header was
    // made.
    for (int i = 0; i < 31 && current() == start; ++i)
        harness.settle(std::chrono::milliseconds(100));
    ASSERT_NE(current(), start);
    QList<int> seen{current()};
    for (int i = 0; i < 3; ++i) {
        // 2.5 s then 0.5 s brackets each 3 s step; three steps from any start include the wrap
        // from 2 to 0.
        harness.settle(std::chrono::milliseconds(2500));
        EXPECT_EQ(current(), seen.last()) << "not before 3.0 s";
        harness.settle(std::chrono::milliseconds(500));
        seen << current();
    }
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen.at(i), (seen.at(i - 1) + 1) % 3) << "one page forward, the first after the third";
    EXPECT_EQ(carousel()->pageControl()->currentPage(), seen.last());
}

TEST_F(FeedHeader, ADragPausesUntilThreeSecondsAfterTheRelease)
{
    show(record(3));
    platform::CarouselView* view = carousel()->carousel();
    view->beginDragging();
    // Ten seconds of holding a drag must not step the carousel.
    harness.settle(std::chrono::seconds(10));
    EXPECT_EQ(current(), 0);
    view->endDragging();
    // Still on page 0 at 2.9 s after release, and on page 1 by 3.5 s.
    harness.settle(std::chrono::milliseconds(2900));
    EXPECT_EQ(current(), 0);
    harness.settle(std::chrono::milliseconds(600));
    EXPECT_EQ(current(), 1);
}

TEST_F(FeedHeader, ALongPressPausesAndItsReleaseStepsAtOnce)
{
    show(record(3));
    QWidget* page = carousel()->carousel()->currentItemView();
    ASSERT_NE(page, nullptr);
    const QPoint centre = page->rect().center();
    QTest::mousePress(page, Qt::LeftButton, {}, centre);
    harness.settle(std::chrono::seconds(10));
    EXPECT_EQ(current(), 0);
    QTest::mouseRelease(page, Qt::LeftButton, {}, centre);
    // The release steps within 500 ms instead of waiting a full 3 s.
    harness.settle(std::chrono::milliseconds(500));
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(events.isEmpty()) << "a long press is no tap";
}

TEST_F(FeedHeader, CountsArePlainNumbersAndTheButtonsReport)
{
    // No banners, no hosts and 123456 previews; the titles show the number with no grouping.
    show(record(0, 0, 123456));
    EXPECT_EQ(header->anthorCountButton()->currentTitle(), QStringLiteral("0位播主"));
    EXPECT_EQ(header->liveCountButton()->currentTitle(), QStringLiteral("123456个预告"));
    harness.tap(header->anthorCountButton());
    harness.tap(header->liveCountButton());
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).kind, BLDiscoveryCarouselView::AnthorCountTapped);
    EXPECT_EQ(events.at(1).kind, BLDiscoveryCarouselView::LiveCountTapped);
}

TEST_F(FeedHeader, AFailedPictureShowsThePlaceholderAndNoIndexBeyondTheBannersIsRead)
{
    show(record(2));
    auto* page = qobject_cast<BLCarouselWrapperView*>(carousel()->carousel()->currentItemView());
    ASSERT_NE(page, nullptr);
    // With a predicate that is never true this is a plain 200 ms wait for the picture load to
    // fail.
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    harness.settle(std::chrono::milliseconds(10));
    EXPECT_EQ(page->imageView()->imageName(), QStringLiteral("icon_banner_kong"));
    // Index 2 equals the banner count, and 7 and -1 are also out of range; none may report an
    // event.
    for (int index : {2, 7, -1})
        carousel()->didSelectItemAtIndex(carousel()->carousel(), index);
    EXPECT_TRUE(events.isEmpty());
}

// A banner that is partly see-through shows the feed's ground behind it,
// never a colour of its own.
TEST_F(FeedHeader, ASeeThroughBannerShowsTheScreensBackground)
{
    show(record(1));
    auto* page = qobject_cast<BLCarouselWrapperView*>(carousel()->carousel()->currentItemView());
    ASSERT_NE(page, nullptr);
    // A fully transparent picture means every drawn pixel comes from what lies behind the banner.
    QImage seeThrough(QSize(20, 8), QImage::Format_ARGB32);
    seeThrough.fill(Qt::transparent);
    page->imageView()->setImage(platform::Image(seeThrough));
    harness.settle(std::chrono::milliseconds(10));
    const QImage drawn = page->grab().toImage();
    // Checks the centre and two corners inset by one pixel.
    for (const QPoint at : {page->rect().center(), QPoint(1, 1), page->rect().bottomRight() - QPoint(1, 1)})
        EXPECT_EQ(drawn.pixelColor(at).name(QColor::HexArgb), BLColors::kBackground.name(QColor::HexArgb))
            << at.x() << "," << at.y();
}

class FeedHeaderSizes : public FeedHeader, public ::testing::WithParamInterface<QString> {
protected:
    FeedHeaderSizes()
        : FeedHeader(GetParam())
    {
    }
};

TEST_P(FeedHeaderSizes, HeightFollowsTheScreenWidthWhenThereAreBanners)
{
    // Before any banners arrive the header is just its 116-point counts row.
    EXPECT_DOUBLE_EQ(platform::frame(header).height(), 116);
    show(record(3));
    const double width = platform::mainScreenBounds().width();
    // For example, a 375-wide screen gives a carousel of about 152.17 and a header of about
    // 268.17.
    EXPECT_DOUBLE_EQ(BLCarouselView::height(), width * 0.4057970941066742);
    EXPECT_DOUBLE_EQ(platform::frame(header).height(), width * 0.4057970941066742 + 116);
    EXPECT_DOUBLE_EQ(platform::frame(header).width(), width);
    show(record(0));
    EXPECT_DOUBLE_EQ(platform::frame(header).height(), 116);
}

// Each test is named from the part before '@', such as "375x667".
INSTANTIATE_TEST_SUITE_P(FeedHeader, FeedHeaderSizes,
                         ::testing::Values(QStringLiteral("320x480@2"), QStringLiteral("320x568@2"),
                                           QStringLiteral("375x667@2"), QStringLiteral("414x736@3")),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });
