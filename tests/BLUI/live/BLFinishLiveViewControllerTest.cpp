// The finish page: its texts for host and listener, the figures, its
// layout by screen height, the events, and how it leaves.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLFinishLiveViewController.h"
#include "BLUI/Live/BLInfoView.h"
#include "BLUI/Live/BLLiveShare.h"
#include "BLUI/Common/BLNavigationController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace roomtest {

// Each call to openFinish builds a new screen harness, so the page is laid out for the screen size
// it is given.
class FinishTest : public RoomTest {
protected:
    BLFinishLiveViewController* openFinish(const QString& screen, qint64 signedIn, const QString& costTime,
                                           bool isPush = true)
    {
        // The signed-in uid decides which title the page shows: kHostUid reads "直播结束" and
        // kListenerUid reads "直播已结束".
        signIn(signedIn);
        // The previous harness is destroyed before the next one is built.
        h.reset();
        h = std::make_unique<bltest::ScreenHarness>(screen);
        h->show<BLViewController>();
        // The figures are fixed. 123456 joined users reads "12.3万", 99999 praises read "99999" and
        // 100000 diamonds read "10.0万".
        BLLiveEnd end;
        end.setLiveTimeString(costTime);
        end.setJoinedUserCount(123456);
        end.setPraiseCount(99999);
        end.setDiamonds(100000);
        // The page receives the ended room, not yet opened, along with the host user.
        auto* finish = new BLFinishLiveViewController(end, room(BLRoom::Ended, false), hostUser());
        finish->setIsPush(isPush);
        h->showScreen(finish);
        settle();
        return finish;
    }
    // Looks a label up by its object name under the current harness.
    QString text(const char* name) const { return h->child<platform::Label>(name)->text(); }
};

TEST_F(FinishTest, TheHostAndAListenerReadTheirTitleAndTheSameFigures)
{
    // The room lookup fails here, so every figure shown comes from the BLLiveEnd handed in.
    api.fail("/room/queryById", QStringLiteral("no"));
    struct Case {
        qint64 uid;
        QString tip;
        QString costTime;
    };
    // The cost times include an empty string and one with markup. Each must come back character
    // for character.
    for (const Case& c : {Case{kHostUid, "直播结束", "01:02:03"}, Case{kListenerUid, "直播已结束", ""},
                          Case{kListenerUid, "直播已结束", "<b>1小时</b>"}}) {
        openFinish("375x667@2", c.uid, c.costTime);
        EXPECT_EQ(text("liveEndTipLabel"), c.tip);
        EXPECT_EQ(text("countTimeLabel"), c.costTime) << "the server's text, as it came";
        // Values from 100000 upward are shown in 万 with one decimal: 123456 gives 12.3万 and 100000
        // gives 10.0万. Smaller values, such as 99999, stay as digits.
        EXPECT_EQ(h->child<BLInfoView>("audienceView")->topLabel()->text(), QStringLiteral("12.3万"));
        EXPECT_EQ(h->child<BLInfoView>("praiseView")->topLabel()->text(), QStringLiteral("99999"));
        EXPECT_EQ(h->child<BLInfoView>("diamondsView")->topLabel()->text(), QStringLiteral("10.0万"));
        EXPECT_EQ(h->child<BLInfoView>("praiseView")->bottomLabel()->text(), QStringLiteral("点赞"));
    }
    // The load event only needs to be recorded at least once across the three openings.
    EXPECT_TRUE(events().contains(QStringLiteral("load_liveend")));
}

TEST_F(FinishTest, AFreshRoomRefillsTheFiguresAndAFailedLookUpChangesNothing)
{
    // With a successful reply, the page's room stays Ended and exactly one request path is made.
    api.answers["/room/queryById"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), Api::roomBody(10));
    auto* finish = openFinish("375x667@2", kListenerUid, "00:10:00");
    EXPECT_EQ(finish->room().roomState(), BLRoom::Ended);
    EXPECT_EQ(roomPaths(), QStringList{"/room/queryById"});

    // The second lookup fails. The title "夜谈" and the cost time stay as handed in, and no toast
    // appears.
    api.fail("/room/queryById", QStringLiteral("no"));
    auto* second = openFinish("375x667@2", kListenerUid, "00:10:00");
    EXPECT_EQ(second->room().title(), QStringLiteral("夜谈"));
    EXPECT_EQ(text("countTimeLabel"), QStringLiteral("00:10:00"));
    EXPECT_TRUE(hud.toasts.isEmpty());
}

