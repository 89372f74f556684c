// Push notifications end to end: a signed-in client binds its push id; a
// payload in the background becomes a banner whose tap opens the room; a
// payload sent while the client is away arrives offline and opens the room
// only after a launch from a notification; a logout unbinds the id.
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace e2etest;

namespace {

using PushTest = SharedWorldTest<>;

QString topScreen(ClientProcess& client)
{
    // Empty when the answer has no screen field.
    return client.call(QStringLiteral("top")).value("screen").toString();
}

// Room screens on the shown stack.
int roomScreens(ClientProcess& client)
{
    // Counts each BLLiveViewController entry, so two stacked rooms give 2.
    int count = 0;
    for (const QJsonValue& screen : client.call(QStringLiteral("top")).value("stack").toArray())
        count += screen.toString() == QLatin1String("BLLiveViewController") ? 1 : 0;
    return count;
}

bool waitForScreen(ClientProcess& client, const QString& screen)
{
    // Polls the top screen for up to 15 s.
    return bltest::waitUntil([&] { return topScreen(client) == screen; }, std::chrono::seconds(15));
}

// Signs the client in by phone and SMS code, as a user would.
bool signInToTabs(ClientProcess& client, const QString& mobile)
{
    // The answers to these calls are not checked. Success is judged only by the root becoming the
    // tab controller within 15 s.
    client.call(QStringLiteral("type"), {{"name", "phoneField"}, {"text", mobile}});
    client.call(QStringLiteral("tap"), {{"name", "sendCodeButton"}});
    client.call(QStringLiteral("type"), {{"name", "codeField"}, {"text", RoomWorld::kSmsCode}});
    client.call(QStringLiteral("tap"), {{"name", "loginButton"}});
    return bltest::waitUntil([&] {
        return client.call(QStringLiteral("top")).value("root").toString() == QLatin1String("BLTabBarController");
    }, std::chrono::seconds(15));
}

QString roomPayload(qint64 roomId)
{
    // Compact JSON sorts the keys, so roomId 42 gives
    // {"content":"晨间电台开播了","roomInfo":{"roomId":42},"type":1}. The same text also serves as a
    // launch argument.
    const QJsonObject payload{{"type", 1}, {"content", "晨间电台开播了"}, {"roomInfo", QJsonObject{{"roomId", roomId}}}};
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

devservertest::Answer push(RoomWorld& world, const QString& uid, const QString& payload)
{
    // These tests read code 200 while a push id is bound to the uid, even when the client is
    // offline, and 404 after a logout.
    return world.api().post(QStringLiteral("/dev/push"), {{"uid", uid}, {"payload", payload}});
}

// Until the service has seen the client's push link go. The probes are no
// JSON, so the client drops them when they reach it.
bool waitAway(RoomWorld& world, const QString& uid)
{
    // Each probe is itself a push. The wait ends once the service answers 200 with online false.
    return bltest::waitUntil([&] {
        const devservertest::Answer probe = push(world, uid, QStringLiteral("probe"));
        return probe.code == 200 && !probe.object().value("online").toBool();
    });
}

// Sends the room's payload while the client is in the background and taps
// the banner it shows.
bool openByBanner(RoomWorld& world, ClientProcess& client, const QString& uid, qint64 roomId)
{
    // Going to the background first makes the payload show as a banner rather than being handled
    // in the foreground.
    client.call(QStringLiteral("state"), {{"value", "background"}});
    if (push(world, uid, roomPayload(roomId)).code != 200)
        return false;
    const bool tapped = bltest::waitUntil([&] {
        // Polls the hook until its answer carries text, that is until there was a banner to tap.
        return client.call(QStringLiteral("hook"), {{"name", "tapNotificationBanner"}}).contains("text");
    });
    // Back to active whatever the result, and the room must then be on top.
    client.call(QStringLiteral("state"), {{"value", "active"}});
    return tapped && waitForScreen(client, QStringLiteral("BLLiveViewController"));
}

} // namespace

TEST_F(PushTest, BannersOpenRoomsAndOfflinePayloadsWaitForALaunchFromANotification)
{
    const QString mobile = RoomWorld::listenerMobile(1);
    const QString uid = world.account(mobile).uid;
    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(0));
    // A zero id means no room to open.
    ASSERT_NE(roomId, 0);
    QTemporaryDir profile;
    ClientOptions options;
    options.apiRoot = world.apiRoot();
    options.profile = profile.path();

