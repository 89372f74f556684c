// A room asked for while a page without a room is presented over the tabs
// (the publish page, say): it opens once that page closes, in sight, unless
// another room was asked for since; a sign-out in between drops it.
#include "RouterTestSupport.h"

using namespace routertest;

namespace {

class WaitingRoomTest : public RouterFixture {
protected:
    // The publish page, presented over the tabs as the centre button does.
    BLNavigationController* presentPage()
    {
        auto* page = new BLNavigationController(new BLViewController);
        delegate.tabs->presentViewController(page, false);
        return page;
    }
    void closePage(bool animated = false)
    {
        delegate.tabs->dismissViewController(animated);
        settle();
    }
    void tapFeedCard(qint64 roomID)
    {
        BLJumpUtil::jumpLiveRoom(roomOf(roomID, BLRoom::Living), std::nullopt, false, nullptr, true,
                                 [this](const QString& message) { failures << message; });
    }
    void tapPush(qint64 roomID)
    {
        BLRemoteNotification payload;
        payload.setJumpType(1);
        payload.setRoom(roomOf(roomID));
        delegate.fromNotificationBar = true;
        BLJumpUtil::jumpWithRemote(payload);
    }
    QStringList failures;
};

} // namespace

TEST_F(WaitingRoomTest, ARoomAskedForOverAPresentedPageOpensOnceThatPageCloses)
{
    struct Case {
        const char* how;
        qint64 state;
        QString opened;
    };
    const QList<Case> cases{{"push", BLRoom::Living, "liveRoom 401"},
                            {"push", BLRoom::Ended, "playBack 401"},
                            {"card", BLRoom::Living, "liveRoom 401"},
                            {"known host", BLRoom::EndedRecorded, "playBack 401"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.how).arg(c.state).toStdString());
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        roomState = c.state;
        presentPage();
        if (QLatin1String(c.how) == QLatin1String("push"))
            tapPush(401);
        else if (QLatin1String(c.how) == QLatin1String("card"))
            tapFeedCard(401);
        else
            BLJumpUtil::jumpLiveRoom(roomOf(401, c.state), hostOf(), false);
        settle();
        EXPECT_TRUE(made.isEmpty()) << "nothing opens out of sight";
        EXPECT_EQ(stack(0)->viewControllers().size(), 1);

        closePage();
        EXPECT_EQ(made, QStringList{c.opened});
        auto* screen = topAs<StandInScreen>();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->liveRoomID(), 401);
        ASSERT_TRUE(screen->user);
        EXPECT_EQ(screen->user->uid(), 77);
        EXPECT_TRUE(failures.isEmpty());
    }
}

// The last asked wins also here: whether the later room waits with the
// first, is still being looked up when the page closes, or fails.
TEST_F(WaitingRoomTest, OfRoomsAskedOverAPresentedPageOnlyTheLastAskedOpens)
{
    struct Case {
        const char* name;
        qint64 second;
        QStringList opened;
    };
    // 402 waits; 403 also waits; 404 is still looked up when the page
    // closes; 405's look-up fails.
    roomDelayMs = {{404, 400}};
    const QList<Case> cases{{"both wait", 403, {"liveRoom 403"}},
                            {"the later one still looked up", 404, {"liveRoom 404"}},
                            {"the later one failed", 405, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        failures.clear();
        presentPage();
        tapPush(402);
        settle();
        if (c.second == 405)
            roomReply = bltest::CannedReply::envelope(4004, QStringLiteral("房间不存在"));
        tapFeedCard(c.second);
        if (c.second != 404)
            settle();
        closePage();
        roomReply.reset();
        EXPECT_EQ(made, c.opened);
        EXPECT_EQ(stack(0)->viewControllers().size(), 1 + c.opened.size());
        EXPECT_EQ(failures, c.second == 405 ? QStringList{"房间不存在"} : QStringList{});
    }
}

// A page presented over the page asked over (a picture picker over the
// publish page), or in its place as it closes, keeps the room waiting: it
// opens only once the tabs are in sight.
TEST_F(WaitingRoomTest, ThePageClosingIntoAnotherPresentedPageKeepsTheRoomWaiting)
{
    BLNavigationController* page = presentPage();
    page->presentViewController(new BLViewController, false);
    tapPush(406);
    settle();
    page->dismissViewController(false); // the picker closes over the page
    settle();
    EXPECT_TRUE(made.isEmpty());
    delegate.tabs->dismissViewController(false, [this] {
        delegate.tabs->presentViewController(new BLNavigationController(new BLViewController), false);
    });
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);

    closePage();
    EXPECT_EQ(made, QStringList{"liveRoom 406"});
}

// Signing out closes the page and replaces the tabs: the room never opens,
// neither then nor under the tabs of the next sign-in.
TEST_F(WaitingRoomTest, ASignOutWhileTheRoomWaitsDropsIt)
{
    presentPage();
    tapPush(407);
    settle();
    delegate.tabs->dismissViewController(true);
    window.setRootViewController(new BLNavigationController(new BLViewController));
    settle();
    EXPECT_TRUE(made.isEmpty());

    showTabs();
    presentPage();
    closePage();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);
}

// The room that waits leaves the open room screen only once it opens.
TEST_F(WaitingRoomTest, TheOpenRoomIsLeftOnlyWhenTheWaitingRoomOpens)
{
    auto* open = new StandInScreen;
    open->room = roomOf(408, BLRoom::Living);
    open->events = &made;
    stack(0)->pushViewController(open, false);
    settle();
    presentPage();
    tapPush(409);
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->topViewController(), open);

    closePage();
    EXPECT_EQ(made, (QStringList{"left 408", "liveRoom 409"}));
    EXPECT_EQ(topAs<StandInScreen>()->liveRoomID(), 409);
}

// The host's own live, opened on the publish page after the ask, is the
// room the user went to last: when that page closes, the room asked for
// before does not open.
TEST_F(WaitingRoomTest, ARoomOpenedOnThePageSinceKeepsTheWaitingRoomFromOpening)
{
    BLNavigationController* page = presentPage();
    tapPush(410);
    settle();
    auto* ownLive = new StandInScreen;
    ownLive->room = roomOf(411, BLRoom::Living);
    page->pushViewController(ownLive, false);
    settle();
    closePage();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);

    // Nor later, when another page closes.
    presentPage();
    closePage();
    EXPECT_TRUE(made.isEmpty());
}
