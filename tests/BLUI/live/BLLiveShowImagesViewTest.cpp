// The host's picture viewer: which picture it announces on a fill, a swipe
// and a deletion, what a tap hands over, and indexes outside the list.
#include "BLUI/Live/BLLiveShowImagesCell.h"
#include "BLUI/Live/BLLiveShowImagesView.h"

#include "platform/automation/SyntheticTouch.h"
#include "platform/ui/ConstraintLayout.h"

#include "support/RoutedHttpServer.h"
#include "support/WindowHarness.h"


#include <gtest/gtest.h>

namespace {

struct ImagesRecorder : BLLiveShowImagesViewDelegate {
    void sendImageWithUrl(const QString& url) override { sent << url; }
    void clikeImageWithPicModel(const BLSelectPictureViewModel& picture) override { tapped << picture.imageURL(); }
    QStringList sent;
    QStringList tapped;
};

QList<BLSelectPictureViewModel> pictures(int count)
{
    QJsonArray addresses;
    for (int i = 0; i < count; ++i)
        addresses.append(QStringLiteral("https://127.0.0.1:1/p%1.jpg").arg(i));
    return BLSelectPictureViewModel::parseWithSelectImageArray(addresses);
}

struct Viewer {
    Viewer()
    {
        viewer = new BLLiveShowImagesView;
        platform::addSubview(h.contentView(), viewer);
        platform::setFrame(viewer, QRectF(0, 0, 320, 568));
        viewer->setDelegate(&recorder);
        h.settle();
    }
    // A swipe that comes to rest on the page.
    void settleOn(int page)
    {
        viewer->collectionView()->setContentOffset(QPointF(page * 320.0, 0));
        viewer->scrollViewDidEndDecelerating(viewer->collectionView());
    }
    double offset() const { return viewer->collectionView()->contentOffset().x(); }

    bltest::WindowHarness h{QStringLiteral("320x568@2")};
    ImagesRecorder recorder;
    BLLiveShowImagesView* viewer = nullptr;
};

// A full-screen pager of the phone's width, its pictures screen-shaped and
// each of one colour, served from a loopback server.
struct ColouredPager {
    static inline const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};

    explicit ColouredPager(const QString& screen)
        : h(screen)
    {
        const QSizeF size = platform::mainScreenBounds().size();
        QJsonArray addresses;
        for (int i = 0; i < colours.size(); ++i) {
            const QString path = QStringLiteral("/p%1.png").arg(i);
            server.route(path, {200, "image/png", bltest::solidPng(size.toSize(), colours[i])});
            addresses.append(server.url(path));
        }
        list = BLSelectPictureViewModel::parseWithSelectImageArray(addresses);
        viewer = new BLLiveShowImagesView;
        platform::addSubview(h.contentView(), viewer);
        platform::Constraints::make(viewer).edges();
        viewer->setDelegate(&recorder);
        h.settle();
    }
    static QString colourName(long index) { return colours[index].name(); }
    // The colour a user sees in a column and row of the screen (points)
    // once every page on screen has its picture.
    QString colourAt(int x, int y)
    {
        auto* collection = viewer->collectionView();
        bltest::waitUntil([&] {
            for (const platform::IndexPath& item : collection->indexPathsForVisibleItems()) {
                auto* cell = static_cast<BLLiveShowImagesCell*>(collection->cellForItemAtIndexPath(item));
                if (cell->imageView()->image().name() != list[item.item()].imageURL())
                    return false;
            }
            return true;
        });
        const QImage grab = h.window().grab().toImage();
        const double scale = grab.devicePixelRatio();
        return grab.pixelColor(int(x * scale), int(y * scale)).name();
    }
    // A finger flicked sideways across the middle of the screen; waits for
    // the pager to come to rest.
    void flick(double dx, int ms)
    {
        const QPointF from(dx < 0 ? 300 : 60, 300);
        bool lifted = false;
        platform::SyntheticTouch::drag(&h.window(), from, from + QPointF(dx, 0), ms, [&](bool) { lifted = true; });
        bltest::waitUntil([&] { return lifted; }, std::chrono::seconds(3));
        auto* pager = viewer->collectionView();
        bltest::waitUntil([&] { return !pager->isDragging() && !pager->isDecelerating(); }, std::chrono::seconds(3));
    }

    bltest::WindowHarness h;
    bltest::RoutedHttpServer server;
    ImagesRecorder recorder;
    QList<BLSelectPictureViewModel> list;
    BLLiveShowImagesView* viewer = nullptr;
};

} // namespace

TEST(BLLiveShowImagesView, AFillAnnouncesThePictureAtTheIndexOnce)
{
    Viewer v;
    EXPECT_EQ(v.viewer->currentIndex(), -1);
    v.viewer->updateImagesWithArray(pictures(5), 2);
    EXPECT_EQ(v.recorder.sent, QStringList{"https://127.0.0.1:1/p2.jpg"});
    EXPECT_EQ(v.viewer->currentIndex(), 2);
    EXPECT_EQ(v.offset(), 640);
    EXPECT_EQ(v.viewer->collectionView()->frameForItemAtIndexPath({0, 1}).size(), QSizeF(320, 568));
}

TEST(BLLiveShowImagesView, OnlyASwipeToAnotherPageAnnouncesIt)
{
    Viewer v;
    v.viewer->updateImagesWithArray(pictures(5), 2);
    v.recorder.sent.clear();
    v.settleOn(3);
    EXPECT_EQ(v.recorder.sent, QStringList{"https://127.0.0.1:1/p3.jpg"});
    EXPECT_EQ(v.viewer->currentIndex(), 3);
    v.settleOn(3);
    EXPECT_EQ(v.recorder.sent.size(), 1) << "settling back on the same page sends nothing";
}

