// A live room whose service goes down in the middle of the live and comes
// back on its data folder and port: both clients enter again by themselves
// when their messaging link is back, the chat group is still the host's,
// and once the listener is back in the audio room (it heard the room
// close, and the application became active again) comments reach both
// lists. The suite has a service of its own, since it restarts it.
#include "TwoClientRoom.h"

#include "support/TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr int kChatGroupUsedBySelf = 10025;

class RoomReentryTest : public TwoClientRoomTest {};

TEST_F(RoomReentryTest, AfterTheServiceCameBackBothEnterAgainAndCommentsReachBothLists)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    ASSERT_TRUE(room->startLive()) << room->transcripts();
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    ASSERT_TRUE(waitForEntry(listener, inRoom)) << describe(listener) << room->transcripts();

    ASSERT_TRUE(world().restartService()) << room->transcripts();

    EXPECT_TRUE(waitForEntry(listener, [](const QJsonObject& e) { return e.value("avRoomClosed").toBool(); }, 20s))
        << "the audio room closed: 1005" << describe(listener);
    ASSERT_TRUE(waitForEntry(host, [](const QJsonObject& e) { return e.value("reentries").toInt() >= 1 && inRoom(e); }))
        << describe(host) << room->transcripts();
    EXPECT_EQ(entry(host).value("chatGroupCode").toInt(), kChatGroupUsedBySelf) << "the group is still the host's";
    ASSERT_TRUE(waitForEntry(listener, [](const QJsonObject& e) {
        const QString stage = e.value("stage").toString();
        return e.value("reentries").toInt() >= 1 && (stage == QLatin1String("InRoom") || stage == QLatin1String("ChatOnly"));
    })) << describe(listener) << room->transcripts();
    EXPECT_EQ(entry(listener).value("chatGroupCode").toInt(), 0) << "a join answers 0";

    // A listener back before its host waits in the chat group; becoming
    // active again enters the audio room.
    listener.call(QStringLiteral("state"), {{"value", "background"}});
    listener.call(QStringLiteral("state"), {{"value", "active"}});
    ASSERT_TRUE(waitForEntry(listener, inRoom)) << describe(listener) << room->transcripts();

    comment(listener, QStringLiteral("我回来了"));
    const QString line = room->listenerLine(QStringLiteral("我回来了"));
    EXPECT_TRUE(waitForLine(host, line)) << room->transcripts();
    EXPECT_TRUE(waitForLine(listener, line));
    for (ClientProcess* client : {&host, &listener}) {
        const QJsonArray toasts = client->call(QStringLiteral("toasts")).value("toasts").toArray();
        EXPECT_FALSE(toasts.contains(QJsonValue(QStringLiteral("退出直播间失败")))) << "nobody asked to leave";
        EXPECT_EQ(entry(*client).value("reentries").toInt(), 1) << "once per return of the link";
        EXPECT_EQ(client->call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLLiveViewController"));
    }
}

} // namespace
