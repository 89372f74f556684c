// The room's information card with its count-down, the start overlay, the
// tool bar and the start-time label.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLCountDownView.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveLabel.h"
#include "BLUI/Live/BLLiveToolBar.h"
#include "BLUI/Common/UIControl+EnlargeEdge.h"
#include "platform/Fonts.h"
#include "platform/ui/ConstraintLayout.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "support/ScreenHarness.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Tests the live room's information card, the 3-2-1 start overlay, the bottom tool bar and the
// pill-shaped time label, all inside a window harness whose clock the tests move by hand. The
// card's text and start button come from the static countDownForSeconds table, and the card tests
// then check the same rules on screen for a signed-in host and a signed-in listener. The signed-in
// user lives in BLUserInfo and has to be removed after each test. Tool-bar tests lay bars out on
// several simulated screens and compare button frames, picture names and taps with fixed numbers.
// The label tests grab the window and read pixel colours.
constexpr qint64 kCardHostUid = 7;

// The card's host. Its uid equals the anchor uid that waitingRoom sets, so signing in with
// kCardHostUid is what makes a card treat the viewer as the host.
BLUser cardHost()
{
    BLUser user;
    user.setUid(kCardHostUid);
    user.setName(QStringLiteral("主播"));
    return user;
}

// A NotStarted room whose start time is startMs on the harness clock, which the count-down is
// measured from. Tests that need a room on air change its state afterwards.
BLRoom waitingRoom(qint64 startMs)
{
    BLRoom room;
    room.setRoomID(42);
    room.setAnthorUID(kCardHostUid);
    room.setRoomState(BLRoom::NotStarted);
    room.setLiveStartTime(startMs);
    room.setTitle(QStringLiteral("夜谈"));
    return room;
}

// Saves a user with only this uid as the signed-in one. CardTest's TearDown removes it, and the
// title test removes it at the end of each screen pass.
void signIn(qint64 uid)
{
    BLUser user;
    user.setUid(uid);
    BLUserInfo::saveUser(user);
}

// Records each delegate call by name, in order, so a test can check both which taps reached the
// delegate and their sequence.
struct CardDelegate : BLLiveInfomationViewDelegate {
    QStringList calls;
    void contentViewClick() override { calls << "content"; }
    void clickCancelLive() override { calls << "cancel"; }
    void startLive() override { calls << "start"; }
};

class CardTest : public ::testing::Test {
protected:
    // Signing out here keeps one test's host or listener from leaking into the next.
    void TearDown() override { BLUserInfo::removeUser(); }

    // Signs in as the host (uid 7) or as another user (uid 8), builds a card whose room starts
    // secondsToStart after the harness clock's now, and lays it out full width at top 100.
    // Fractions are kept to the millisecond, so 300 gives a start 300000 ms ahead. settle(0ms)
    // runs the pending layout without moving the clock, so the count-down has not ticked yet.
    BLLiveInfomationView* showCard(bool asHost, double secondsToStart)
    {
        signIn(asHost ? kCardHostUid : 8);
        const qint64 start = h.time.nowMs() + qint64(secondsToStart * 1000);
        auto* card = new BLLiveInfomationView(cardHost(), waitingRoom(start));
        card->setDelegate(&delegate);
        platform::addSubview(h.contentView(), card);
        platform::Constraints::make(card).left(0).right(0).top(100).height(BLLiveInfomationView::kHeight);
        h.settle(0ms);
        return card;
    }

    // Owns the window and the hand-driven clock that showCard reads for the start time.
    bltest::WindowHarness h;
    CardDelegate delegate;
};

} // namespace

