// A listener's follow of the room's host: a second follow while the first
// one's answer is held back sends nothing, and the follow button shows
// that it waits.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLLiveStateView.h"

namespace roomtest {

namespace {

int followRequests(const Api& api)
{
    return int(api.paths.count(QStringLiteral("/userrelation/follow")));
}

} // namespace

TEST_F(RoomTest, ASecondFollowWhileTheFirstIsOnItsWaySendsNothing)
{
    signIn(kListenerUid);
    std::function<void()> release;
    bltest::CannedReply held = bltest::CannedReply::envelope(200);
    held.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
    api.answers.insert(QStringLiteral("/userrelation/follow"), held);
    auto* screen = open(room(BLRoom::NotStarted, false));
    screen->follow();
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
    screen->follow();
    settle();
    release();
    settle();
    EXPECT_EQ(followRequests(api), 1);
    screen->follow();
    ASSERT_TRUE(bltest::waitUntil([&] { return followRequests(api) == 2; })) << "once answered, a follow goes out again";
}

// The follow button takes no tap and looks it while the follow is on its
// way; a refused follow leaves it taking taps again, a granted one takes
// it away.
TEST_F(RoomTest, TheFollowButtonLooksDisabledWhileTheFollowIsOnItsWay)
{
    for (const bool succeeds : {false, true}) {
        SCOPED_TRACE(succeeds ? "granted" : "refused");
        signIn(kListenerUid);
        api.answers.insert(QStringLiteral("/userrelation/isfollow"),
                           bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"isFollow": false})"));
        std::function<void()> release;
        bltest::CannedReply held = succeeds ? bltest::CannedReply::envelope(200)
                                            : bltest::CannedReply::envelope(1, QStringLiteral("busy"));
        held.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
        api.answers.insert(QStringLiteral("/userrelation/follow"), held);
        auto* screen = open(room(BLRoom::NotStarted, false));
        ASSERT_TRUE(screen->stateView()->hasFollowButton());
        QPointer<platform::Button> button = screen->stateView()->followButton();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->showsDisabledLook());

        h->tap(button);
        ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->showsDisabledLook());
        release();
        settle();
        if (succeeds) {
            EXPECT_FALSE(screen->stateView()->hasFollowButton());
        } else {
            ASSERT_TRUE(button);
            EXPECT_TRUE(button->isEnabled());
            EXPECT_FALSE(button->showsDisabledLook());
        }
        closeRoomAndSignOut();
    }
}

} // namespace roomtest
