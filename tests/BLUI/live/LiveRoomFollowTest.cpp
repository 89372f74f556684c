// A listener's follow of the room's host: a second follow while the first
// one's answer is held back sends nothing.
#include "LiveRoomFixture.h"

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

} // namespace roomtest
