// The real client's live room screen against the stand-in service and a
// bmpeer listener: a host starts a scheduled live from the room's card,
// the listener hears the start, the service holds the live on air, and the
// host's end reaches the listener and leads to the finish page with the
// service's figures; a host closing a scheduled live keeps its group. On a
// slow network (answers held back by the service) two taps on an end or a
// cancel act once, and an introduction saved before "取消" reaches the room.
#include "e2e/support/ClientActions.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "realtime/rtmp/NginxRtmpServer.h"

#include "support/TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>


#include <QDateTime>

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

class LiveRoomScreenTest : public SharedWorldTest<> {
protected:
    void SetUp() override
    {
        SharedWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(client.start({.apiRoot = world.apiRoot()})) << client.transcript();
    }

    void openRoom(qint64 roomId)
    {
        client.call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", roomId}}}});
        ASSERT_TRUE(client.waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    }
    // The room's state as the service holds it, looked up by a user of
    // the test's own.
    qint64 roomState(qint64 roomId)
    {
        const auto login = world.api().login(RoomWorld::listenerMobile(0), QString::fromLatin1(RoomWorld::kSmsCode));
        const auto answer = world.api().get(QStringLiteral("/room/queryById"), {{"roomId", QString::number(roomId)}},
                                            login.header("x-auth-token"));
        EXPECT_EQ(answer.code, 200) << answer.raw.toStdString();
        return answer.object().value(QStringLiteral("status")).toInteger();
    }
    // A listener of a scheduled live: in the chat group, waiting for the
    // start.
    std::unique_ptr<PeerProcess> waitingListener(qint64 roomId, const QString& mobile)
    {
        auto peer = world.launch(QStringLiteral("listener ") + mobile,
                                 world.peerArguments(QStringLiteral("listen"), roomId, mobile));
        if (peer && !peer->waitForKind(QStringLiteral("chat-entered"), 20s)) {
            ADD_FAILURE() << "the listener never got into the chat group\n" << peer->transcript();
            return nullptr;
        }
        return peer;
    }
    static qint64 inMinutes(int minutes)
    {
        return QDateTime::currentMSecsSinceEpoch() + qint64(minutes) * 60 * 1000;
    }

    // A live of the host planned that many minutes ahead, opened by its
    // host signed in on the client; its id.
    qint64 openOwnLive(const QString& hostMobile, int minutes)
    {
        const qint64 roomId = world.createRoom(hostMobile, inMinutes(minutes));
        EXPECT_GT(roomId, 0);
        if (client.call(QStringLiteral("top")).value("screen").toString() == QLatin1String("BLLoginViewController"))
            EXPECT_TRUE(client.signInByPhone(hostMobile, RoomWorld::kSmsCode)) << client.transcript();
        openRoom(roomId);
        return roomId;
    }
    // The service holds the next answers of the path back a while.
    void slowDown(const QString& path, int count = 1)
    {
        ASSERT_EQ(world.api().post(QStringLiteral("/dev/fault"),
                                   {{"path", path}, {"delay", "2000"}, {"count", QString::number(count)}}).code, 200);
    }
    // Lets whatever was still under way in the client answer.
    void letAnswersIn(std::chrono::milliseconds time = 500ms)
    {
        client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", int(time.count())}});
    }
    // How often the text is among the answer's list under the key.
    int countIn(const QString& command, const QString& key, const QString& text)
    {
        int count = 0;
        for (const QJsonValue& value : client.call(command).value(key).toArray())
            count += value.toString() == text ? 1 : 0;
        return count;
    }
    int onTheStack(const QString& screen) { return countIn(QStringLiteral("top"), QStringLiteral("stack"), screen); }
    int toastsShown(const QString& text) { return countIn(QStringLiteral("toasts"), QStringLiteral("toasts"), text); }

    ClientProcess client;
};

TEST_F(LiveRoomScreenTest, AHostStartsAScheduledLiveAndEndsItForTheListener)
{
    const QString hostMobile = RoomWorld::hostMobile(3);
    const qint64 roomId = world.createRoom(hostMobile, inMinutes(5));
    ASSERT_GT(roomId, 0);
    const QString hostUid = world.account(hostMobile).uid;
    ASSERT_TRUE(client.signInByPhone(hostMobile, RoomWorld::kSmsCode)) << client.transcript();
    openRoom(roomId);
    ASSERT_TRUE(client.waitFor({{"text", QJsonObject{{"name", "countDownView"}, {"equals", "开始"}}}})) << client.transcript();

    // The listener waits in the chat group that the host's screen made.
    auto listener = waitingListener(roomId, RoomWorld::listenerMobile(3));
    ASSERT_TRUE(listener);

    client.call(QStringLiteral("tap"), {{"name", "countDownView"}});
    EXPECT_TRUE(client.waitFor({{"toast", "观众可以听到你说话了"}})) << client.transcript();
    EXPECT_TRUE(listener->waitFor(PeerProcess::receivedFrom(hostUid, QStringLiteral("105")))) << listener->transcript();
    EXPECT_TRUE(client.waitFor({{"text", QJsonObject{{"name", "titleLabel"}, {"equals", "直播中"}}}})) << client.transcript();
    EXPECT_EQ(roomState(roomId), 4) << world.serviceLog();

    client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(client.waitFor({{"visible", "alertButton1"}})) << client.transcript();
    client.call(QStringLiteral("tap"), {{"name", "alertButton1"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLFinishLiveViewController"}})) << client.transcript();
    EXPECT_EQ(client.call(QStringLiteral("get"), {{"name", "liveEndTipLabel"}}).value("text").toString(), QStringLiteral("直播结束"));
    EXPECT_FALSE(client.call(QStringLiteral("get"), {{"name", "countTimeLabel"}}).value("text").toString().isEmpty());

    const auto dismissed = listener->waitFor([](const QJsonObject& line) {
        return line.value(QStringLiteral("kind")).toString() == QLatin1String("room-ended");
    });
    EXPECT_TRUE(dismissed) << listener->transcript();
}

TEST_F(LiveRoomScreenTest, AHostClosingAScheduledLiveKeepsItsGroupForTheNextVisit)
{
    const QString hostMobile = RoomWorld::hostMobile(2);
    const qint64 roomId = world.createRoom(hostMobile, inMinutes(30));
    ASSERT_GT(roomId, 0);
    ASSERT_TRUE(client.signInByPhone(hostMobile, RoomWorld::kSmsCode)) << client.transcript();
    openRoom(roomId);
    client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLDiscoveryViewController"}})) << client.transcript();

    // A listener still finds the group and waits there for the start.
    auto listener = waitingListener(roomId, RoomWorld::listenerMobile(2));
    ASSERT_TRUE(listener);
    EXPECT_FALSE(listener->waitForKind(QStringLiteral("room-ended"), 1s)) << listener->transcript();

    openRoom(roomId);
    EXPECT_TRUE(client.waitFor({{"visible", "cancelButton"}})) << client.transcript();
    EXPECT_EQ(roomState(roomId), 1);
}

TEST_F(LiveRoomScreenTest, TwoTapsOnASlowEndOrCancelActOnce)
{
    // The end of a live on air: one finish page.
    const QString hostMobile = RoomWorld::hostMobile(0);
    const qint64 onAir = openOwnLive(hostMobile, 5);
    ASSERT_TRUE(client.waitFor({{"text", QJsonObject{{"name", "countDownView"}, {"equals", "开始"}}}})) << client.transcript();
    client.call(QStringLiteral("tap"), {{"name", "countDownView"}});
    ASSERT_TRUE(client.waitFor({{"text", QJsonObject{{"name", "titleLabel"}, {"equals", "直播中"}}}}, 30000)) << client.transcript();
    client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(client.waitFor({{"visible", "alertButton1"}})) << client.transcript();
    slowDown(QStringLiteral("/room/end"), 2);
    EXPECT_TRUE(client.call(QStringLiteral("tap"), {{"name", "alertButton1"}, {"count", 2}}).value("ok").toBool());
    ASSERT_TRUE(client.waitFor({{"top", "BLFinishLiveViewController"}})) << client.transcript();
    letAnswersIn();
    EXPECT_EQ(onTheStack(QStringLiteral("BLFinishLiveViewController")), 1);
    EXPECT_EQ(roomState(onAir), 10) << world.serviceLog();

    // The cancel of a scheduled live: one leave, one "取消直播成功".
    client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLDiscoveryViewController"}})) << client.transcript();
    const qint64 scheduled = openOwnLive(hostMobile, 30);
    ASSERT_TRUE(client.waitFor({{"visible", "cancelButton"}})) << client.transcript();
    client.call(QStringLiteral("tap"), {{"name", "cancelButton"}});
    ASSERT_TRUE(client.waitFor({{"visible", "alertButton1"}})) << client.transcript();
    slowDown(QStringLiteral("/room/delete"), 2);
    EXPECT_TRUE(client.call(QStringLiteral("tap"), {{"name", "alertButton1"}, {"count", 2}}).value("ok").toBool());
    ASSERT_TRUE(client.waitFor({{"toast", "取消直播成功"}})) << client.transcript();
    letAnswersIn();
    EXPECT_EQ(toastsShown(QStringLiteral("取消直播成功")), 1);
    EXPECT_EQ(client.call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLDiscoveryViewController"));
    EXPECT_EQ(roomState(scheduled), 2) << world.serviceLog();
}

TEST_F(LiveRoomScreenTest, AnIntroductionSavedBeforeCancelReachesTheRoomAndTheNextEdit)
{
    openOwnLive(RoomWorld::hostMobile(1), 30);
    ASSERT_TRUE(client.waitFor({{"visible", "introduceButton"}})) << client.transcript();
    const QString before = roomIntroduction(client);
    client.call(QStringLiteral("tap"), {{"name", "introduceSheetButton"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLModifyIntroductionViewController"}})) << client.transcript();
    EXPECT_EQ(client.call(QStringLiteral("get"), {{"name", "textView"}}).value("text").toString(), before);

    const QString saved = QStringLiteral("慢网络里保存的简介");
    client.call(QStringLiteral("type"), {{"name", "textView"}, {"text", saved}});
    slowDown(QStringLiteral("/room/update"));
    client.call(QStringLiteral("tap"), {{"name", "saveButton"}});
    EXPECT_FALSE(client.call(QStringLiteral("get"), {{"name", "saveButton"}}).value("enabled").toBool())
        << "the editor shows the save on its way";
    client.call(QStringLiteral("tap"), {{"name", "cancelButton"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLLiveViewController"}})) << client.transcript();

    // The answer comes after the editor went; the room takes it then. The
    // sheet is read again (as a user would look again) until it comes.
    QString shown = roomIntroduction(client);
    for (int look = 0; look < 40 && shown != saved; ++look) {
        ASSERT_TRUE(closeRoomIntroduction(client)) << client.transcript();
        letAnswersIn();
        shown = roomIntroduction(client);
    }
    EXPECT_EQ(shown, saved);
    client.call(QStringLiteral("tap"), {{"name", "introduceSheetButton"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLModifyIntroductionViewController"}})) << client.transcript();
    EXPECT_EQ(client.call(QStringLiteral("get"), {{"name", "textView"}}).value("text").toString(), saved)
        << "a second edit starts from the saved text";
}

// The host's screen relays the room audio to the RTMP server while on air;
// a start-now live whose start the service refuses leaves no stream.
TEST(LiveRoomRelay, AHostOnAirRelaysToTheRtmpServerAndARefusedStartLeavesNoStream)
{
    const QString missing = NginxRtmpServer::missingReason();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    NginxRtmpServer nginx;
    ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();
    RoomWorld world;
    ASSERT_TRUE(world.start(nginx.port())) << world.serviceLog();
    ClientProcess client;
    ASSERT_TRUE(client.start({.apiRoot = world.apiRoot(), .audioIn = QStringLiteral("tone:1000")})) << client.transcript();
    const QString hostMobile = RoomWorld::hostMobile(1);
    ASSERT_TRUE(client.signInByPhone(hostMobile, RoomWorld::kSmsCode)) << client.transcript();

    // A start-now live whose "/room/start" fails: in the audio room, not on
    // air; closing it leaves no stream behind.
    ASSERT_EQ(world.api().post(QStringLiteral("/dev/fault"), {{"path", "/room/start"}, {"code", "1"}, {"msg", "开播失败了"}}).code, 200);
    const qint64 refused = world.createRoom(hostMobile);
    ASSERT_GT(refused, 0);
    client.call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", refused}}}});
    ASSERT_TRUE(client.waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    EXPECT_TRUE(client.waitFor({{"toast", "开播失败了"}})) << client.transcript();
    client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLDiscoveryViewController"}})) << client.transcript();
    EXPECT_TRUE(nginx.waitUntilClientsLeft()) << "no stream stays after the screen went";

    // A live that starts: its audio reaches the server.
    const qint64 roomId = world.createRoom(hostMobile);
    ASSERT_GT(roomId, 0);
    const int before = int(nginx.recordings().size());
    client.call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", roomId}}}});
    ASSERT_TRUE(client.waitFor({{"top", "BLLiveViewController"}})) << client.transcript();
    auto recordedBytes = [&] {
        const QStringList files = nginx.recordings();
        return int(files.size()) > before ? QFileInfo(files.constLast()).size() : 0;
    };
    EXPECT_TRUE(bltest::waitUntil([&] { return recordedBytes() >= 6000; }, 20s))
        << client.transcript() << nginx.errorLog().toStdString();
    client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(client.waitFor({{"visible", "alertButton1"}})) << client.transcript();
    client.call(QStringLiteral("tap"), {{"name", "alertButton1"}});
    ASSERT_TRUE(client.waitFor({{"top", "BLFinishLiveViewController"}})) << client.transcript();
    EXPECT_TRUE(nginx.waitUntilClientsLeft());
}

// A headless host ends its live: the listener's audio room closes (1005)
// a moment before the chat group is dismissed, and either may reach the
// listener first. Over a few ends the listener gets the finish page each
// time and is never told that leaving failed.
TEST_F(LiveRoomScreenTest, AListenerOfAHeadlessHostsEndGetsTheFinishPageAndNoFailedExit)
{
    const QString hostMobile = RoomWorld::hostMobile(1);
    const QString listenerMobile = RoomWorld::listenerMobile(1);
    ASSERT_TRUE(client.signInByPhone(listenerMobile, RoomWorld::kSmsCode)) << client.transcript();
    const QString listenerUid = world.account(listenerMobile).uid;
    for (int end = 0; end < 3; ++end) {
        SCOPED_TRACE(end);
        const qint64 roomId = world.createRoom(hostMobile);
        ASSERT_GT(roomId, 0);
        auto host = world.host(roomId, hostMobile);
        ASSERT_TRUE(host);
        openRoom(roomId);
        ASSERT_TRUE(host->waitFor(PeerProcess::receivedFrom(listenerUid, QStringLiteral("101")))) << host->transcript();
        ASSERT_TRUE(bltest::waitUntil([&] {
            return client.call(QStringLiteral("hook"), {{"name", "roomEntry"}}).value("audioEntered").toBool();
        })) << client.transcript();

        host->command(QStringLiteral("leave"));
        ASSERT_TRUE(client.waitFor({{"top", "BLFinishLiveViewController"}})) << client.transcript() << host->transcript();
        letAnswersIn();
        client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
        ASSERT_TRUE(client.waitFor({{"top", "BLDiscoveryViewController"}})) << client.transcript();
    }
    EXPECT_EQ(toastsShown(QStringLiteral("退出直播间失败")), 0) << client.transcript();
}

} // namespace