// Checks countDownForSeconds at its boundaries, where x is the seconds left and a negative x is
// past the start. For the host, anything up to 600 s gives the start title, the button and a
// stopped timer. At 600.5 s the host gets minutes like a listener. For a listener, anything up to
// 60 s gives the about-to-start text and stops the timer. Above that, whole minutes are shown,
// rounded down, so 60.5 s reads 1 minute. Hours start after 3600 s, and 3600.0 still reads 60
// minutes. 86399 s reads 23 hours, days start at 86400 s, and 9.99 days read 9.
TEST(BLLiveInfomationViewCountDown, EveryBoundaryGivesItsTextAndButton)
{
    struct Case {
        double x;
        bool host;
        QString text;
        bool startButton;
        bool stopsTimer;
    };
    const QList<Case> cases = {
        {-3600, true, "开始", true, true},  {-3600, false, "即将开始", false, true},
        {60.0, true, "开始", true, true},    {60.0, false, "即将开始", false, true},
        {60.5, true, "开始", true, true},    {60.5, false, "1分钟后开始", false, false},
        {600.0, true, "开始", true, true},   {600.0, false, "10分钟后开始", false, false},
        {600.5, true, "10分钟后开始", false, false}, {600.5, false, "10分钟后开始", false, false},
        {3600.0, true, "60分钟后开始", false, false}, {3600.5, false, "1小时后开始", false, false},
        {86399, true, "23小时后开始", false, false},  {86400, false, "1天后开始", false, false},
        {86400 * 9.99, true, "9天后开始", false, false},
    };
    // Each failure message carries x and the role, so a broken row can be told apart in the
    // output.
    for (const Case& c : cases) {
        const auto countDown = BLLiveInfomationView::countDownForSeconds(c.x, c.host);
        EXPECT_EQ(countDown.text, c.text) << c.x << (c.host ? " host" : " listener");
        EXPECT_EQ(countDown.startButton, c.startButton) << c.x;
        EXPECT_EQ(countDown.stopsTimer, c.stopsTimer) << c.x;
    }
}

TEST_F(CardTest, AWaitingHostGetsTheRedDiscAndTheDeleteButtonAndTheStartTapStopsTheTimer)
{
    // Clearing the recording client first leaves only the events this test triggers.
    auto& analytics = BLClick::client();
    analytics.clear();
    // 300 s lies inside the host's 600 s window, so the disc shows the start title at once and no
    // timer is left running.
    auto* card = showCard(true, 300);
    ASSERT_TRUE(card->isAnchor());
    auto* button = card->countDownView();
    EXPECT_EQ(button->currentTitle(), QStringLiteral("开始"));
    // An 88 by 88 disc at top 42 with a radius of 44, half its side, is drawn as a circle.
    EXPECT_EQ(platform::frame(button).size(), QSizeF(88, 88));
    EXPECT_EQ(platform::frame(button).top(), 42);
    EXPECT_EQ(BLLiveCornerMask::radius(button), 44);
    EXPECT_EQ(button->backgroundColor(), QColor(0xFB, 0x5D, 0x51));
    EXPECT_FALSE(card->isCountingDown()) << "the host's start button stops the count-down";
    ASSERT_NE(card->cancelButton(), nullptr);
    EXPECT_EQ(card->cancelButton()->currentTitle(), QStringLiteral("删除预告"));

    // Cancel is tapped before start: both the delegate's list and the analytics list must keep
    // that order.
    h.tap(card->cancelButton());
    h.tap(button);
    EXPECT_EQ(delegate.calls, (QStringList{"cancel", "start"}));
    EXPECT_EQ(analytics.events(), (QList<QString>{"click_liveroom_deletepreview", "click_liveroom_start"}));
}

TEST_F(CardTest, AListenersCountDownRefreshesEveryFiveSecondsAndTapsReachOnlyTheCard)
{
    // The viewer is a listener (uid 8), so there is no delete button. 125 s reads 2 minutes.
    auto* card = showCard(false, 125);
    EXPECT_FALSE(card->isAnchor());
    EXPECT_EQ(card->cancelButton(), nullptr);
    EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("2分钟后开始"));
    EXPECT_TRUE(card->isCountingDown());
    // After 5 s, 120 s are left and still read 2 minutes. After another 5 s, 115 s read 1 minute,
    // which shows the title is refreshed on the timer and rounded down.
    h.time.advance(5s);
    EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("2分钟后开始"));
    h.time.advance(5s);
    EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("1分钟后开始"));
    // Another 60 s leaves 55 s. That is within the listener's 60 s bound, so the text switches and
    // the timer stops.
    h.time.advance(60s);
    EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("即将开始"));
    EXPECT_FALSE(card->isCountingDown());

    // For a listener the disc's background is not a button, so the tap falls through to the card's
    // content handler.
    h.tap(card->countDownBGView());
    EXPECT_EQ(delegate.calls, QStringList{"content"}) << "the disc is not a button for a listener";
}

