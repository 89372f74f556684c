// The real client opens rooms through the router's automation hook, as a
// tap on a feed card does, against the stand-in service.
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

class RouterTest : public SharedWorldTest<> {
protected:
    void SetUp() override
    {
        SharedWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(client.start({.apiRoot = world.apiRoot()})) << client.transcript();
        signIn(RoomWorld::listenerMobile(1));
    }

    QJsonObject call(const QString& command, const QJsonObject& arguments = {})
    {
        return client.call(command, arguments);
    }
    bool waitFor(const QJsonObject& until) { return client.waitFor(until); }

    void signIn(const QString& mobile)
    {
        ASSERT_TRUE(client.signInByPhone(mobile, RoomWorld::kSmsCode)) << client.transcript();
    }

    qint64 roomInState(int state)
    {
        const qint64 roomId = world.createRoom(RoomWorld::hostMobile(2));
        EXPECT_GT(roomId, 0);
        const auto answer = world.api().post(QStringLiteral("/dev/room/state"),
                                             {{"roomId", QString::number(roomId)}, {"status", QString::number(state)}});
        EXPECT_EQ(answer.http, 200) << answer.raw.toStdString();
        return roomId;
    }

    QJsonObject openRoom(qint64 roomId)
    {
        return call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", roomId}}}});
    }

    int roomScreensOnTheStack()
    {
        int count = 0;
        for (const QJsonValue& screen : call(QStringLiteral("top")).value("stack").toArray())
            count += screen.toString() == QLatin1String("BLLiveViewController") ? 1 : 0;
        return count;
    }

    ClientProcess client;
};

} // namespace

TEST_F(RouterTest, AnExpiredRoomToastsAndTheTopScreenStays)
{
    const qint64 expired = roomInState(3);
    EXPECT_TRUE(openRoom(expired).value("ok").toBool()) << client.transcript();
    EXPECT_TRUE(waitFor({{"toast", "该直播已经过期"}})) << client.transcript();
    EXPECT_TRUE(call(QStringLiteral("toasts")).value("toasts").toArray().contains(QStringLiteral("该直播已经过期")));
    EXPECT_EQ(call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLDiscoveryViewController"));

    const QJsonObject refused = call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", "x"}}}});
    EXPECT_FALSE(refused.value("ok").toBool());
}

TEST_F(RouterTest, ARunningRoomsScreenOpensOnceAlsoForTwoQuickCalls)
{
    const qint64 running = roomInState(4);
    EXPECT_TRUE(openRoom(running).value("ok").toBool());
    EXPECT_TRUE(openRoom(running).value("ok").toBool());
    ASSERT_TRUE(waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    // Whatever else was still under way has answered by now.
    call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", 500}});
    EXPECT_EQ(roomScreensOnTheStack(), 1);
}

// A slow network: the look-ups of two cards tapped one after the other are
// held back, and the one tapped last opens alone; a room opened over a
// replay leaves the replay.
TEST_F(RouterTest, TwoCardsTappedBeforeTheirLookUpsAnswerOpenOneRoomScreenTheLastTapped)
{
    const qint64 live = roomInState(4);
    const qint64 ended = roomInState(10);
    ASSERT_EQ(world.api().post(QStringLiteral("/dev/fault"),
                               {{"path", "/room/queryById"}, {"delay", "1500"}, {"count", "2"}}).code, 200);
    EXPECT_TRUE(openRoom(live).value("ok").toBool());
    EXPECT_TRUE(openRoom(ended).value("ok").toBool());
    ASSERT_TRUE(waitFor({{"top", "BLLivePlayBackViewController"}})) << client.transcript();
    // Whatever else was still under way has answered by now.
    call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", 500}});
    EXPECT_EQ(call(QStringLiteral("top")).value("stack").toArray(),
              (QJsonArray{"BLDiscoveryViewController", "BLLivePlayBackViewController"}));

    EXPECT_TRUE(openRoom(live).value("ok").toBool());
    ASSERT_TRUE(waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    EXPECT_EQ(call(QStringLiteral("top")).value("stack").toArray(),
              (QJsonArray{"BLDiscoveryViewController", "BLLiveViewController"}));
}

TEST_F(RouterTest, AUserPageOpensThroughItsHook)
{
    const QString uid = world.account(RoomWorld::hostMobile(2)).uid;
    const QJsonObject opened = call(QStringLiteral("hook"), {{"name", "openUser"}, {"args", QJsonObject{{"uid", uid.toLongLong()}}}});
    EXPECT_TRUE(opened.value("ok").toBool());
    EXPECT_TRUE(waitFor({{"top", "BLGuestViewController"}})) << client.transcript();
}
