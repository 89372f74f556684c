// A listener in a live room whose host is not on air yet, or not any more:
// one who opens a live that starts now before its host's count-down made
// the audio room and the chat group, one who opens a scheduled live before
// its host opened the room (and made the chat group), and one whose host's
// client died and came back on air. Each ends up hearing the host and in
// its comment list, without leaving the room, and nobody is told that
// leaving failed when the audio room closed under them.
#include "TwoClientRoom.h"

#include "e2e/support/ToneCheck.h"
#include "support/TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr int kLateEntryWaitMs = 30000;
const QString kExitFailed = QStringLiteral("退出直播间失败");

class RoomLateEntryTest : public TwoClientRoomTest {
protected:
    bool waitUntilHeard() { return waitForEntry(room->listener, inRoom, 40s); }
    // The listener hears the host, is counted and announced in the host's
    // room, and their comments reach each other.
    void expectBothInTheRoom(const QString& listenerSays)
    {
        ClientProcess& host = room->host;
        ClientProcess& listener = room->listener;
        EXPECT_TRUE(waitForLine(host, room->listenerLine(QStringLiteral("进入直播间")))) << room->transcripts();
        EXPECT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "subTitleLabel"}, {"equals", "1人"}}}}, kLateEntryWaitMs))
            << "the host counts the listener";
        EXPECT_TRUE(hearsMoreThan(0)) << room->transcripts();
        comment(listener, listenerSays);
        EXPECT_TRUE(waitForLine(host, room->listenerLine(listenerSays))) << room->transcripts();
        comment(host, QStringLiteral("欢迎"));
        EXPECT_TRUE(waitForLine(listener, room->hostAccount().nickname + QStringLiteral("：欢迎"))) << room->transcripts();
    }
    static bool toastShown(ClientProcess& client, const QString& text)
    {
        const QJsonArray toasts = client.call(QStringLiteral("toasts")).value("toasts").toArray();
        return toasts.contains(QJsonValue(text));
    }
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
    // The listener is first: neither of the host's rooms is there yet, and
    // the live is not on air: the chat group only, which is missing.
    ASSERT_TRUE(room->openRoom(listener)) << room->transcripts();
    ASSERT_TRUE(waitForMissingChatGroup(listener))
        << describe(listener) << room->transcripts();
    EXPECT_FALSE(inRoom(entry(listener)));
    EXPECT_TRUE(listener.waitFor({{"text", QJsonObject{{"name", "titleLabel"}, {"equals", "直播未开始"}}}}, 1000))
        << "not on air before its host's start";

    ASSERT_TRUE(room->openRoom(host)) << room->transcripts();
    ASSERT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "titleLabel"}, {"equals", "直播中"}}}}, kLateEntryWaitMs))
        << room->transcripts();

    ASSERT_TRUE(waitUntilHeard()) << describe(listener) << room->transcripts();
    expectBothInTheRoom(QStringLiteral("来早了"));
    EXPECT_EQ(entry(listener).value("waitingForHost").toBool(), false);
}

TEST_F(RoomLateEntryTest, AListenerWhoOpenedAScheduledLiveBeforeItsHostEntersOnceTheHostStarts)
{
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    // The listener is first: the host has not opened its room, so there is
    // no chat group yet.
    ASSERT_TRUE(room->openRoom(listener)) << room->transcripts();
    ASSERT_TRUE(waitForMissingChatGroup(listener))
        << describe(listener) << room->transcripts();

    ASSERT_TRUE(room->openRoom(host)) << room->transcripts();
    ASSERT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "countDownView"}, {"equals", "开始"}}}}, kLateEntryWaitMs))
        << room->transcripts();
    ASSERT_TRUE(room->startLive()) << describe(listener) << room->transcripts();

    ASSERT_TRUE(waitUntilHeard()) << describe(listener) << room->transcripts();
    EXPECT_TRUE(listener.waitFor({{"gone", "countDownView"}}, kLateEntryWaitMs)) << "the card shows the live on air";
    expectBothInTheRoom(QStringLiteral("等到了"));
    EXPECT_FALSE(toastShown(listener, QStringLiteral("播主暂时不在"))) << "the card says the live has not started";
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
    ASSERT_TRUE(waitForEntry(listener, [](const QJsonObject& e) { return e.value("avRoomClosed").toBool(); }))
        << "the audio room closed with its host" << describe(listener) << room->transcripts();
    ASSERT_FALSE(entry(listener).value("audioEntered").toBool()) << describe(listener);
    EXPECT_FALSE(toastShown(listener, kExitFailed)) << "the room went; the listener did not fail to leave";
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
