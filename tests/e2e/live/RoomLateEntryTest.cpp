// A listener in a live room whose host is not on air yet, or not any more:
// one who opens a live that starts now before its host's count-down made
// the audio room and the chat group, and one whose host's client died and
// came back on air. Both end up hearing the host and in its comment list,
// without leaving the room.
#include "TwoClientRoom.h"

#include "e2e/support/ToneCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr int kLateEntryWaitMs = 30000;

class RoomLateEntryTest : public TwoClientRoomTest {
protected:
    bool waitUntilHeard() { return waitForEntry(room->listener, inRoom, 40s); }
    // The listener's speaker plays more of the host's tone than it had.
    bool hearsMoreThan(double soundSeconds)
    {
        return bltest::waitUntil([&] { return analyseWav(room->listenerWav()).soundSeconds >= soundSeconds + 1.0; }, 20s);
    }
};

class StartNowRoomTest : public RoomLateEntryTest {
protected:
    TwoClientRoom::Options options() const override
    {
        TwoClientRoom::Options options;
        options.startNow = true;
        return options;
    }
};

TEST_F(StartNowRoomTest, AListenerWhoCameBeforeTheHostWentOnAirEntersOnceItIs)
{
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    // The listener is first: neither of the host's rooms is there yet.
    ASSERT_TRUE(room->openRoom(listener)) << room->transcripts();
    ASSERT_TRUE(listener.waitFor({{"toast", "播主暂时不在"}}, kLateEntryWaitMs)) << describe(listener) << room->transcripts();
    EXPECT_FALSE(inRoom(entry(listener)));

    ASSERT_TRUE(room->openRoom(host)) << room->transcripts();
    ASSERT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "titleLabel"}, {"equals", "直播中"}}}}, kLateEntryWaitMs))
        << room->transcripts();

    ASSERT_TRUE(waitUntilHeard()) << describe(listener) << room->transcripts();
    EXPECT_TRUE(waitForLine(host, room->listenerLine(QStringLiteral("进入直播间")))) << room->transcripts();
    EXPECT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "subTitleLabel"}, {"equals", "1人"}}}}, kLateEntryWaitMs))
        << "the host counts the listener";
    EXPECT_TRUE(hearsMoreThan(0)) << room->transcripts();
    comment(listener, QStringLiteral("来早了"));
    EXPECT_TRUE(waitForLine(host, room->listenerLine(QStringLiteral("来早了")))) << room->transcripts();
    EXPECT_EQ(entry(listener).value("waitingForHost").toBool(), false);
}

TEST_F(RoomLateEntryTest, AListenerHearsTheHostAgainWhenItsClientDiedAndCameBackOnAir)
{
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    ASSERT_TRUE(room->startLive()) << room->transcripts();
    ASSERT_TRUE(waitUntilHeard()) << describe(listener) << room->transcripts();
    ASSERT_TRUE(hearsMoreThan(0)) << room->transcripts();

    host.kill();
    ASSERT_TRUE(listener.waitFor({{"toast", "退出直播间失败"}}, kLateEntryWaitMs)) << "the audio room closed with its host";
    ASSERT_FALSE(entry(listener).value("audioEntered").toBool()) << describe(listener);
    const double heardBefore = analyseWav(room->listenerWav()).soundSeconds;

    // The same host, signed in still, opens its live again from the feed.
    ASSERT_TRUE(host.start({.apiRoot = world().apiRoot(), .audioIn = options().hostAudioIn, .profile = host.profileDir()}))
        << room->transcripts();
    ASSERT_TRUE(host.waitFor({{"top", "BLDiscoveryViewController"}}, kLateEntryWaitMs)) << room->transcripts();
    ASSERT_TRUE(room->openRoom(host)) << room->transcripts();

    ASSERT_TRUE(waitUntilHeard()) << describe(listener) << room->transcripts();
    EXPECT_TRUE(hearsMoreThan(heardBefore)) << room->transcripts();
    EXPECT_EQ(listener.call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLLiveViewController"));
    comment(host, QStringLiteral("我回来了"));
    EXPECT_TRUE(waitForLine(listener, room->hostAccount().nickname + QStringLiteral("：我回来了"))) << room->transcripts();
}

} // namespace
