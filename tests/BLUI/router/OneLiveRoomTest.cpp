#include "RouterTestSupport.h"

using namespace routertest;

namespace {

class OneLiveRoomTest : public RouterFixture {
protected:
    // A room screen already open on a stack, as an earlier jump left it.
    StandInScreen* openRoomOn(platform::NavigationController* on, qint64 roomID, bool hostingOnAir = false)
    {
        auto* screen = new StandInScreen;
        screen->room = roomOf(roomID, BLRoom::Living);
        screen->hostingOnAir = hostingOnAir;
        screen->events = &made;
        on->pushViewController(screen, false);
        return screen;
    }
    void openPageOn(platform::NavigationController* on) { on->pushViewController(new BLViewController, false); }
    void jump(qint64 roomID) { BLJumpUtil::jumpLiveRoom(roomOf(roomID, BLRoom::Living), hostOf(), false); }
};

} // namespace

TEST_F(OneLiveRoomTest, TheSameRoomIsBroughtBackNotOpenedAgain)
{
    QPointer<StandInScreen> open = openRoomOn(stack(1), 7);
    openPageOn(stack(1));
    openPageOn(stack(0));
    jump(7);
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(delegate.tabs->selectedIndex(), 1);
    EXPECT_EQ(stack(1)->topViewController(), open.data());
    EXPECT_EQ(stack(0)->viewControllers().size(), 2); // the other tab keeps its pages
}

TEST_F(OneLiveRoomTest, AnotherRoomIsLeftAndTakenOffItsStackBeforeTheNewOneOpens)
{
    QPointer<StandInScreen> open = openRoomOn(stack(1), 7);
    openPageOn(stack(1));
    jump(8);
    EXPECT_EQ(made, (QStringList{"left 7", "liveRoom 8"}));
    EXPECT_EQ(stack(1)->viewControllers().size(), 2);
    EXPECT_FALSE(stack(1)->viewControllers().contains(open.data()));
    settle();
    EXPECT_EQ(topAs<StandInScreen>()->liveRoomID(), 8);
    EXPECT_FALSE(open); // released once off every stack
}

TEST_F(OneLiveRoomTest, AHostOnAirIsBroughtBackAndNothingOpens)
{
    QPointer<StandInScreen> onAir = openRoomOn(stack(0), 7, true);
    openPageOn(stack(0));
    jump(8);
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(top(), onAir.data());

    // Also when the host's room was presented from the publish page.
    auto* publishStack = new BLNavigationController(new BLViewController);
    QPointer<StandInScreen> presented = openRoomOn(publishStack, 9, true);
    stack(0)->popToRootViewController(false);
    settle();
    delegate.tabs->presentViewController(publishStack, false);
    openPageOn(publishStack);
    jump(10);
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(publishStack->topViewController(), presented.data());
    EXPECT_EQ(delegate.tabs->presentedViewController(), publishStack);
}

TEST_F(OneLiveRoomTest, ARoomInAPresentedStackIsLeftAndItsStackDismissed)
{
    auto* publishStack = new BLNavigationController(new BLViewController);
    QPointer<StandInScreen> presented = openRoomOn(publishStack, 9);
    delegate.tabs->presentViewController(publishStack, false);
    jump(10);
    settle();
    EXPECT_EQ(made, (QStringList{"left 9", "liveRoom 10"}));
    EXPECT_EQ(delegate.tabs->presentedViewController(), nullptr);
    EXPECT_FALSE(presented);
    EXPECT_EQ(topAs<StandInScreen>()->liveRoomID(), 10);
}

// A page presented over the tabs (a picture picker, say) keeps a room from
// opening out of sight, and the room the user is in stays until the page
// closes: a live room or a replay asked for, by a push or a card, then
// opens in its place.
TEST_F(OneLiveRoomTest, APresentedPageWithoutARoomKeepsTheRoomFromOpeningOutOfSight)
{
    for (const qint64 state : {qint64(BLRoom::Living), qint64(BLRoom::Ended)}) {
        SCOPED_TRACE(state);
        made.clear();
        QPointer<StandInScreen> open = openRoomOn(stack(0), 7);
        auto* picker = new BLNavigationController(new BLViewController);
        delegate.tabs->presentViewController(picker, false);
        BLJumpUtil::jumpLiveRoom(roomOf(8, state), hostOf(), false);
        settle();
        EXPECT_TRUE(made.isEmpty()) << made.join(", ").toStdString();
        ASSERT_TRUE(open);
        EXPECT_EQ(stack(0)->topViewController(), open.data());
        EXPECT_EQ(delegate.tabs->presentedViewController(), picker);

        // Once the page is gone the room is looked up again and opens, by
        // its state then, in place of the other.
        roomState = state;
        delegate.tabs->dismissViewController(false);
        settle();
        EXPECT_EQ(made, (QStringList{"left 7", QStringLiteral("%1 8").arg(state == BLRoom::Living ? "liveRoom" : "playBack")}));
        EXPECT_EQ(topAs<StandInScreen>()->liveRoomID(), 8);
        BLJumpUtil::popToRootViewController();
        settle();
    }
}

TEST_F(OneLiveRoomTest, TheRuleIsThereForOtherRoomEntriesToo)
{
    openRoomOn(stack(0), 7);
    EXPECT_FALSE(BLJumpUtil::makeWayForLiveRoom(7));
    EXPECT_TRUE(BLJumpUtil::makeWayForLiveRoom(8));
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);
    EXPECT_TRUE(BLJumpUtil::makeWayForLiveRoom(7));
}

TEST_F(OneLiveRoomTest, AReplayIsARoomScreenLeftForAnotherRoomAndLeavingOneForItself)
{
    BLJumpUtil::jumpLiveRoom(roomOf(7, BLRoom::Ended), hostOf(), false);
    settle();
    jump(8);
    settle();
    BLJumpUtil::jumpLiveRoom(roomOf(9, BLRoom::EndedRecorded), hostOf(), false);
    settle();
    BLJumpUtil::jumpLiveRoom(roomOf(10, BLRoom::Ended), hostOf(), false);
    settle();
    EXPECT_EQ(made, (QStringList{"playBack 7", "left 7", "liveRoom 8", "left 8", "playBack 9", "left 9", "playBack 10"}));
    EXPECT_EQ(stack(0)->viewControllers().size(), 2);
    EXPECT_EQ(topAs<StandInScreen>()->liveRoomID(), 10);
}