TEST_F(FinishTest, TheLayoutFollowsTheScreensHeight)
{
    struct Case {
        QString screen;
        double titleGap;
        double figuresGap;
        double buttonsGap;
        double cardHeight;
    };
    // The card's four corners, 25 points square, as drawn at two pixels a point.
    const auto cardCorners = [](QWidget* card) {
        // The grab is converted to ARGB32 so that QImage equality compares pixels in one format.
        const QImage drawn = card->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // 25 points times the device pixel ratio, for example 50 pixels on an @2 screen.
        const int side = int(25 * drawn.devicePixelRatio());
        const int right = drawn.width() - side;
        const int bottom = drawn.height() - side;
        return QList<QImage>{drawn.copy(0, 0, side, side), drawn.copy(right, 0, side, side),
                             drawn.copy(0, bottom, side, side), drawn.copy(right, bottom, side, side)};
    };
    QList<QImage> firstCorners;
    // Each case gives the screen, the gap from the title block to the card, the gap from the
    // figures to the card bottom, the gap from the card to the share button, and the card height.
    // The 480-high screen gets 45/20/20/160. The 568-high screen gets 56/30/44/188. The 667 and
    // 736 screens share 86/30/64/188.
    for (const Case& c : {Case{"320x480@2", 45, 20, 20, 160}, Case{"320x568@2", 56, 30, 44, 188},
                          Case{"375x667@2", 86, 30, 64, 188}, Case{"414x736@3", 86, 30, 64, 188}}) {
        openFinish(c.screen, kHostUid, "01:00:00");
        auto* cardView = h->child<platform::ImageView>("cardView");
        EXPECT_EQ(cardView->image().capInsets(), QMarginsF(25, 25, 25, 25)) << c.screen.toStdString();
        // Corners are compared only between @2 screens. At @3 each corner crop is 75 pixels
        // instead of 50, so the images could never be equal.
        if (c.screen.endsWith(QLatin1String("@2"))) {
            // Only the middle stretches: the rounded corners look the same at every card size.
            const QList<QImage> corners = cardCorners(cardView);
            if (firstCorners.isEmpty())
                firstCorners = corners;
            else
                EXPECT_EQ(corners, firstCorners) << c.screen.toStdString();
        }
        const QRectF card = platform::frame(cardView);
        EXPECT_EQ(card.height(), c.cardHeight) << c.screen.toStdString();
        EXPECT_EQ(card.left(), 20);
        EXPECT_DOUBLE_EQ(card.top() - platform::frame(h->child<QWidget>("titleBlock")).bottom(), c.titleGap);
        EXPECT_DOUBLE_EQ(card.bottom() - platform::frame(h->child<QWidget>("audienceView")).bottom(), c.figuresGap);
        EXPECT_DOUBLE_EQ(platform::frame(h->child<QWidget>("shareButton")).top() - card.bottom(), c.buttonsGap);
        // The head image's top sits 34 points above the card's top.
        EXPECT_DOUBLE_EQ(platform::frame(h->child<QWidget>("headImageView")).top(), card.top() - 34);
        // The saved picture is named after the screen's first seven characters, for example
        // "finish-375x667".
        h->grab(QStringLiteral("finish-") + c.screen.left(7));
    }
}

TEST_F(FinishTest, LeavingPopsToTheRootOrDismissesAndEachButtonReportsItsEvent)
{
    QList<BLLiveShare::PageMessage> shared;
    // A presenter hook receives each share instead of the sheet and collects the page messages.
    BLLiveShare::setPresenter([&](BLViewController*, const BLLiveShare::PageMessage& message) { shared << message; });
    openFinish("375x667@2", kHostUid, "01:00:00");
    h->tap("shareButton");
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.first().roomID, roomId());
    EXPECT_EQ(shared.first().title, QStringLiteral("夜谈"));
    // With the presenter cleared, the share button shows a view named "shareView" over the page.
    BLLiveShare::setPresenter(nullptr);
    h->tap("shareButton");
    settle();
    EXPECT_NE(h->child<QWidget>("shareView"), nullptr) << "the share sheet shows over the page";
    // The harness is dropped so the next opening starts from a fresh navigation stack.
    h.reset();
    openFinish("375x667@2", kHostUid, "01:00:00");
    h->tap("backToIndexButton");
    settle();
    EXPECT_EQ(h->navigationController()->viewControllers().size(), 1) << "popped to the root";

    // A room opened from the publish page: leaving closes the presented stack.
    openFinish("375x667@2", kHostUid, "01:00:00");
    // A navigation stack is presented, and a finish page with isPush false is pushed onto it.
    auto* presented = new BLNavigationController(new BLViewController);
    h->navigationController()->topViewController()->presentViewController(presented, false);
    settle();
    BLLiveEnd end;
    auto* finish = new BLFinishLiveViewController(end, room(BLRoom::Ended, false), hostUser());
    finish->setIsPush(false);
    presented->pushViewController(finish, false);
    settle();
    // A QPointer is used because dismissal may delete the controller. Either a deleted controller
    // or one off screen counts as dismissed.
    QPointer<BLNavigationController> watch(presented);
    finish->view()->findChild<platform::Button*>("closeButton")->click();
    // The longer settle gives the dismissal time to finish.
    settle(1000ms);
    EXPECT_TRUE(watch.isNull() || !watch->isOnScreen()) << "dismissed";
    BLLiveShare::setPresenter(nullptr);
    // Only click_liveend events are kept: two share taps, then back, then close, in that order.
    QStringList finishEvents;
    for (const QString& event : events())
        if (event.startsWith(QStringLiteral("click_liveend")))
            finishEvents << event;
    EXPECT_EQ(finishEvents, (QStringList{"click_liveend_sharetofriend", "click_liveend_sharetofriend",
                                         "click_liveend_backtoindex", "click_liveend_close"}));
}

} // namespace roomtest
