// A listener who waits for a scheduled live through a refused start: the
// listener opens the live before its host, the host's first start is
// refused, the host leaves the room, comes back and starts. The listener
// hears nothing and sees the live not started until the start that
// succeeded, then hears the host's tone, and comments go both ways. The
// same when the listener's own try on joining the chat group (its look-up
// of the room) fails once. A second listener, a headless bmpeer that
// joined the waiting chat group, sees and hears the same.
#include "TwoClientRoom.h"

#include "e2e/support/ToneCheck.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace e2etest;
using namespace std::chrono_literals;

namespace refusedstart {

constexpr int kWaitMs = 30000;
const QString kNotStarted = QStringLiteral("直播未开始");
const QString kRefused = QStringLiteral("直播还没到开始时间");
const QString kListenerEnterFailed = QStringLiteral("直播间受到灵魂暴击，重新进入拯救TA");

class RoomRefusedStartTest : public TwoClientRoomTest {
protected:
    // The next answers of an endpoint carry a failure, at the service.
    void failNext(const QString& path, int code, const QString& message)
    {
        ASSERT_EQ(world().api().post(QStringLiteral("/dev/fault"),
                                     {{"path", path}, {"code", QString::number(code)}, {"msg", message}}).code, 200);
    }
    static bool waits(ClientProcess& client, const char* wait)
    {
        return waitForEntry(client,
                            [wait](const QJsonObject& e) { return e.value("wait").toString() == QLatin1String(wait); });
    }
    static QJsonObject titled(const QString& title)
    {
        return {{"text", QJsonObject{{"name", "titleLabel"}, {"equals", title}}}};
    }
    double heardSeconds() { return analyseWav(room->listenerWav()).soundSeconds; }

    void waitThroughARefusedStart(bool lookUpFailsOnce)
    {
        ClientProcess& host = room->host;
        ClientProcess& listener = room->listener;
        // The listener is first: the host has not made the chat group yet.
        ASSERT_TRUE(room->openRoom(listener)) << room->transcripts();
        ASSERT_TRUE(waitForMissingChatGroup(listener)) << describe(listener) << room->transcripts();

        ASSERT_TRUE(room->openRoom(host)) << room->transcripts();
        if (lookUpFailsOnce)
            failNext(QStringLiteral("/room/queryById"), 5000, QStringLiteral("服务繁忙"));
        ASSERT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "countDownView"}, {"equals", "开始"}}}}, kWaitMs))
            << room->transcripts();
        if (lookUpFailsOnce) {
            // The look-up failed: nobody is told, and it is asked again.
            ASSERT_TRUE(waits(listener, "for the on-air state")) << describe(listener) << room->transcripts();
        }
        ASSERT_TRUE(waits(listener, "for the start")) << describe(listener) << room->transcripts();
        QTemporaryDir audioDir;
        const QString secondWav = audioDir.filePath(QStringLiteral("second.wav"));
        std::unique_ptr<PeerProcess> second = world().launch(
            QStringLiteral("second listener"),
            world().peerArguments(QStringLiteral("listen"), room->roomId(), RoomWorld::listenerMobile(1))
                + QStringList{QStringLiteral("--record"), secondWav});
        ASSERT_TRUE(second && second->waitForKind(QStringLiteral("chat-entered")))
            << (second ? second->transcript() : "");
        // In the audio room: a listener peer is ready once it entered it.
        const auto secondHears = [&] {
            return !second->linesWhere(PeerProcess::ofKind(QStringLiteral("ready"))).isEmpty();
        };

        // The start is refused: the host stays in its audio room, silent.
        failNext(QStringLiteral("/room/start"), 4003, kRefused);
        host.call(QStringLiteral("tap"), {{"name", "countDownView"}});
        ASSERT_TRUE(host.waitFor({{"toast", kRefused}}, kWaitMs)) << room->transcripts();
        ASSERT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "countDownView"}, {"equals", "开始"}}}}, kWaitMs))
            << "the start is offered again" << room->transcripts();
        // Time for a listener's try, had it one to make.
        std::this_thread::sleep_for(3s);
        EXPECT_TRUE(listener.waitFor(titled(kNotStarted), 1000)) << describe(listener);
        EXPECT_FALSE(entry(listener).value("audioEntered").toBool()) << describe(listener);
        EXPECT_EQ(heardSeconds(), 0.0) << "nothing before the start that succeeded";
        EXPECT_FALSE(secondHears()) << second->transcript();

        // The host leaves, comes back and starts.
        host.call(QStringLiteral("tap"), {{"name", "closeButton"}});
        const auto roomClosed = [&] {
            return host.call(QStringLiteral("top")).value("screen").toString() != QLatin1String("BLLiveViewController");
        };
        ASSERT_TRUE(bltest::waitUntil(roomClosed, 20s)) << room->transcripts();
        ASSERT_TRUE(room->openRoom(host)) << room->transcripts();
        ASSERT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "countDownView"}, {"equals", "开始"}}}}, kWaitMs))
            << room->transcripts();
        EXPECT_TRUE(listener.waitFor(titled(kNotStarted), 1000)) << describe(listener);
        EXPECT_EQ(heardSeconds(), 0.0);
        EXPECT_FALSE(secondHears()) << second->transcript();
        ASSERT_TRUE(room->startLive()) << describe(listener) << room->transcripts();
        EXPECT_TRUE(second->waitForKind(QStringLiteral("ready"), 40s)) << second->transcript();

        ASSERT_TRUE(waitForEntry(listener, inRoom, 40s)) << describe(listener) << room->transcripts();
        EXPECT_TRUE(bltest::waitUntil([&] { return heardSeconds() >= 1.0; }, 20s)) << room->transcripts();
        comment(listener, QStringLiteral("终于开播了"));
        EXPECT_TRUE(waitForLine(host, room->listenerLine(QStringLiteral("终于开播了")))) << room->transcripts();
        comment(host, QStringLiteral("久等了"));
        EXPECT_TRUE(waitForLine(listener, room->hostAccount().nickname + QStringLiteral("：久等了")))
            << room->transcripts();
        const QJsonArray toasts = listener.call(QStringLiteral("toasts")).value("toasts").toArray();
        EXPECT_FALSE(toasts.contains(QJsonValue(kListenerEnterFailed)))
            << "the listener asked for no entry that failed";
        second->command(QStringLiteral("leave"));
        EXPECT_TRUE(second->waitForExit(20s)) << second->transcript();
        EXPECT_GE(analyseWav(secondWav).soundSeconds, 1.0) << "the second listener heard the host";
    }
};

TEST_F(RoomRefusedStartTest, AListenerHearsNothingThroughARefusedStartAndTheHostOnceItsStartSucceeded)
{
    waitThroughARefusedStart(false);
}

TEST_F(RoomRefusedStartTest, TheSameWhenTheListenersTryFromTheChatGroupFailsOnce)
{
    waitThroughARefusedStart(true);
}

} // namespace refusedstart