TEST_F(CardTest, AStartedRoomClearsTheCountDownAndAStartNowRoomNeverShowsIt)
{
    // 3000 s is beyond the host's 600 s window, so even the host sees 50 minutes and the timer
    // runs.
    auto* card = showCard(true, 3000);
    EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("50分钟后开始"));
    BLRoom started = card->room();
    started.setStartNow(true);
    // setupWithRoom applies a room to an existing card. With startNow set, it must drop the
    // count-down view, stop the timer and remove the delete button.
    card->setupWithRoom(started);
    h.settle(0ms);
    EXPECT_FALSE(card->isCountingDown());
    EXPECT_FALSE(card->hasCountDownView());
    EXPECT_EQ(card->cancelButton(), nullptr);

    // Signs in as the host again, so the second card is built for a host viewer.
    signIn(kCardHostUid);
    BLRoom startNow = waitingRoom(h.time.nowMs() + 100000);
    startNow.setStartNow(true);
    // A card built from a start-now room 100 s ahead never creates the count-down view. This is
    // checked without a settle, straight after construction.
    auto* other = new BLLiveInfomationView(cardHost(), startNow);
    platform::addSubview(h.contentView(), other);
    EXPECT_FALSE(other->hasCountDownView());
    EXPECT_EQ(other->cancelButton(), nullptr);
    EXPECT_FALSE(other->isCountingDown());
}

// The title is centred over the name at most the screen's width less 48
// wide: a long one is cut at its end, never off the screen's left edge, and
// a new title is measured again.
TEST(BLLiveInfomationViewTitle, ALongTitleIsCutAtItsEndAndStaysCentredOverTheName)
{
    const QString longTitle = QStringLiteral("周末夜谈：城市里的声音与故事，一起来聊聊吧朋友们！");
    // The length is asserted so the string stays long enough to be cut on every screen in the loop
    // below.
    ASSERT_EQ(longTitle.size(), 25);
    for (const QString& screenName :
         {QStringLiteral("320x480@2"), QStringLiteral("375x667@2"), QStringLiteral("414x736@3")}) {
        SCOPED_TRACE(screenName.toStdString());
        // A fresh harness for each screen name. The width it gives is read back from
        // mainScreenBounds rather than parsed from the name.
        bltest::WindowHarness h(screenName);
        const double screenWidth = platform::mainScreenBounds().width();
        signIn(8);
        BLRoom room = waitingRoom(h.time.nowMs());
        // The Living state lays the card out for a room that is already on air.
        room.setRoomState(BLRoom::Living);
        room.setTitle(longTitle);
        auto* card = new BLLiveInfomationView(cardHost(), room);
        platform::addSubview(h.contentView(), card);
        platform::Constraints::make(card).left(0).right(0).top(100).height(BLLiveInfomationView::kHeight);
        h.settle(0ms);

        // Maps a view's origin into window coordinates, so the title and the name can be compared
        // whatever their parents. On a 375-point screen the title must be 327 wide at x 24.
        const auto onScreen = [&](QWidget* view) { return QRectF(view->mapTo(&h.window(), QPoint()), view->size()); };
        const QRectF title = onScreen(card->introduceLabel());
        const QRectF name = onScreen(card->nameLabel());
        EXPECT_EQ(title.width(), screenWidth - 48);
        EXPECT_EQ(title.left(), 24) << "as far from the left edge as from the right";
        EXPECT_NEAR(title.center().x(), name.center().x(), 0.5) << "over the name";
        EXPECT_TRUE(card->introduceLabel()->isTruncated());
        EXPECT_TRUE(card->introduceLabel()->displayedLines().value(0).startsWith(longTitle.left(4)))
            << "the title's start is shown";

        // A short title after a long one: the label must be measured again, shrink to its size
        // hint and sit centred on the screen.
        room.setTitle(QStringLiteral("夜谈"));
        card->setupWithRoom(room);
        h.settle(0ms);
        const QRectF shortTitle = onScreen(card->introduceLabel());
        EXPECT_EQ(shortTitle.width(), card->introduceLabel()->sizeHint().width());
        EXPECT_NEAR(shortTitle.center().x(), screenWidth / 2, 0.5);
        EXPECT_FALSE(card->introduceLabel()->isTruncated());
        // Signs out before the next screen, since this test has no fixture TearDown.
        BLUserInfo::removeUser();
    }
}

