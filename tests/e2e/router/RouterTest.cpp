// The real client opens rooms through the router's automation hook, as a
// tap on a feed card does, and through tapped push banners, against the
// stand-in service.
#include "e2e/support/ClientActions.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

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
        uid = world.account(mobile()).uid;
        ASSERT_TRUE(client.start({.apiRoot = world.apiRoot()})) << client.transcript();
        signIn(mobile());
    }

    // Whom the client signs in as.
    virtual QString mobile() const { return RoomWorld::listenerMobile(1); }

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

    // Until the signed-in client's push link is bound at the service.
    bool pushBound()
    {
        return bltest::waitUntil([&] {
            return world.api().post(QStringLiteral("/dev/push"), {{"uid", uid}, {"payload", "probe"}}).code == 200;
        });
    }

    // The room's push reaches the client in the background; the user taps
    // its banner and comes back.
    bool tapRoomPush(qint64 roomId)
    {
        const QJsonObject payload{{"type", 1}, {"content", "开播了"}, {"roomInfo", QJsonObject{{"roomId", roomId}}}};
        call(QStringLiteral("state"), {{"value", "background"}});
        const auto sent = world.api().post(
            QStringLiteral("/dev/push"),
            {{"uid", uid}, {"payload", QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}});
        const bool tapped = sent.code == 200 && bltest::waitUntil([&] {
            return call(QStringLiteral("hook"), {{"name", "tapNotificationBanner"}}).contains("text");
        });
        call(QStringLiteral("state"), {{"value", "active"}});
        return tapped;
    }

    // Lets whatever is under way answer.
    void linger(int ms) { call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", ms}}); }

    int roomScreensOnTheStack()
    {
        int count = 0;
        for (const QJsonValue& screen : call(QStringLiteral("top")).value("stack").toArray())
            count += screen.toString() == QLatin1String("BLLiveViewController") ? 1 : 0;
        return count;
    }

    ClientProcess client;
    QString uid;
};

// The client signs in as a host with a live scheduled hours ahead, made
// before the client signs in.
class RouterHostTest : public RouterTest {
protected:
    void SetUp() override
    {
        ownRoom = world.createRoom(mobile(), QDateTime::currentMSecsSinceEpoch() + 3 * 3600 * 1000);
        RouterTest::SetUp();
    }
    QString mobile() const override { return RoomWorld::hostMobile(3); }

    qint64 ownRoom = 0;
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

// A push tapped on a slow network, then a card tapped while the push's
// look-up is held back: the card's room, asked for last, opens and stays;
// the push's late answer opens nothing over it.
TEST_F(RouterTest, ACardTappedWhileAPushsLookUpIsHeldBackOpensAndStays)
{
    ASSERT_TRUE(pushBound()) << client.transcript();
    const qint64 pushed = roomInState(10);
    const qint64 card = roomInState(4);
    ASSERT_EQ(world.api().post(QStringLiteral("/dev/fault"),
                               {{"path", "/room/queryById"}, {"delay", "1500"}, {"count", "1"}}).code, 200);
    ASSERT_TRUE(tapRoomPush(pushed)) << client.transcript();
    ASSERT_TRUE(waitFor({{"toast", "房间加载中..."}})) << client.transcript();
    EXPECT_TRUE(openRoom(card).value("ok").toBool());
    ASSERT_TRUE(waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    linger(2500); // the push's look-up has answered by now
    EXPECT_EQ(call(QStringLiteral("top")).value("stack").toArray(),
              (QJsonArray{"BLDiscoveryViewController", "BLLiveViewController"}));
    const QJsonArray screens = call(QStringLiteral("hook"), {{"name", "screens"}}).value("shown").toArray();
    EXPECT_FALSE(screens.contains(QStringLiteral("BLLivePlayBackViewController"))) << client.transcript();
}

// A scheduled host in its room opens the picture picker, presented over the
// tabs; a push for another room is tapped. The other room cannot open out
// of sight, and the host's room stays while the picker is up; cancelling
// the picker brings the tabs back in sight, and the room asked for opens
// in place of the host's.
TEST_F(RouterHostTest, APushTappedOverThePicturePickerOpensItsRoomOnceThePickerCloses)
{
    ASSERT_TRUE(pushBound()) << client.transcript();
    const qint64 own = ownRoom;
    ASSERT_GT(own, 0);
    const qint64 other = roomInState(4);
    EXPECT_TRUE(openRoom(own).value("ok").toBool());
    ASSERT_TRUE(waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    ASSERT_TRUE(openPictureBoard(client)) << client.transcript();
    call(QStringLiteral("tap"), {{"name", "uploadButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLImagePickerController"}})) << client.transcript();

    ASSERT_TRUE(tapRoomPush(other)) << client.transcript();
    linger(1500);
    EXPECT_EQ(call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLImagePickerController"));
    call(QStringLiteral("tap"), {{"name", "cancelButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    // The host's room shows its planned start; the other room is on air.
    EXPECT_TRUE(waitFor({{"gone", "statrTimeLabel"}})) << client.transcript();
    EXPECT_EQ(call(QStringLiteral("top")).value("stack").toArray(),
              (QJsonArray{"BLDiscoveryViewController", "BLLiveViewController"}));
}

// The publish page is presented over the tabs. A push tapped there opens
// nothing out of sight; its room opens once the page closes. Of two pushes
// tapped there, the one tapped last opens, alone.
TEST_F(RouterHostTest, APushTappedOverThePublishPageOpensItsRoomWhenThePageCloses)
{
    ASSERT_TRUE(pushBound()) << client.transcript();
    for (const int pushes : {1, 2}) {
        SCOPED_TRACE(pushes);
        const qint64 first = roomInState(10);
        const qint64 last = roomInState(4);
        ASSERT_TRUE(e2etest::ok(call(QStringLiteral("tap"), {{"name", "liveButton"}})));
        ASSERT_TRUE(waitFor({{"top", "BLPublishLiveViewController"}})) << client.transcript();
        if (pushes == 2)
            ASSERT_TRUE(tapRoomPush(first)) << client.transcript();
        ASSERT_TRUE(tapRoomPush(last)) << client.transcript();
        linger(1500); // the look-ups have answered by now
        EXPECT_EQ(call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLPublishLiveViewController"))
            << "nothing opens out of sight";

        ASSERT_TRUE(e2etest::ok(call(QStringLiteral("tap"), {{"name", "closeButton"}})));
        ASSERT_TRUE(waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
        linger(500);
        EXPECT_EQ(call(QStringLiteral("top")).value("stack").toArray(),
                  (QJsonArray{"BLDiscoveryViewController", "BLLiveViewController"}));
        const QJsonArray screens = call(QStringLiteral("hook"), {{"name", "screens"}}).value("shown").toArray();
        EXPECT_FALSE(screens.contains(QStringLiteral("BLLivePlayBackViewController"))) << client.transcript();

        // Back to the feed for the next round.
        ASSERT_TRUE(e2etest::ok(call(QStringLiteral("tap"), {{"name", "closeButton"}})));
        ASSERT_TRUE(waitFor({{"top", "BLDiscoveryViewController"}})) << client.transcript();
    }
}