    {
        ClientProcess client(QStringLiteral("first run"));
        ASSERT_TRUE(client.start(options)) << client.transcript();
        ASSERT_TRUE(signInToTabs(client, mobile)) << client.transcript();
        // A probe answered 200 means the client has bound its push id.
        ASSERT_TRUE(bltest::waitUntil([&] { return push(world, uid, QStringLiteral("probe")).code == 200; }))
            << "the signed-in client binds its push id\n" << client.transcript();

        client.call(QStringLiteral("state"), {{"value", "background"}});
        ASSERT_EQ(push(world, uid, roomPayload(roomId)).code, 200);
        ASSERT_TRUE(bltest::waitUntil([&] {
            return client.call(QStringLiteral("get"), {{"name", "notificationBanner"}}).value("visible").toBool();
        })) << client.transcript();
        EXPECT_EQ(client.call(QStringLiteral("get"), {{"name", "notificationBannerText"}}).value("text").toString(),
                  QStringLiteral("晨间电台开播了"));
        client.call(QStringLiteral("state"), {{"value", "active"}});
        const QJsonObject tapped = client.call(QStringLiteral("hook"), {{"name", "tapNotificationBanner"}});
        EXPECT_EQ(tapped.value("text").toString(), QStringLiteral("晨间电台开播了"));
        EXPECT_TRUE(waitForScreen(client, QStringLiteral("BLLiveViewController"))) << client.transcript();

        // A clean quit with exit code 0. The next block first waits for the service to see the
        // push link drop.
        client.call(QStringLiteral("quit"));
        ASSERT_EQ(client.waitForExit(), 0) << client.transcript();
    }

    ASSERT_TRUE(waitAway(world, uid));
    // Pushed only after the link is down, so the payload is held for the next launch.
    ASSERT_EQ(push(world, uid, roomPayload(roomId)).code, 200);
    {
        ClientProcess client(QStringLiteral("plain launch"));
        ASSERT_TRUE(client.start(options)) << client.transcript();
        // The held payload shows up in the client's standard error marked "<离线消息>".
        ASSERT_TRUE(bltest::waitUntil([&] { return client.standardError().contains(QStringLiteral("<离线消息>")); }))
            << client.transcript();
        // The predicate is always false, so this is a 0.5 s pause that gives a room time to open
        // if this launch were to open one.
        bltest::waitUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_NE(topScreen(client), QStringLiteral("BLLiveViewController")) << "not launched from a notification";
        client.call(QStringLiteral("quit"));
        ASSERT_EQ(client.waitForExit(), 0) << client.transcript();
    }

    ASSERT_TRUE(waitAway(world, uid));
    ASSERT_EQ(push(world, uid, roomPayload(roomId)).code, 200);
    {
        ClientProcess client(QStringLiteral("launch from a notification"));
        // The payload is passed on the command line, as on a launch from a notification.
        options.arguments = {QStringLiteral("--remote-notification"), roomPayload(roomId)};
        ASSERT_TRUE(client.start(options)) << client.transcript();
        EXPECT_TRUE(waitForScreen(client, QStringLiteral("BLLiveViewController"))) << client.transcript();

        // A fresh login for the same account provides the token for the logout.
        const QByteArray token = world.api().login(mobile, RoomWorld::kSmsCode).header("x-auth-token");
        ASSERT_EQ(world.api().post(QStringLiteral("/user/logout"), {}, token).code, 200);
        EXPECT_EQ(push(world, uid, roomPayload(roomId)).code, 404) << "after a logout the push reaches nobody";
        client.call(QStringLiteral("quit"));
        EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
    }
}

TEST_F(PushTest, ARoomOpenedByAPushIsTheOnlyRoomScreen)
{
    const QString mobile = RoomWorld::listenerMobile(2);
    const QString uid = world.account(mobile).uid;
    const qint64 first = world.createRoom(RoomWorld::hostMobile(0));
    const qint64 second = world.createRoom(RoomWorld::hostMobile(1));
    ClientProcess client;
    // Starts without a profile directory, so the client begins signed out and signs in below.
    ASSERT_TRUE(client.start({.apiRoot = world.apiRoot()})) << client.transcript();
    ASSERT_TRUE(signInToTabs(client, mobile)) << client.transcript();
    ASSERT_TRUE(bltest::waitUntil([&] { return push(world, uid, QStringLiteral("probe")).code == 200; }));
    ASSERT_TRUE(openByBanner(world, client, uid, first)) << client.transcript();

    // Another room's push replaces the open room; the same room's push
    // brings it back.
    for (const qint64 next : {second, second}) {
        ASSERT_TRUE(openByBanner(world, client, uid, next)) << client.transcript();
        // An always-false wait used as a 0.5 s pause, so an extra room screen would have time to
        // appear.
        bltest::waitUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_EQ(roomScreens(client), 1) << client.transcript();
    }
}