TEST(BLCountDownView, ThreeDigitsOneASecondThenOneToastAndItGoes)
{
    bltest::ScreenHarness h;
    auto* screen = h.show<BLViewController>();
    // A QPointer, so the test can see the overlay delete itself.
    QPointer<BLCountDownView> overlay = new BLCountDownView;
    overlay->setParentVC(screen);
    platform::addSubview(screen->view(), overlay);
    platform::setFrame(overlay, QRectF(100, 100, 164, 164));
    QStringList shown;
    // Samples the image name every 100 ms of harness time for at most 3 s and records each change
    // once, so each digit shown for a second appears once. The loop ends early as soon as the
    // QPointer turns null.
    for (int i = 0; i < 30 && overlay; ++i) {
        const QString name = overlay->shownImageName();
        if (!name.isEmpty() && (shown.isEmpty() || shown.last() != name))
            shown << name;
        h.time.advance(100ms);
        bltest::processEvents();
    }
    EXPECT_EQ(shown, (QStringList{"pic_countdown_3", "pic_countdown_2", "pic_countdown_1"}));
    // After settling, a null QPointer shows the overlay deleted itself rather than only hiding.
    h.settle();
    EXPECT_TRUE(overlay.isNull());
}

TEST(BLLiveToolBar, TheRightButtonsShareTheLast135PointsAndEachTapReportsItsIndex)
{
    struct Case {
        QString screen;
        double width;
    };
    // The same layout is checked on three screen widths, each with its own harness.
    for (const Case& c : {Case{"320x480@2", 320}, Case{"375x667@2", 375}, Case{"414x736@3", 414}}) {
        bltest::WindowHarness h(c.screen);
        auto* bar = new BLLiveToolBar(false);
        // Records every reported index in order, with nothing merged.
        struct Taps : BLLiveToolBarDelegate {
            QList<int> indexes;
            void itemClickedAtIndex(int index, platform::Button*) override { indexes << index; }
        } taps;
        bar->setDelegate(&taps);
        platform::addSubview(h.contentView(), bar);
        platform::Constraints::make(bar).left(0).right(0).bottom(0).height(BLLiveToolBar::kHeight);
        h.settle(0ms);
        // Button 0 sits 12 from the left. Buttons 1 to 3 start in the last 135 points, 45 apart
        // and 4.5 in. On 320 that gives 320 - 135 + 4.5 = 189.5, then 234.5 and 279.5.
        EXPECT_EQ(platform::frame(bar->buttonAtIndex(0)).left(), 12);
        for (int i = 1; i < 4; ++i)
            EXPECT_DOUBLE_EQ(platform::frame(bar->buttonAtIndex(i)).left(), c.width - 135 + 45 * (i - 1) + 4.5);
        EXPECT_EQ(platform::frame(bar->buttonAtIndex(2)).size(), QSizeF(33, 33));
        // The tap area reaches 11 points past each side of the 33-point button, 55 in all.
        EXPECT_EQ(BLControl::enlargedRect(bar->buttonAtIndex(1)), QRectF(-11, -11, 55, 55));
        // Repeated and out-of-order taps: each one must be reported.
        for (int i : {1, 1, 3, 0, 2})
            h.tap(bar->buttonAtIndex(i));
        EXPECT_EQ(taps.indexes, (QList<int>{1, 1, 3, 0, 2})) << "no debounce";
    }
    // buttonLeft gives the same positions without a view, here for index, four buttons and a width
    // of 320.
    EXPECT_EQ(BLLiveToolBar::buttonLeft(1, 4, 320), 189.5);
    EXPECT_EQ(BLLiveToolBar::buttonLeft(2, 4, 320), 234.5);
    EXPECT_EQ(BLLiveToolBar::buttonLeft(3, 4, 320), 279.5);
}

TEST(BLLiveToolBar, EachRoleHasItsOwnSecondEntry)
{
    bltest::WindowHarness h;
    // The constructor's flag picks the role: true builds the host's bar, false the listener's.
    BLLiveToolBar hostBar(true);
    BLLiveToolBar listenerBar(false);
    EXPECT_EQ(hostBar.titles(), (QStringList{"消息", "图片", "介绍", "分享"}));
    EXPECT_EQ(listenerBar.titles(), (QStringList{"消息", "礼物", "介绍", "分享"}));
    EXPECT_EQ(hostBar.buttonAtIndex(1)->imageName(platform::Button::Normal), "icon_bro_connect_picture_n");
    EXPECT_EQ(listenerBar.buttonAtIndex(1)->imageName(platform::Button::Highlighted),
              "icon_bro_connect_guest_gifts_p");
    // A delegate whose answersItemClicked returns false is never called, even though it implements
    // itemClickedAtIndex.
    struct Silent : BLLiveToolBarDelegate {
        int calls = 0;
        void itemClickedAtIndex(int, platform::Button*) override { ++calls; }
        bool answersItemClicked() const override { return false; }
    } silent;
    hostBar.setDelegate(&silent);
    // click() goes straight through the button, with no harness tap or layout involved.
    hostBar.buttonAtIndex(0)->click();
    EXPECT_EQ(silent.calls, 0);
}