TEST(BLLiveShowImagesView, ADeletionKeepsThePictureOnScreenQuietly)
{
    const struct {
        long deleted;
        long current;
        double offset;
    } cases[] = {{0, 1, 320}, {4, 2, 640}, {2, 2, 640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        Viewer v;
        v.viewer->updateImagesWithArray(pictures(5), 2);
        v.recorder.sent.clear();
        v.viewer->deleteImageAtIndex(c.deleted);
        EXPECT_EQ(v.viewer->currentIndex(), c.current);
        EXPECT_EQ(v.viewer->imageArray().size(), 4);
        EXPECT_EQ(v.offset(), c.offset);
        EXPECT_TRUE(v.recorder.sent.isEmpty());
    }
}

TEST(BLLiveShowImagesView, IndexesOutsideTheListAreIgnored)
{
    Viewer v;
    v.viewer->updateImagesWithArray(pictures(5), 5);
    v.viewer->updateImagesWithArray(pictures(5), -1);
    v.viewer->updateImagesWithArray({}, 0);
    EXPECT_TRUE(v.recorder.sent.isEmpty());
    EXPECT_EQ(v.viewer->currentIndex(), -1);
    v.viewer->deleteImageAtIndex(0);
    v.viewer->updateImagesWithArray(pictures(3), 1);
    for (long index : {3L, 9L, -1L})
        v.viewer->deleteImageAtIndex(index);
    EXPECT_EQ(v.viewer->imageArray().size(), 3);
    EXPECT_EQ(v.viewer->currentIndex(), 1);
    v.viewer->sendImageAtIndex(3);
    EXPECT_EQ(v.recorder.sent.size(), 1);
}

TEST(BLLiveShowImagesView, ATapHandsOverThePageOnScreen)
{
    Viewer v;
    v.viewer->updateImagesWithArray(pictures(3), 1);
    v.h.settle();
    v.h.tap(v.viewer->collectionView()->cellForItemAtIndexPath({0, 1}));
    EXPECT_EQ(v.recorder.tapped, QStringList{"https://127.0.0.1:1/p1.jpg"});
}

TEST(BLLiveShowImagesView, AFingerDraggedToTheNextPageAnnouncesIt)
{
    Viewer v;
    v.viewer->updateImagesWithArray(pictures(3), 0);
    v.h.settle();
    v.recorder.sent.clear();
    bool lifted = false;
    platform::SyntheticTouch::drag(&v.h.window(), QPointF(200, 300), QPointF(-100, 300), 300,
                                   [&](bool) { lifted = true; });
    bltest::waitUntil([&] { return lifted; }, std::chrono::seconds(3));
    EXPECT_TRUE(lifted);
    // The pager's glide to the page runs in real time.
    bltest::waitUntil([&] { return !v.recorder.sent.isEmpty(); }, std::chrono::seconds(3));
    // Where it comes to rest depends on the finger's speed.
    const int page = int(v.offset() / 320);
    EXPECT_GE(page, 1);
    EXPECT_EQ(v.recorder.sent, QStringList{QStringLiteral("https://127.0.0.1:1/p%1.jpg").arg(page)});
    EXPECT_EQ(v.viewer->currentIndex(), page);
}

TEST(BLLiveShowImagesView, APageHoldsNoMorePixelsThanTheScreenHas)
{
    Viewer v;
    auto* cell = new BLLiveShowImagesCell;
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(Qt::green);
    cell->imageView()->resetImage(platform::Image(large, QStringLiteral("https://127.0.0.1:1/large.jpg")));
    const platform::Image& held = cell->imageView()->image();
    EXPECT_EQ(held.image().size(), QSize(640, 480)) << "320 x 568 points at 2 pixels a point";
    EXPECT_EQ(held.name(), QStringLiteral("https://127.0.0.1:1/large.jpg"));
    EXPECT_EQ(platform::frame(cell->imageView()).size(), QSizeF(320, 240)) << "placed by the picture's shape";
    delete cell;
}


// A quick flick over a third of the screen moves one page, either way, as
// a paging view on the phone does: the picture after the next is never
// skipped, so every picture the host passes reaches the listeners.
TEST(BLLiveShowImagesView, AQuickFlickMovesOnePage)
{
    const struct {
        double dx;
        long page;
    } cases[] = {{-250, 3}, {250, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        ColouredPager pager(QStringLiteral("375x667@2"));
        pager.viewer->updateImagesWithArray(pager.list, 2);
        pager.h.settle();
        pager.recorder.sent.clear();
        pager.flick(c.dx, 300);
        EXPECT_EQ(pager.viewer->collectionView()->contentOffset().x(), c.page * 375.0);
        EXPECT_EQ(pager.viewer->currentIndex(), c.page);
        EXPECT_EQ(pager.recorder.sent, QStringList{pager.list[c.page].imageURL()});
    }
}

// On a screen of odd width the picture on screen reaches its right edge:
// no column of the next picture shows there, after a fill or a flick.
TEST(BLLiveShowImagesView, NoSliverOfTheNextPictureAtTheRightEdge)
{
    ColouredPager pager(QStringLiteral("375x667@2"));
    for (long index : {1L, 2L, 3L}) {
        pager.viewer->updateImagesWithArray(pager.list, index);
        pager.h.settle();
        EXPECT_EQ(pager.colourAt(374, 333), ColouredPager::colourName(index)) << index;
        EXPECT_EQ(pager.colourAt(0, 333), ColouredPager::colourName(index)) << index;
    }
    pager.flick(-250, 300);
    EXPECT_EQ(pager.colourAt(374, 333), ColouredPager::colourName(4));
}
