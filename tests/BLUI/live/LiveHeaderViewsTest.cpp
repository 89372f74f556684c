// The host pill, the information card's avatar, the room alert and the
// host's picture view: what they show and where, as the rooms and the
// playback screen rely on.
#include "BLUI/Live/BLCleanScreenTipView.h"
#include "BLUI/Live/BLLiveAlertView.h"
#include "BLUI/Live/BLLiveAvatarView.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Live/BLLiveShowPictureView.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include "support/RoutedHttpServer.h"
#include "support/WindowHarness.h"

#include <QImage>

#include <gtest/gtest.h>

using Mode = platform::ImageView::ContentMode;

namespace {

// Tests the live rooms' header views: the state pill with its avatar, title, count line and follow
// button; the avatar with its turning ring and speaking halo; the alert panel; the picture view;
// and the clean-screen tip. Most tests lay views out in a window harness and compare frames. The
// layouts with many cases are called as static functions (textLines, fitPicture), so their numbers
// can be checked without fonts or a window. Pill tests start from placePill, which pins the pill
// at (10, 30), creates its avatar button and sets a one-line title before settling. Pixel checks
// grab the window and scale points by the device pixel ratio, and the loading tests use a local
// HTTP server.
BLLiveStateView* placePill(bltest::WindowHarness& h)
{
    auto* pill = new BLLiveStateView;
    platform::addSubview(h.contentView(), pill);
    platform::Constraints::make(pill).left(10).top(30);
    pill->avatarButton();
    pill->titleLabel()->setText(QStringLiteral("直播中"));
    h.settle();
    return pill;
}

} // namespace

TEST(BLLiveStateView, APillOfOneLineCentresItsTitleAndIsRoundAtItsHeight)
{
    bltest::WindowHarness h;
    auto* pill = placePill(h);
    const QRectF frame = platform::frame(pill);
    // With one line the pill is 40 high and rounded by 20. The avatar is 30 square at (6, 5),
    // rounded by 15.
    EXPECT_EQ(frame.height(), 40);
    EXPECT_EQ(pill->cornerRadius(), 20);
    EXPECT_EQ(platform::frame(pill->avatarButton()), QRectF(6, 5, 30, 30));
    EXPECT_EQ(BLLiveCornerMask::radius(pill->avatarButton()), 15);
    const QRectF title = platform::frame(pill->titleLabel());
    EXPECT_EQ(title.left(), 44);
    EXPECT_DOUBLE_EQ(title.center().y(), 20);
    // The title starts at 44 and is centred at 20, and the pill ends 10 points after it.
    EXPECT_DOUBLE_EQ(frame.width() - title.right(), 10) << "the pill's width follows its title";
    EXPECT_FALSE(pill->hasSubTitle());

    pill->subTitleLabel()->setText(QStringLiteral("12人"));
    h.settle();
    // The expectation uses the real size hints, so it follows whatever heights the system font
    // gives the two lines.
    const auto lines = BLLiveStateView::textLines(40, pill->titleLabel()->sizeHint().height(),
                                                  pill->subTitleLabel()->sizeHint().height());
    EXPECT_DOUBLE_EQ(platform::frame(pill->titleLabel()).top(), lines.titleTop) << "a second line moves the title up";
    EXPECT_LT(platform::frame(pill->titleLabel()).top(), title.top());
    EXPECT_DOUBLE_EQ(platform::frame(pill->subTitleLabel()).top(), lines.subTitleTop);
    EXPECT_EQ(platform::frame(pill->subTitleLabel()).left(), 44);
}