namespace {

// What a button of the bar shows: its normal and highlighted pictures,
// its normal background and its title, "hidden" when it is not on screen.
QString look(platform::Button* button)
{
    if (!button->isVisible())
        return QStringLiteral("hidden");
    // Both picture names are always added, even when empty, and trimmed() removes the spaces that
    // empty names leave. A button with no pictures, a background and title 7 gives "  name 7",
    // which becomes "name 7".
    QStringList parts{button->imageName(platform::Button::Normal), button->imageName(platform::Button::Highlighted)};
    if (!button->backgroundImageName(platform::Button::Normal).isEmpty())
        parts << button->backgroundImageName(platform::Button::Normal);
    if (!button->currentTitle().isEmpty())
        parts << button->currentTitle();
    return parts.join(QLatin1Char(' ')).trimmed();
}

} // namespace

// Runs the steps in order on the same host bar and listener bar, so each expectation is the state
// left by all earlier operations. Buttons are found by tag (10, 11, 12) through buttonWithTag. No
// index is assumed for them.
TEST(BLLiveToolBar, TheConnectTalkStatesRestyleTheirButtonsForEachRole)
{
    struct Step {
        // Holds either a member-function pointer, called with the bar as its argument, or a
        // lambda.
        std::function<void(BLLiveToolBar&)> operation;
        int tag;
        QString host;
        QString listener;
        QString listenerGift; // the listener's second button afterwards
    };
    const QString mic = "icon_bro_connect_guest_mic_n icon_bro_connect_guest_mic_p";
    const QString hangUp = "icon_bro_connect_guest_hang_up_n icon_bro_connect_guest_hang_up_p";
    const QString introduce = "icon_bro_connect_introuce_n icon_bro_connect_introuce_p";
    const QString gifts = "icon_bro_connect_guest_gifts_n icon_bro_connect_guest_gifts_p";
    // Normal first hides the listener's tag-11 button, Succed shows the gifts again, and the
    // number 7 then puts the same counter look on tag 11 for both roles.
    const QList<Step> steps = {
        {&BLLiveToolBar::setConnecteTalkStateWaiting, 12, introduce,
         "icon_bro_connect_add_wait_n icon_bro_connect_add_wait_p", gifts},
        {&BLLiveToolBar::setConnecteTalkStateNormal, 10, mic, "icon_bro_connect_msgsnd_n icon_bro_connect_msgsnd_p",
         "hidden"},
        {&BLLiveToolBar::setConnecteTalkStateNormal, 12, introduce, mic, "hidden"},
        {&BLLiveToolBar::setConnecteTalkStateSucced, 12, hangUp, hangUp, gifts},
        {[](BLLiveToolBar& bar) { bar.updateConnecteTalkWithNumber(7); }, 11, "icon_bro_connect_add_wait_after_n 7",
         "icon_bro_connect_add_wait_after_n 7", "icon_bro_connect_add_wait_after_n 7"},
    };
    for (const QString& screen : {QStringLiteral("320x480@2"), QStringLiteral("414x736@3")}) {
        bltest::WindowHarness h(screen);
        // Index 0 is the host's bar and index 1 the listener's.
        BLLiveToolBar* bars[2] = {new BLLiveToolBar(true), new BLLiveToolBar(false)};
        for (auto* bar : bars) {
            platform::addSubview(h.contentView(), bar);
            // The host's bar sits 60 above the listener's, so the two do not share a place.
            platform::Constraints::make(bar).left(0).right(0).bottom(bar->isAnchor() ? -60 : 0).height(BLLiveToolBar::kHeight);
        }
        h.settle(0ms);
        // Frames before any operation, compared with the frames after the last one.
        QList<QRectF> places;
        for (auto* bar : bars)
            for (int i = 0; i < 4; ++i)
                places << platform::frame(bar->buttonAtIndex(i));
        int index = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(screen.toStdString() + " step " + std::to_string(index++));
            for (auto* bar : bars) {
                step.operation(*bar);
                h.settle(0ms);
                EXPECT_EQ(look(bar->buttonWithTag(step.tag)), bar->isAnchor() ? step.host : step.listener)
                    << (bar->isAnchor() ? "host" : "listener");
            }
            // The listener's tag-11 button is checked after every step, since operations aimed at
            // tags 10 and 12 change it too.
            EXPECT_EQ(look(bars[1]->buttonWithTag(11)), step.listenerGift);
        }
        // The waiting number is drawn in black on its background.
        auto* counter = bars[0]->buttonWithTag(11);
        EXPECT_EQ(counter->currentTitleColor(), QColor(Qt::black));
        EXPECT_EQ(counter->title(platform::Button::Highlighted), std::optional<QString>("7"));
        // updateButtonFrame is called explicitly, to show that even a fresh layout leaves every
        // frame where it was before the first step.
        bars[0]->updateButtonFrame();
        h.settle(0ms);
        QList<QRectF> after;
        for (auto* bar : bars)
            for (int i = 0; i < 4; ++i)
                after << platform::frame(bar->buttonAtIndex(i));
        EXPECT_EQ(after, places) << "no operation moves a button";
    }
}

