// The like area's hearts, the avatar cell and the chat message record: what
// the room and the replay screens rely on.
#include "BLUI/Live/BLChatMessage.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveConnectMicCell.h"
#include "BLUI/Live/BLLiveHeadImageCell.h"
#include "BLUI/Live/BLLivePictureCell.h"
#include "BLUI/Live/BLLiveOnlineUsers.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Animation.h"

#include "support/WindowHarness.h"

#include <QImage>
#include <QJsonObject>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Taps final : public QObject, public BLClikLikeViewDelegate {
    // Counts each like tap the view reports to its delegate.
    void likeViewCliked() override { ++count; }
    int count = 0;
};

// A random source that plays the given numbers in a loop.
BLClikLikeView::RandomSource playing(QList<quint32> numbers)
{
    // The counter is shared between copies of the returned function. The index wraps by the list
    // size: {7} yields 7 every time.
    auto next = std::make_shared<int>(0);
    return [numbers, next] { return numbers.at((*next)++ % numbers.size()); };
}

BLClikLikeView* placeLikes(bltest::WindowHarness& h, bool isAnchor)
{
    // The area is 120 by 200, so its bottom centre lies at x = 60.
    auto* likes = new BLClikLikeView(isAnchor);
    likes->setWidth(120);
    likes->setHeight(200);
    platform::addSubview(h.contentView(), likes);
    platform::setFrame(likes, QRectF(200, 200, 120, 200));
    h.settle(0ms);
    return likes;
}

} // namespace

