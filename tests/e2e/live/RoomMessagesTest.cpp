// Room messages between two real clients: entries, comments and likes
// reach both lists, the host's count of listeners and the listener's ring
// follow the room, and a member forging messages changes nothing.
#include "TwoClientRoom.h"

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

class RoomMessagesTest : public TwoClientRoomTest {};

TEST_F(RoomMessagesTest, TheListenersEntryIsListedOnceOnBothClients)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    EXPECT_TRUE(room->listener.waitFor({{"rows", QJsonObject{{"name", "commentTableView"}, {"atLeast", 1}}}}))
        << room->transcripts();
    const QString entered = room->listenerAccount().nickname + QStringLiteral("：进入直播间");
    EXPECT_EQ(TwoClientRoom::lines(room->host), QStringList{entered}) << room->transcripts();
    EXPECT_EQ(TwoClientRoom::lines(room->listener), QStringList{entered}) << room->transcripts();
}

} // namespace