TEST(BLLiveToolBar, ClearingAButtonLeavesNothingOfItsNormalAndHighlightedLook)
{
    bltest::WindowHarness h;
    platform::Button button;
    // Sets every kind of look in both states, so that clearButton has something of each to remove.
    button.setImage(platform::Image::named("icon_bro_connect_share_n"));
    button.setImage(platform::Image::named("icon_bro_connect_share_p"), platform::Button::Highlighted);
    button.setBackgroundImage(platform::Image::named("icon_bro_connect_add_wait_after_n"));
    button.setBackgroundImage(platform::Image::named("icon_bro_connect_add_wait_after_n"), platform::Button::Highlighted);
    button.setTitle("3");
    button.setTitle("3", platform::Button::Highlighted);
    button.setBackgroundColor(Qt::red);
    button.setTitleColor(Qt::black);
    button.resize(33, 33);
    BLLiveToolBar::clearButton(&button);
    for (auto state : {platform::Button::Normal, platform::Button::Highlighted}) {
        EXPECT_FALSE(button.image(state));
        EXPECT_FALSE(button.backgroundImage(state));
        EXPECT_FALSE(button.title(state));
    }
    // Both colours must end fully transparent, not merely changed.
    EXPECT_EQ(button.backgroundColor().alpha(), 0);
    EXPECT_EQ(button.titleColor(platform::Button::Normal)->alpha(), 0);
    QImage drawn(button.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // An empty region renders the whole button, so every pixel is covered by the alpha check.
    button.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ASSERT_EQ(qAlpha(drawn.pixel(x, y)), 0) << "nothing drawn at " << x << "," << y;
}

// A picture wider than its 33-point button is shrunk whole, not squeezed.
TEST(BLLiveToolBar, AButtonsPictureKeepsItsShapeInsideTheButton)
{
    for (const QString& screen : {QStringLiteral("320x480@2"), QStringLiteral("375x667@2")}) {
        bltest::WindowHarness h(screen);
        auto* bar = new BLLiveToolBar(true);
        platform::addSubview(h.contentView(), bar);
        platform::Constraints::make(bar).left(0).right(0).bottom(0).height(BLLiveToolBar::kHeight);
        h.settle(0ms);
        // 132 by 66 is four times 33 wide. Shrinking it whole gives 33 by 16.5 and keeps the 2:1
        // shape.
        QImage wide(132, 66, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        for (int i = 0; i < 4; ++i) {
            auto* button = bar->buttonAtIndex(i);
            button->setImage(platform::Image(wide, QStringLiteral("wide")));
            const QRectF shown = button->imageRect();
            EXPECT_EQ(shown.size(), QSizeF(33, 16.5)) << i;
            EXPECT_EQ(shown.center(), QRectF(button->rect()).center()) << i;
            // The window is grabbed after each setImage, and points are converted to pixels with
            // the device pixel ratio.
            const QImage drawn = h.window().grab().toImage();
            const qreal ratio = drawn.devicePixelRatio();
            auto at = [&](double y) {
                return drawn.pixelColor((button->mapTo(&h.window(), QPointF(16.5, y)) * ratio).toPoint());
            };
            EXPECT_EQ(at(16.5), QColor(Qt::red));
            // The picture is centred in a 33-point button and is 16.5 high, so its top is at 16.5
            // - 8.25 = 8.25. The point at y 3 lies above it.
            EXPECT_NE(at(3), QColor(Qt::red)) << "nothing above the shrunk picture";
        }
    }
}

// A 24-high label is rounded by 12 and a 30-high one by 15. Resizing leaves the text unchanged.
TEST(BLLiveLabel, TheCornerRadiusIsHalfTheHeightAfterEveryResize)
{
    bltest::WindowHarness h;
    auto* label = new BLLiveLabel;
    label->setText(QStringLiteral("开播时间：03月01日  20:00"));
    platform::addSubview(h.contentView(), label);
    platform::setFrame(label, QRectF(10, 10, 200, 24));
    h.settle(0ms);
    EXPECT_EQ(label->cornerRadius(), 12);
    platform::setFrame(label, QRectF(10, 10, 200, 30));
    h.settle(0ms);
    EXPECT_EQ(label->cornerRadius(), 15);
    EXPECT_EQ(label->text(), QStringLiteral("开播时间：03月01日  20:00"));
}

// A styled text shows each run in its own colour inside the pill's insets;
// a plain text afterwards replaces it wholly.
TEST(BLLiveLabel, AStyledTextShowsItsRunsAndAPlainTextReplacesIt)
{
    for (const QString& screen : {QStringLiteral("320x480@2"), QStringLiteral("414x736@3")}) {
        bltest::WindowHarness h(screen);
        // A black ground, so that white text pixels can be told from the background.
        platform::setBackgroundColor(h.contentView(), Qt::black);
        auto* label = new BLLiveLabel;
        platform::addSubview(h.contentView(), label);
        platform::Constraints::make(label).left(20).top(40).height(24);
        const QString prefix = QStringLiteral("开播时间：");
        platform::AttributedString styled(prefix + QStringLiteral("03月01日  20:00"), platform::systemFont(12), Qt::white);
        // Colours from the prefix's length (5 characters) to the end yellow, and leaves the prefix
        // white.
        styled.setColor(int(prefix.size()), int(styled.string().size() - prefix.size()), QColor("#FFDB2E"));
        label->setAttributeString(styled);
        h.settle(0ms);
        EXPECT_EQ(label->text(), styled.string());

        // Columns holding yellow and white text, in points from the pill's
        // left edge.
        auto columns = [&](auto isColour) {
            const QImage picture = h.window().grab().toImage();
            const qreal ratio = picture.devicePixelRatio();
            const QPoint origin = (label->mapTo(&h.window(), QPointF(0, 0)) * ratio).toPoint();
            QList<int> found;
            // Each column stops at its first matching pixel, so a column is listed once. It is
            // converted back to points, so at scale 2 or 3 a point can appear more than once.
            for (int x = 0; x < int(label->width() * ratio); ++x)
                for (int y = 0; y < int(label->height() * ratio); ++y)
                    if (isColour(picture.pixelColor(origin + QPoint(x, y)))) {
                        found << int(x / ratio);
                        break;
                    }
            return found;
        };
        // Loose bounds accept anti-aliased edges. #FFDB2E (255, 219, 46) passes the yellow test,
        // while white fails its blue limit.
        auto yellow = [](const QColor& c) { return c.red() > 200 && c.green() > 170 && c.blue() < 110; };
        auto white = [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
        const QList<int> yellowColumns = columns(yellow);
        const QList<int> whiteColumns = columns(white);
        ASSERT_FALSE(yellowColumns.isEmpty()) << "the date in its own colour";
        ASSERT_FALSE(whiteColumns.isEmpty());
        // The pill's insets: no white before 10 points and no yellow past the width less 20.
        EXPECT_GE(whiteColumns.first(), 10) << "inside the left inset";
        EXPECT_LT(whiteColumns.last(), yellowColumns.first()) << "the white prefix, then the yellow date";
        EXPECT_LE(yellowColumns.last(), label->width() - 20) << "inside the right inset";

        // A plain setText after a styled one must drop the runs, so no yellow column may remain.
        label->setText(QStringLiteral("直播未开始"));
        h.settle(0ms);
        EXPECT_EQ(label->text(), QStringLiteral("直播未开始"));
        EXPECT_TRUE(columns(yellow).isEmpty()) << "nothing of the styled text is left";
        EXPECT_FALSE(columns(white).isEmpty());
    }
}