TEST(BLClikLikeView, ATapReachesTheDelegateAndOnlyAListenerGetsAHeart)
{
    struct Case {
        bool isAnchor;
        bool withDelegate;
        int taps;
        int hearts;
    };
    // An anchor's tap reaches the delegate but adds no heart. A listener's tap does both. A
    // listener with no delegate still gets a heart.
    for (const Case c : {Case{true, true, 1, 0}, Case{false, true, 1, 1}, Case{false, false, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "anchor " << c.isAnchor << " delegate " << c.withDelegate);
        bltest::WindowHarness h;
        auto* likes = placeLikes(h, c.isAnchor);
        Taps taps;
        if (c.withDelegate)
            likes->setDelegate(&taps);
        h.tap(likes);
        EXPECT_EQ(taps.count, c.taps);
        EXPECT_EQ(likes->heartArray().size(), c.hearts);
    }
}

TEST(BLClikLikeView, HeartsFlyFromTheBottomCentreToTheTopEdgeWithinTheArea)
{
    bltest::WindowHarness h;
    auto* likes = placeLikes(h, false);
    // The twelve heart pictures are numbered 1 to 12 in order.
    EXPECT_EQ(likes->allLikeImageViewArrays().size(), 12);
    EXPECT_EQ(likes->allLikeImageViewArrays().first().name(), QStringLiteral("pic_good1"));
    EXPECT_EQ(likes->allLikeImageViewArrays().last().name(), QStringLiteral("pic_good12"));
    // The picture, the curve's pull, its height and its end, drawn in turn:
    // the largest numbers land on the area's far edges.
    likes->setRandomSource(playing({23, 179, 99, 119, 0, 180, 0, 0}));
    likes->createALikeView();
    likes->createALikeView();
    const auto pictureName = [likes](const BLClikLikeView::Flight& flight) {
        return likes->allLikeImageViewArrays().at(flight.pictureIndex).name();
    };
    const auto& first = likes->heartArray().at(0);
    EXPECT_EQ(pictureName(first), QStringLiteral("pic_good12"));
    // The heart starts one heart height above the bottom edge, so it begins inside the area.
    EXPECT_EQ(first.start, QPointF(60, 200 - likes->newHeartHeight()));
    // The control point lies 50 + 99 below the top, 179 to the left of centre.
    EXPECT_EQ(first.control, QPointF(60 - 179, 50 + 99)) << "an odd pull goes left";
    EXPECT_EQ(first.end, QPointF(119, 0));
    const auto& second = likes->heartArray().at(1);
    EXPECT_EQ(pictureName(second), QStringLiteral("pic_good1"));
    EXPECT_EQ(second.control, QPointF(60 + 0, 50)) << "the modulus wraps 180 to 0; an even pull goes right";
    EXPECT_EQ(second.end, QPointF(0, 0));
}

TEST(BLClikLikeView, AZeroAreaGivesNoOffsetsInsteadOfDividingByZero)
{
    // This view is never given a size, so every offset is drawn below 0, and randomBelow returns 0
    // for that bound.
    bltest::WindowHarness h;
    auto* likes = new BLClikLikeView(false);
    platform::addSubview(h.contentView(), likes);
    likes->setRandomSource(playing({7}));
    likes->createALikeView();
    ASSERT_EQ(likes->heartArray().size(), 1);
    EXPECT_EQ(likes->heartArray().first().control, QPointF(0, 0));
    EXPECT_EQ(likes->heartArray().first().end, QPointF(0, 0));
    EXPECT_EQ(BLClikLikeView::randomBelow(7, 0), 0u);
}

TEST(BLClikLikeView, EachHeartPopsFadesFromOneAndAHalfSecondsAndLeavesAfterTwoInOrder)
{
    bltest::WindowHarness h;
    auto* likes = placeLikes(h, false);
    // Ten hearts are made 100 ms apart, so after the loop the oldest is 1.0 s old and the youngest
    // 0.1 s old.
    for (int i = 0; i < 10; ++i) {
        likes->createALikeView();
        h.settle(100ms);
    }
    ASSERT_EQ(likes->heartArray().size(), 10) << "ten hearts in a second are all shown";
    const auto oldestAlpha = [likes] { return likes->heartAlpha(likes->heartArray().first()); };
    const qint64 oldest = likes->heartArray().first().startMs;
    const qint64 second = likes->heartArray().at(1).startMs;
    // The heart at index 8 was made 0.2 s before the loop ended, so its pop has finished.
    const auto& young = likes->heartArray().at(8);
    EXPECT_EQ(likes->heartFrame(young).size(), likes->allLikeImageViewArrays().at(young.pictureIndex).size())
        << "full size after 0.1 s";

    // The oldest is 1.0 s old now.
    h.settle(400ms);
    EXPECT_DOUBLE_EQ(oldestAlpha(), 1.0);
    h.settle(400ms);
    EXPECT_LT(oldestAlpha(), 1.0) << "fading at 1.8 s";
    h.settle(150ms);
    EXPECT_EQ(likes->heartArray().first().startMs, oldest) << "still flying at 1.95 s";
    EXPECT_DOUBLE_EQ(oldestAlpha(), 0.0) << "transparent from 1.9 s";
    // At 2.05 s the oldest heart has gone, and the next one, at 1.95 s, is still shown.
    h.settle(100ms);
    EXPECT_EQ(likes->heartArray().size(), 9);
    EXPECT_EQ(likes->heartArray().first().startMs, second) << "hearts leave in the order they came";
    // The youngest heart is now 2.15 s old, so none remain.
    h.settle(1000ms);
    EXPECT_TRUE(likes->heartArray().isEmpty());
}

TEST(BLClikLikeView, ThePopFadeAndFlightAnimationsOfEveryHeart)
{
    const struct {
        double seconds;
        double scale, alpha, along;
    } cases[] = {
        {0.0, 0.0, 1.0, 0.0},  {0.05, 0.5, 1.0, 0.025}, {0.1, 1.0, 1.0, 0.05}, {1.5, 1.0, 1.0, 0.75},
        {1.7, 1.0, 0.5, 0.85}, {1.9, 1.0, 0.0, 0.95},   {2.0, 1.0, 0.0, 1.0},  {3.0, 1.0, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(BLClikLikeView::theAnimation.valueAt(c.seconds), c.scale, 1e-9) << c.seconds;
        EXPECT_NEAR(BLClikLikeView::fadeInAnimation.valueAt(c.seconds), c.alpha, 1e-9) << c.seconds;
        EXPECT_NEAR(BLClikLikeView::flyAnimation.valueAt(c.seconds), c.along, 1e-9) << c.seconds;
    }
}

// However many hearts fly, they are the view's own drawing: no widget per
// heart, and no frame timer left once the last one has gone.
TEST(BLClikLikeView, DrawsItsHeartsItselfAndStopsItsFramesWhenNoneFly)
{
    bltest::WindowHarness h;
    auto* likes = placeLikes(h, false);
    // The baseline count of pending timers before any heart exists.
    const int idleTimers = h.time.pendingCount();
    for (int i = 0; i < 30; ++i)
        likes->createALikeView();
    h.settle(500ms);
    EXPECT_TRUE(likes->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(h.time.pendingCount(), idleTimers + 1) << "one frame timer for all hearts";

    QImage drawn(likes->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Renders only the likes view into a transparent image, so any pixel with alpha comes from a
    // heart.
    likes->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    for (const auto& flight : likes->heartArray()) {
        const QPoint centre = likes->heartFrame(flight).center().toPoint();
        if (!drawn.rect().contains(centre))
            continue; // a wide curve leaves the area for a while
        EXPECT_GT(qAlpha(drawn.pixel(centre)), 0) << "a heart at " << centre.x() << "," << centre.y();
    }
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "nothing but hearts";

    // The last heart is now 2.5 s old, so the area is empty and the timer count is back at its
    // baseline.
    h.settle(2000ms);
    EXPECT_TRUE(likes->heartArray().isEmpty());
    EXPECT_EQ(h.time.pendingCount(), idleTimers);
}

TEST(BLLiveHeadImageCell, OffersOneAvatarImageForItsUserToSizeAndFill)
{
    bltest::WindowHarness h;
    auto* cell = new BLLiveHeadImageCell(QRectF(0, 0, 30, 30), QStringLiteral("cell"));
    platform::addSubview(h.contentView(), cell);
    platform::setFrame(cell, QRectF(0, 0, 30, 30));
    ASSERT_TRUE(cell->headImage());
    EXPECT_EQ(cell->headImage()->objectName(), QStringLiteral("headImage"));
    // The avatar sits in the cell's contentView, not directly in the cell.
    EXPECT_EQ(cell->headImage()->parentWidget(), cell->contentView());
    EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("cell"));
}

namespace {

// Whether the avatar's picture shows at a point of the cell (in points),
// over a black window.
bool pictureAt(bltest::WindowHarness& h, QWidget* cell, const QPointF& point)
{
    // The point is mapped into the window and scaled by the device pixel ratio to find its pixel.
    // Over a black window, a lightness above 100 means the picture shows there.
    const QImage picture = h.window().grab().toImage();
    const QColor colour =
        picture.pixelColor((cell->mapTo(&h.window(), point) * picture.devicePixelRatio()).toPoint());
    return colour.lightness() > 100;
}

} // namespace

// The online-user strip's avatars are circles of radius 15, their picture
// filling the cell and cut round, at every screen size.
TEST(BLLiveHeadImageCell, TheStripsAvatarsAreCirclesOfHalfTheirWidth)
{
    for (const QString& screen : {QStringLiteral("320x480@2"), QStringLiteral("375x667@2"), QStringLiteral("414x736@3")}) {
        SCOPED_TRACE(screen.toStdString());
        bltest::WindowHarness h(screen);
        platform::setBackgroundColor(h.contentView(), Qt::black);
        auto* strip = new BLLiveOnlineUsers;
        platform::addSubview(h.contentView(), strip);
        // The strip is 30 points tall, so each avatar cell is 30 by 30.
        platform::setFrame(strip, QRectF(150, 65, 140, 30));
        QList<BLUser> users;
        for (qint64 id : {1, 2, 3}) {
            BLUser user;
            user.setUid(id);
            users << user;
        }
        strip->updateOnlineUsers(users);
        h.settle();
        for (int i = 0; i < 3; ++i) {
            auto* cell = strip->collectionView()->cellForItemAtIndexPath({0, i});
            ASSERT_TRUE(cell);
            EXPECT_EQ(platform::frame(cell).size(), QSizeF(30, 30));
            const QPointF centre(15, 15);
            // On the diagonals, 17.5 points from the centre is still inside the 30-point square,
            // at about (27.4, 27.4). Only a circle cuts it off there, while 12.5 points out stays
            // inside a radius of 15.
            for (double angle : {45.0, 135.0, 225.0, 315.0}) {
                const QPointF direction(std::cos(qDegreesToRadians(angle)), std::sin(qDegreesToRadians(angle)));
                EXPECT_TRUE(pictureAt(h, cell, centre + direction * 12.5)) << "inside the circle at " << angle;
                EXPECT_FALSE(pictureAt(h, cell, centre + direction * 17.5)) << "cut off at " << angle;
            }
            // Edge midpoints lie 14 points from the centre, inside the circle, so the picture must
            // fill the cell.
            EXPECT_TRUE(pictureAt(h, cell, QPointF(15, 1))) << "the picture reaches the cell's edges";
            EXPECT_TRUE(pictureAt(h, cell, QPointF(1, 15)));
        }
    }
}

// A cell keeps the roundness of the size it was made at.
TEST(BLLiveHeadImageCell, ACellResizedAfterItsCreationKeepsItsFirstRadius)
{
    bltest::WindowHarness h;
    platform::setBackgroundColor(h.contentView(), Qt::black);
    auto* cell = new BLLiveHeadImageCell(QRectF(0, 0, 40, 40));
    cell->headImage()->setImage(platform::Image::named(QStringLiteral("pic_default")));
    platform::addSubview(h.contentView(), cell);
    platform::setFrame(cell, QRectF(20, 100, 60, 60));
    h.settle();
    EXPECT_EQ(platform::frame(cell->headImage()), QRectF(0, 0, 60, 60)) << "pinned to the cell";
    // With radius 20, the corner arc's centre is at (20, 20). The point (2, 2) lies about 25.5
    // points from it, so it is cut. The point (8, 8) lies about 17 points from it, so it shows. A
    // radius of 30 would cut (8, 8), which lies about 31 points from (30, 30).
    EXPECT_FALSE(pictureAt(h, cell, QPointF(2, 2))) << "the corner is cut";
    EXPECT_TRUE(pictureAt(h, cell, QPointF(8, 8))) << "by a radius of 20, not 30";
    EXPECT_TRUE(pictureAt(h, cell, QPointF(52, 52)));
}

// The microphone cell: a round avatar as wide as the cell, the hidden
// selection mark over it, and the name in grey 6 points below, centred.
TEST(BLLiveConnectMicCell, ARoundAvatarAMarkOverItWhenShownAndTheNameBelow)
{
    for (const double side : {60.0, 80.0}) {
        SCOPED_TRACE(side);
        bltest::WindowHarness h("320x480@2");
        platform::setBackgroundColor(h.contentView(), Qt::black);
        // The cell is 30 points taller than it is wide, which leaves room for the name below the
        // avatar.
        auto* cell = new BLLiveConnectMicCell(QRectF(40, 100, side, side + 30), QStringLiteral("micCell"));
        platform::addSubview(h.contentView(), cell);
        cell->headImage()->setImage(platform::Image::named(QStringLiteral("pic_default")));
        cell->textLabel()->setText(QStringLiteral("小明"));
        h.settle();

        EXPECT_EQ(platform::frame(cell->headImage()), QRectF(0, 0, side, side));
        EXPECT_EQ(platform::frame(cell->selectedImage()), QRectF(0, 0, side, side));
        EXPECT_TRUE(pictureAt(h, cell, QPointF(side / 2, side / 2)));
        EXPECT_TRUE(pictureAt(h, cell, QPointF(side / 2, 1))) << "the picture reaches the top edge";
        // The point (0.1 side, 0.1 side) lies about 0.57 side from the centre, which is beyond the
        // radius of 0.5 side.
        EXPECT_FALSE(pictureAt(h, cell, QPointF(side * 0.1, side * 0.1))) << "a circle: the corner is cut";

        const QRectF name = platform::frame(cell->textLabel());
        EXPECT_EQ(name.top(), side + 6);
        EXPECT_DOUBLE_EQ(name.center().x(), side / 2);
        const QImage picture = h.window().grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        int grey = 0;
        // Scans the name's rows across the cell's width in device pixels. It counts pixels within
        // 8 of #9B9B98 on every channel.
        for (int y = int((side + 6) * ratio); y < int((side + 6 + name.height()) * ratio); ++y)
            for (int x = 0; x < int(side * ratio); ++x) {
                const QColor c = picture.pixelColor((cell->mapTo(&h.window(), QPointF(0, 0)) * ratio).toPoint() + QPoint(x, y));
                if (std::abs(c.red() - 0x9B) < 8 && std::abs(c.green() - 0x9B) < 8 && std::abs(c.blue() - 0x98) < 8)
                    ++grey;
            }
        EXPECT_GT(grey, 10) << "the name in #9B9B98";

        EXPECT_TRUE(cell->selectedImage()->isHidden());
        cell->selectedImage()->show();
        h.settle(0ms);
        const QImage marked = h.window().grab().toImage();
        // Above the mark's tick, inside its disc.
        const QColor centre =
            marked.pixelColor((cell->mapTo(&h.window(), QPointF(side / 2, side / 4)) * ratio).toPoint());
        EXPECT_EQ(cell->selectedImage()->imageName(), QStringLiteral("icon_bro_connect_selected"));
        EXPECT_GT(centre.red(), 200);
        EXPECT_LT(centre.green(), 130) << "the red mark covers the avatar";
    }
}

TEST(BLChatMessage, AStoredChatLineFillsNothingYet)
{
    // The JSON has content and _id, yet the message keeps its default fields.
    const BLChatMessage message = BLChatMessage::initWithJSON(QJsonObject{{"content", "你好"}, {"_id", 3}});
    EXPECT_TRUE(message.content.isEmpty());
    EXPECT_EQ(message._id, 0);
    EXPECT_FALSE(message.displayDate);
}

namespace {

struct NameTaps final : public QObject, public BLLiveCommentCellDelegate {
    void commentCell(BLLiveCommentCell*, qint64 user) override { users << user; }
    bool answersCommentCell() const override { return answers; }
    QList<qint64> users;
    bool answers = true;
};

BLMessage commentFrom(const QString& id, const QString& name, const QString& text)
{
    BLMessage message;
    message.senderID = id;
    message.senderName = name;
    message.contentText = text;
    return message;
}

} // namespace

TEST(BLLiveCommentCell, TheIconIsPickedBySenderId)
{
    // Each pair gives a sender id and the icon number expected for it, including a non-numeric id
    // and an empty id.
    const std::vector<std::pair<const char*, int>> cases = {{"5", 1}, {"10", 1}, {"0", 1}, {"abc", 1},
                                                            {"7", 3}, {"9", 5}, {"", 1}};
    for (const auto& [id, icon] : cases)
        EXPECT_EQ(BLLiveCommentCell::iconName(QString::fromLatin1(id)),
                  QStringLiteral("icon_bro_connect_head%1").arg(icon))
            << id;
}

// White comments stay readable over a white host picture: the text after
// the name casts a dark shadow, a little below the text, on every screen.
TEST(BLLiveCommentCell, TheWhiteTextCastsAShadowThatShowsOverWhite)
{
    for (const QString& screen : {QStringLiteral("320x480@2"), QStringLiteral("375x667@2"), QStringLiteral("414x736@3")}) {
        SCOPED_TRACE(screen.toStdString());
        bltest::WindowHarness h(screen);
        platform::setBackgroundColor(h.contentView(), Qt::white);
        // The cell is 62 points narrower than the screen, and the text is long enough to wrap onto
        // two lines.
        const double width = platform::mainScreenBounds().width() - 62;
        auto* cell = new BLLiveCommentCell;
        platform::addSubview(h.contentView(), cell);
        cell->setWidth(width);
        cell->setMessage(commentFrom(QStringLiteral("9"), QStringLiteral("甲"),
                                     QStringLiteral("今晚聊什么呢，大家都在听吗？这一条评论长得要折成两行才放得下")));
        // The frame height comes from heightForCellWithMessage, so both lines fit inside the cell.
        platform::setFrame(cell, QRectF(10, 300, width, BLLiveCommentCell::heightForCellWithMessage(cell->message(), width)));
        h.settle(0ms);
        auto* label = cell->commentLabel();

        const QImage picture = h.window().grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        const QPoint origin = (label->mapTo(&h.window(), QPointF(0, 0)) * ratio).toPoint();
        // After the name and its colon: white text, only its shadow shows.
        const int from = int(std::ceil((label->linkRect().right() + 2) * ratio));
        int shaded = 0;
        int darkest = 255;
        for (int y = 0; y < int(label->height() * ratio); ++y)
            for (int x = from; x < int(label->width() * ratio); ++x) {
                const int lightness = picture.pixelColor(origin + QPoint(x, y)).lightness();
                darkest = std::min(darkest, lightness);
                // Over white, any pixel with a lightness below 230 comes from the shadow.
                if (lightness < 230)
                    ++shaded;
            }
        EXPECT_GT(shaded, 100) << "the comment is readable over white";
        // Black at half opacity over white gives a lightness of about 127. The 4-point allowance
        // stops anything darker from passing.
        EXPECT_GE(darkest, 127 - 4) << "the shadow is black at half opacity";
    }
}

TEST(BLLiveCommentCell, OnlyTheLeadingNameIsHighlightedAndTappable)
{
    bltest::WindowHarness h;
    auto* cell = new BLLiveCommentCell;
    platform::addSubview(h.contentView(), cell);
    cell->setWidth(300);
    NameTaps taps;
    cell->setDelegate(&taps);
    cell->setMessage(commentFrom(QStringLiteral("42"), QStringLiteral("小明"), QStringLiteral("小明：你好")));
    platform::setFrame(cell, QRectF(0, 0, 300, BLLiveCommentCell::heightForCellWithMessage(cell->message(), 300)));
    h.settle(0ms);
    auto* label = cell->commentLabel();
    // The label shows the name and a colon, followed by the text, which itself begins with the
    // name and a colon.
    EXPECT_EQ(label->text(), QStringLiteral("小明：小明：你好"));
    // The range covers the two characters of the name plus the first colon.
    EXPECT_EQ(label->linkRange(), (platform::TextRange{0, 3})) << "the name and its colon, not the second one";
    EXPECT_EQ(cell->headImage()->imageName(), QStringLiteral("icon_bro_connect_head3"));
    EXPECT_EQ(platform::frame(cell->headImage()), QRectF(0, 0, 15, 19));

    const QRectF name = label->linkRect();
    auto tapAt = [&](QPointF point) {
        QTest::mouseClick(label, Qt::LeftButton, {}, point.toPoint());
    };
    tapAt(name.center());
    EXPECT_EQ(taps.users, QList<qint64>{42});
    // A tap 20 points right of the name lands on the text after the link.
    tapAt(QPointF(name.right() + 20, name.center().y()));
    EXPECT_EQ(taps.users, QList<qint64>{42}) << "the text after the colon does nothing";
    taps.answers = false;
    tapAt(name.center());
    EXPECT_EQ(taps.users, QList<qint64>{42}) << "a delegate that does not answer gets nothing";
}

// Over the dark room a line shows its sender's name in orange (#FCB932)
// and its text in white.
TEST(BLLiveCommentCell, TheNameShowsInOrangeAndTheTextInWhite)
{
    bltest::WindowHarness h("375x667@2");
    platform::setBackgroundColor(h.contentView(), Qt::black);
    auto* cell = new BLLiveCommentCell;
    platform::addSubview(h.contentView(), cell);
    cell->setWidth(300);
    cell->setMessage(commentFrom(QStringLiteral("1"), QStringLiteral("小明小明"), QStringLiteral("大家晚上好大家晚上好")));
    platform::setFrame(cell, QRectF(10, 200, 300, BLLiveCommentCell::heightForCellWithMessage(cell->message(), 300)));
    h.settle(0ms);
    auto* label = cell->commentLabel();
    const QImage picture = h.window().grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QPoint origin = (label->mapTo(&h.window(), QPointF(0, 0)) * ratio).toPoint();
    // Pixels left of the name's right edge count as name and the rest count as text. Only exact
    // colour matches are counted, so blended edge pixels count on neither side.
    const int nameEnd = int(label->linkRect().right() * ratio);
    int orangeInName = 0;
    int whiteInName = 0;
    int orangeInText = 0;
    int whiteInText = 0;
    for (int y = 0; y < int(label->height() * ratio); ++y)
        for (int x = 0; x < int(label->width() * ratio); ++x) {
            const QColor c = picture.pixelColor(origin + QPoint(x, y));
            const bool inName = x < nameEnd;
            if (c == QColor(0xFC, 0xB9, 0x32))
                ++(inName ? orangeInName : orangeInText);
            if (c == QColor(Qt::white))
                ++(inName ? whiteInName : whiteInText);
        }
    EXPECT_GT(orangeInName, 20);
    EXPECT_EQ(whiteInName, 0);
    EXPECT_GT(whiteInText, 20);
    EXPECT_EQ(orangeInText, 0);
}

// A picture on the host's board shows the light grey (#EDEDED) of the
// screens' backgrounds until it has loaded.
TEST(BLLivePictureCell, ShowsTheBackgroundGreyUntilItsPictureComes)
{
    bltest::WindowHarness h("375x667@2");
    platform::setBackgroundColor(h.contentView(), Qt::black);
    auto* cell = new BLLivePictureCell;
    platform::addSubview(h.contentView(), cell);
    platform::setFrame(cell, QRectF(20, 100, 80, 80));
    h.settle(0ms);
    const QImage picture = h.window().grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    // The cell's corner, its centre and its opposite corner all show the grey while no picture has
    // been given.
    for (const QPointF point : {QPointF(1, 1), QPointF(40, 40), QPointF(79, 79)})
        EXPECT_EQ(picture.pixelColor((cell->mapTo(&h.window(), point) * ratio).toPoint()), QColor(0xED, 0xED, 0xED))
            << point.x();
}