TEST(BLLiveStateView, TwoLinesKeepTheirOffsetsWhereTheFontAllowsAndNeverOverlap)
{
    struct Case {
        double title, subTitle;
        // The fields in order: titleTop, titleHeight, subTitleTop, subTitleHeight.
        BLLiveStateView::TextLines expected;
    };
    const Case cases[] = {
        // Short lines: 3 above the title, 6 below the second line.
        {17, 14, {3, 17, 40 - 6 - 14, 14}},
        {18, 13, {3, 18, 21, 13}},
        // Lines this machine's CJK font gives: stacked in the middle.
        {21, 18, {0.5, 21, 21.5, 18}},
        // Taller than the pill together: shared by height.
        {30, 20, {0, 24, 24, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << "/" << c.subTitle);
        const auto lines = BLLiveStateView::textLines(40, c.title, c.subTitle);
        EXPECT_DOUBLE_EQ(lines.titleTop, c.expected.titleTop);
        EXPECT_DOUBLE_EQ(lines.titleHeight, c.expected.titleHeight);
        EXPECT_DOUBLE_EQ(lines.subTitleTop, c.expected.subTitleTop);
        EXPECT_DOUBLE_EQ(lines.subTitleHeight, c.expected.subTitleHeight);
        // These hold for every case: no overlap, nothing above the pill and nothing below its 40
        // points.
        EXPECT_LE(lines.titleTop + lines.titleHeight, lines.subTitleTop) << "no overlap";
        EXPECT_GE(lines.titleTop, 0);
        EXPECT_LE(lines.subTitleTop + lines.subTitleHeight, 40) << "inside the pill";
    }
}

TEST(BLLiveStateView, AReplaysPillShowsBothLinesApartInsideItOnEveryScreenWidth)
{
    for (const char* screen : {"320x568@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        bltest::WindowHarness h{QString::fromLatin1(screen)};
        auto* pill = placePill(h);
        pill->titleLabel()->setText(QStringLiteral("回放"));
        pill->subTitleLabel()->setText(QStringLiteral("1288人"));
        h.settle();
        const QRectF inside(QPointF(0, 0), platform::frame(pill).size());
        const QRectF title = platform::frame(pill->titleLabel());
        const QRectF count = platform::frame(pill->subTitleLabel());
        EXPECT_LE(title.bottom(), count.top()) << "\"N人\" clear of \"回放\"";
        EXPECT_TRUE(inside.contains(title)) << "title inside the pill";
        EXPECT_TRUE(inside.contains(count)) << "count inside the pill";
        // Only the 320-point screen is saved as a picture, under the name given.
        if (QString::fromLatin1(screen).startsWith(QStringLiteral("320"))) {
            // On a light ground, so that the pill shows in the picture.
            platform::setBackgroundColor(h.contentView(), QColor(QStringLiteral("#88aacc")));
            EXPECT_FALSE(h.grab(QStringLiteral("live-state-pill-320")).isEmpty());
        }
    }
}

TEST(BLLiveStateView, TheFollowButtonRunsOnlyItsLastHandlerAndFoldsAway)
{
    bltest::WindowHarness h;
    auto* pill = placePill(h);
    const double narrow = platform::frame(pill).width();
    QStringList taps;
    // Adding twice must leave a single button named followButton, and only the second handler
    // answers the tap.
    pill->addFollowButtonWithActionHandler([&] { taps << "first"; });
    pill->addFollowButtonWithActionHandler([&] { taps << "second"; });
    h.settle();
    EXPECT_EQ(pill->findChildren<platform::Button*>(QStringLiteral("followButton")).size(), 1);
    const QRectF follow = platform::frame(pill->followButton());
    EXPECT_EQ(follow.size(), QSizeF(54, 26));
    // The button ends 8 before the pill's right edge and starts 6 after the title.
    EXPECT_DOUBLE_EQ(platform::frame(pill).width() - follow.right(), 8);
    EXPECT_DOUBLE_EQ(follow.left() - platform::frame(pill->titleLabel()).right(), 6);
    EXPECT_EQ(pill->followButton()->currentTitle(), QStringLiteral("＋关注"));
    h.tap(pill->followButton());
    EXPECT_EQ(taps, QStringList{"second"});

    // Removing the button gives the pill back exactly the width it had before.
    pill->removeFollowButton();
    h.settle();
    EXPECT_FALSE(pill->hasFollowButton());
    EXPECT_DOUBLE_EQ(platform::frame(pill).width(), narrow) << "the pill is as it was";

    // A second removal is checked to change nothing.
    pill->removeFollowButton();
    h.settle();
    EXPECT_FALSE(pill->hasFollowButton()) << "removing a button that is not there leaves none";
    EXPECT_DOUBLE_EQ(platform::frame(pill).width(), narrow);
}

TEST(BLLiveAvatarView, ThePictureSitsInsideTheRingWithTheSpeakingAnimationAroundIt)
{
    bltest::WindowHarness h;
    // A ring of 164 in a 164 by 184 frame. The picture is 156, 4 in from each side of the ring,
    // and the ring image fills 164.
    auto* avatar = new BLLiveAvatarView(164);
    platform::addSubview(h.contentView(), avatar);
    platform::Constraints::make(avatar).left(100).top(100).size(164, 184);
    h.settle();
    EXPECT_EQ(platform::frame(avatar->imageView()).size(), QSizeF(156, 156));
    EXPECT_EQ(platform::frame(avatar->animateImageView()), QRectF(0, 0, 164, 164));
    // The halo is wider than the view: it may lie in an ancestor, centred
    // on the ring all the same.
    auto* window = &h.window();
    const QRectF speaking(avatar->speakingView()->mapTo(window, QPointF(0, 0)),
                          platform::frame(avatar->speakingView()).size());
    // A 220-point halo centred on the ring's centre, (82, 82), compared in window coordinates.
    EXPECT_EQ(speaking.size(), QSizeF(220, 220));
    EXPECT_EQ(speaking.center(), avatar->mapTo(window, QPointF(82, 82)));
    EXPECT_TRUE(avatar->speakingView()->isHidden());

    // The frames are loaded on the first startTalking. Starting twice still leaves exactly
    // kHeadFrameCount of them.
    EXPECT_TRUE(avatar->speakingView()->imageArray().isEmpty()) << "the frames are read when the host first speaks";
    avatar->startTalking();
    avatar->startTalking();
    EXPECT_TRUE(avatar->isTalking());
    EXPECT_EQ(avatar->speakingView()->imageArray().size(), BLDiscoveryLivingImageView::kHeadFrameCount);
    avatar->stopTalking();
    EXPECT_TRUE(avatar->speakingView()->isHidden()) << "stopping hides at once";
    EXPECT_FALSE(avatar->isTalking());
}

// A picture of four coloured quarters (red, blue, green, yellow clockwise
// from the top left) turns clockwise with the ring: a quarter turn every
// 0.375 s, on and on, until stopped.
TEST(BLLiveAvatarView, TheRingTurnsWithThePictureAFullTurnEveryOneAndAHalfSecondsUntilStopped)
{
    bltest::WindowHarness h;
    auto* avatar = new BLLiveAvatarView(164);
    platform::addSubview(h.contentView(), avatar);
    platform::Constraints::make(avatar).left(100).top(100).size(164, 184);
    // Top half: red left, blue right. Bottom half: yellow left, green right. Clockwise from the
    // top left that reads R, B, G, Y.
    QImage quarters(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            quarters.setPixelColor(x, y, y < 50 ? (x < 50 ? Qt::red : Qt::blue) : (x < 50 ? Qt::yellow : Qt::green));
    avatar->imageView()->setImage(platform::Image(quarters, QStringLiteral("quarters")));
    h.settle();

    // The colours seen 30 points from the picture's centre towards its top
    // left, top right, bottom right and bottom left corners.
    auto corners = [&] {
        const QImage picture = h.window().grab().toImage();
        QString seen;
        for (const QPointF& offset : {QPointF(-30, -30), QPointF(30, -30), QPointF(30, 30), QPointF(-30, 30)}) {
            const QPointF point = avatar->mapTo(&h.window(), QPointF(82, 82) + offset) * picture.devicePixelRatio();
            const QColor colour = picture.pixelColor(point.toPoint());
            const bool red = colour.red() > 200, green = colour.green() > 200, blue = colour.blue() > 200;
            // Each sample becomes a letter by which channels pass 200. Any other mix, such as a
            // dark ground, gives '-'.
            seen += red && green && !blue ? QLatin1Char('Y')
                    : red && !green && !blue ? QLatin1Char('R')
                    : !red && green && !blue ? QLatin1Char('G')
                    : !red && !green && blue ? QLatin1Char('B')
                                             : QLatin1Char('-');
        }
        return seen;
    };
    EXPECT_EQ(corners(), QStringLiteral("RBGY")) << "upright";

    avatar->startAnimation();
    EXPECT_TRUE(avatar->isRingTurning());
    EXPECT_EQ(avatar->animateImageView()->imageName(), QStringLiteral("icon_bro_connect_mic_process_n"));
    // After 375 ms each corner shows the colour that was one corner anticlockwise, so RBGY becomes
    // YRBG.
    h.settle(std::chrono::milliseconds(375));
    EXPECT_EQ(corners(), QStringLiteral("YRBG")) << "a quarter turn clockwise";
    h.settle(std::chrono::milliseconds(375));
    EXPECT_EQ(corners(), QStringLiteral("GYRB")) << "half a turn";
    // 1500 × 20 + 375 ms is twenty whole turns and a quarter, so from half a turn the picture
    // reaches three quarters.
    h.settle(std::chrono::milliseconds(1500 * 20 + 375));
    EXPECT_EQ(corners(), QStringLiteral("BGYR")) << "three quarters, twenty turns later";

    avatar->stopAnimation();
    EXPECT_FALSE(avatar->isRingTurning());
    EXPECT_TRUE(avatar->animateImageView()->isHidden());
    // With the ring hidden, all four samples miss the quarters' colours.
    EXPECT_EQ(corners(), QStringLiteral("----")) << "the picture goes with the ring";
    // Read without settling: the new start is back at zero rotation.
    avatar->startAnimation();
    EXPECT_EQ(corners(), QStringLiteral("RBGY")) << "a new start begins upright";
}

TEST(BLLiveAlertView, ButtonsShareThePanelWidthAndEveryTapReachesTheHandlerWithItsIndex)
{
    struct Case {
        QStringList titles;
        QStringList highlights;
    };
    const QList<Case> cases = {
        {{"确定"}, {"btn_alert_all_active"}},
        {{"取消", "确定"}, {"btn_alert_left_active", "btn_alert_right_active"}},
        {{"一", "二", "三"}, {"btn_alert_left_active", "", "btn_alert_right_active"}},
    };
    for (const Case& c : cases) {
        bltest::WindowHarness h;
        QList<int> taps;
        auto* alert = new BLLiveAlertView(QStringLiteral("icon_bro_popup_end"), QStringLiteral("确定结束直播吗？"), c.titles,
                                          [&](BLLiveAlertView*, int index) { taps << index; });
        platform::addSubview(h.contentView(), alert);
        platform::Constraints::make(alert).edges();
        h.settle();
        const auto buttons = alert->buttons();
        ASSERT_EQ(buttons.size(), c.titles.size());
        // One divider between each pair of buttons.
        EXPECT_EQ(alert->dividers().size(), c.titles.size() - 1);
        const double panelWidth = platform::frame(alert->panel()).width();
        // The panel stays at most 327 points wide, 375 - 48.
        EXPECT_LE(panelWidth, 375 - 48);
        double right = 0;
        for (int i = 0; i < buttons.size(); ++i) {
            const QRectF frame = platform::frame(buttons[i]);
            EXPECT_NEAR(frame.width(), platform::frame(buttons[0]).width(), 1e-9);
            EXPECT_EQ(frame.height(), 44);
            if (i > 0) {
                // Each button begins 0.25 after the previous one ends, the place of a divider, and
                // the last one ends at the panel's right edge.
                EXPECT_NEAR(frame.left() - right, 0.25, 1e-9);
            }
            right = frame.right();
            EXPECT_EQ(buttons[i]->backgroundImageName(platform::Button::Highlighted), c.highlights[i]);
        }
        EXPECT_NEAR(right, panelWidth, 1e-9);
        for (int i = 0; i < buttons.size(); ++i)
            h.tap(buttons[i]);
        QList<int> expected;
        for (int i = 0; i < buttons.size(); ++i)
            expected << i;
        EXPECT_EQ(taps, expected);
        // The handler leaves the alert shown; only the caller takes it away.
        EXPECT_TRUE(alert->isVisible()) << "the caller removes the alert";
        EXPECT_EQ(alert->messageLabel()->numberOfLines(), 2);
    }
}

// A pressed outer button takes the panel's rounded bottom corner, and the
// rounding keeps its 5 points however wide the button is stretched.
TEST(BLLiveAlertView, APressedButtonRoundsThePanelsCornerAtItsOwnSize)
{
    // The colour of a pressed button.
    const QString grey = QStringLiteral("#e5e5e5");
    struct Case {
        QStringList titles;
        int pressed;
        bool leftCorner;
        bool rightCorner;
    };
    for (const Case& c : {Case{{"确定"}, 0, true, true}, Case{{"取消", "确定"}, 0, true, false},
                          Case{{"取消", "确定"}, 1, false, true}}) {
        SCOPED_TRACE(c.titles.join(' ').toStdString() + " pressed " + std::to_string(c.pressed));
        bltest::WindowHarness h;
        auto* alert = new BLLiveAlertView(QStringLiteral("icon_bro_popup_end"), QStringLiteral("确定结束直播吗？"), c.titles,
                                          [](BLLiveAlertView*, int) {});
        platform::addSubview(h.contentView(), alert);
        platform::Constraints::make(alert).edges();
        h.settle();
        platform::Button* button = alert->buttons().at(c.pressed);
        button->setDown(true);
        const QImage grab = h.window().grab().toImage();
        const double scale = grab.devicePixelRatio();
        const QRect shown(button->mapTo(&h.window(), QPoint()), button->size());
        const auto colour = [&](int x, int y) { return grab.pixelColor(int(x * scale), int(y * scale)).name(); };
        // QRect::bottom() is the last row inside the button, which is where the panel's rounding
        // shows.
        const int bottom = shown.bottom();
        EXPECT_EQ(colour(shown.center().x(), bottom), grey) << "pressed";
        EXPECT_EQ(colour(shown.left() + 10, bottom), grey) << "the rounding stays 5 points wide";
        EXPECT_EQ(colour(shown.right() - 10, bottom), grey);
        // Two points in from the ends (a divider stands at an inner end).
        EXPECT_EQ(colour(shown.left() + 2, bottom) != grey, c.leftCorner) << "the bottom-left corner";
        EXPECT_EQ(colour(shown.right() - 2, bottom) != grey, c.rightCorner) << "the bottom-right corner";
        // Only the two-button cases are saved as pictures, one for each pressed side.
        if (c.titles.size() == 2)
            h.grab(QStringLiteral("room-alert-pressed-%1").arg(c.pressed));
    }
}

TEST(BLLiveShowPictureView, APictureIsPlacedByItsShape)
{
    struct Case {
        QSizeF picture;
        QSizeF screen;
        QRectF frame;
        Mode mode;
    };
    // A wide picture fills the width, and its top is a third of the way into the space left below
    // a 20-point band. 1280×720 on 375 is 210.9375 high, which puts it at about 165.354.
    const double y1 = (667 - 20 - 210.9375) / 3 + 20;
    const double y2 = (667 - 20 - 250.0) / 3 + 20;
    // For the 480-high screen the divisor is 2.6: 640×360 on 320 is 180 high, so (480 - 20 - 180)
    // / 2.6 + 20.
    const double y3 = (480 - 20 - 180.0) / 2.6 + 20;
    // 600×400 fits the width at 250 high and uses ScaleToFill. Tall, square and zero-sized
    // pictures fill the whole screen with aspect fit.
    const QList<Case> cases = {
        {{1280, 720}, {375, 667}, {0, y1, 375, 210.9375}, Mode::ScaleAspectFit},
        {{600, 400}, {375, 667}, {0, y2, 375, 250}, Mode::ScaleToFill},
        {{640, 360}, {320, 480}, {0, y3, 320, 180}, Mode::ScaleAspectFit},
        {{400, 600}, {375, 667}, {0, 0, 375, 667}, Mode::ScaleAspectFit},
        {{500, 500}, {375, 667}, {0, 0, 375, 667}, Mode::ScaleAspectFit},
        {{0, 0}, {375, 667}, {0, 0, 375, 667}, Mode::ScaleAspectFit},
    };
    for (const Case& c : cases) {
        const auto fit = BLLiveShowPictureView::fitPicture(c.picture, c.screen);
        EXPECT_NEAR(fit.frame.y(), c.frame.y(), 1e-9) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(fit.frame.size(), c.frame.size());
        EXPECT_EQ(fit.contentMode, c.mode);
    }
    EXPECT_NEAR(y1, 165.354, 1e-3);
    EXPECT_NEAR(y2, 152.333, 1e-3);
}

TEST(BLLiveShowPictureView, AnAddressThatIsNotHttpIsNotLoadedAndTheViewFillsTheScreen)
{
    bltest::WindowHarness h("320x568@2");
    auto* view = new BLLiveShowPictureView;
    platform::addSubview(h.contentView(), view);
    // A 640×360 picture on a 320-wide screen makes the view 180 high.
    view->resetImage(platform::Image(QImage(640, 360, QImage::Format_RGB32), QStringLiteral("wide")));
    EXPECT_EQ(platform::frame(view).height(), 180);
    // Non-http schemes and an empty string: each must leave no picture and the view at the full
    // 320×568.
    for (const QString& address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/a.png"),
                                   QStringLiteral("javascript:alert(1)"), QString()}) {
        view->setImageWithUrlString(address);
        EXPECT_EQ(platform::frame(view), QRectF(0, 0, 320, 568)) << address.toStdString();
        EXPECT_TRUE(view->image().isNull());
    }
}

// A picture that fails to load: the live room's view clears (full screen,
// nothing shown), the replay's keeps the picture it showed, in its place.
TEST(BLLiveShowPictureView, AFailedLoadClearsTheViewOrKeepsThePictureAsAsked)
{
    bltest::RoutedHttpServer server;
    // Only this path is routed, a 640×360 red PNG. /missing.png has none.
    server.route(QStringLiteral("/wide.png"), {200, "image/png", bltest::solidPng(QSize(640, 360), Qt::red)});
    for (const bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "keeps" : "clears");
        bltest::WindowHarness h("320x568@2");
        auto* view = new BLLiveShowPictureView;
        view->setKeepsPictureOnFailure(keeps);
        platform::addSubview(h.contentView(), view);
        view->setImageWithUrlString(server.url(QStringLiteral("/wide.png")));
        // Once a load completes, the image's name is its address.
        ASSERT_TRUE(bltest::waitUntil([&] { return view->image().name() == server.url(QStringLiteral("/wide.png")); }));
        const QRectF shown = platform::frame(view);
        EXPECT_EQ(shown.height(), 180);

        view->setImageWithUrlString(server.url(QStringLiteral("/missing.png")));
        ASSERT_TRUE(bltest::waitUntil([&] { return server.requestCount(QStringLiteral("/missing.png")) == 1; }));
        // When keeps is true this condition is never met, so the call just waits out the 300 ms
        // for a change that must not happen.
        bltest::waitUntil([&] { return !keeps && view->image().isNull(); }, std::chrono::milliseconds(300));
        bltest::processEvents();
        if (keeps) {
            EXPECT_EQ(view->image().name(), server.url(QStringLiteral("/wide.png")));
            EXPECT_EQ(platform::frame(view), shown);
            const QImage grab = h.window().grab().toImage();
            const double scale = grab.devicePixelRatio();
            // A red pixel at x 160 in the centre row shows the old picture is still drawn in its
            // old place.
            EXPECT_EQ(grab.pixelColor(int(160 * scale), int(shown.center().y() * scale)), QColor(Qt::red));
        } else {
            EXPECT_TRUE(view->image().isNull());
            EXPECT_EQ(platform::frame(view), QRectF(0, 0, 320, 568));
        }
    }
}

TEST(BLCleanScreenTipView, ShowUnhidesAndHideTakesTheTipAway)
{
    bltest::WindowHarness h;
    // A QPointer, so the test can see the tip deleted once hide has run its course.
    QPointer<BLCleanScreenTipView> tip = new BLCleanScreenTipView;
    platform::addSubview(h.contentView(), tip);
    tip->setVisible(false);
    tip->show();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->label()->text(), QStringLiteral("向右滑动清屏"));
    // The tip's height is a fixed value, available without an instance.
    EXPECT_EQ(BLCleanScreenTipView::height(), 50);
    tip->hide();
    h.settle();
    EXPECT_TRUE(tip.isNull());
}
