// The push manager: start-up and client-id binding, what each payload does
// in each application state, taps on the local notifications it schedules,
// and payloads that must be dropped.
#include "PushTestSupport.h"

#include "BLBusiness/Push/BLRemoteNotificationUtil.h"

#include <QJsonArray>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <limits>
#include <thread>

using namespace bltest;
using Call = platform::RemoteNotifications::Call;

namespace {

// One row of the payload table: the payload, the application state, whether it arrives offline and
// whether someone is signed in, then what must follow.
struct PayloadCase {
    const char* name;
    QByteArray payload;
    State state;
    bool offline;
    bool signedIn;
    // What follows:
    QString notificationBody; // empty: no local notification
    // Jumps and login posts are counted from the fixture's jumps list and loginPosts counter.
    int jumps;
    int loginPosts;
};

// Payloads arrive as compact JSON bytes, as built here.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Room 42 is the id the tap test checks on the routed room.
const QJsonObject kRoom{{"roomId", 42}, {"status", 4}};
// Type 1 carries a room, type 4 a web address and type 5 nothing but its type.
const QByteArray kRoomPayload = compact({{"type", 1}, {"content", "晨读开播了"}, {"roomInfo", kRoom}});
const QByteArray kWebPayload = compact({{"type", 4}, {"content", "https://example.org/page"}});
const QByteArray kLoginPayload = compact({{"type", 5}});

// In the rows, room and web payloads schedule their text only in the background and online,
// offline delivery gives one jump, a login payload posts once while signed in, signed-out rows do
// nothing, and a non-http or file address, invalid UTF-8, an array, an empty object, non-JSON or
// empty bytes do nothing.
const PayloadCase kCases[] = {
    {"RoomInForeground", kRoomPayload, State::Active, false, true, {}, 0, 0},
    {"RoomInactive", kRoomPayload, State::Inactive, false, true, {}, 0, 0},
    {"RoomInBackground", kRoomPayload, State::Background, false, true, QStringLiteral("晨读开播了"), 0, 0},
    {"RoomType3InBackground", compact({{"type", 3}, {"content", "c"}, {"roomInfo", kRoom}}), State::Background, false,
     true, QStringLiteral("c"), 0, 0},
    {"WebPageInBackground", kWebPayload, State::Background, false, true, QStringLiteral("https://example.org/page"), 0, 0},
    {"WebPageNotHttp", compact({{"type", 4}, {"content", "javascript:alert(1)"}}), State::Background, false, true, {}, 0, 0},
    {"WebPageFileAddressOffline", compact({{"type", 4}, {"content", "file:///etc/passwd"}}), State::Active, true, true, {}, 0, 0},
    {"LoginInForeground", kLoginPayload, State::Active, false, true, {}, 0, 1},
    {"LoginInBackground", kLoginPayload, State::Background, false, true, {}, 0, 1},
    {"LoginOffline", kLoginPayload, State::Active, true, true, {}, 1, 1},
    {"RoomOffline", kRoomPayload, State::Background, true, true, {}, 1, 0},
    {"WebPageOffline", kWebPayload, State::Active, true, true, {}, 1, 0},
    {"OtherTypeInBackground", compact({{"type", 9}, {"content", "x"}}), State::Background, false, true, {}, 0, 0},
    {"RoomSignedOut", kRoomPayload, State::Background, false, false, {}, 0, 0},
    {"RoomOfflineSignedOut", kRoomPayload, State::Active, true, false, {}, 0, 0},
    {"LoginSignedOut", kLoginPayload, State::Active, false, false, {}, 0, 0},
    {"NotUtf8", QByteArray("{\"type\":5,\"content\":\"\xff\"}"), State::Active, false, true, {}, 0, 0},
    {"Array", QByteArray("[{\"type\":5}]"), State::Active, true, true, {}, 0, 0},
    {"EmptyObject", QByteArray("{}"), State::Active, true, true, {}, 0, 0},
    {"NotJson", QByteArray("type=5"), State::Active, true, true, {}, 0, 0},
    {"Empty", QByteArray(), State::Active, true, true, {}, 0, 0},
};

class PayloadTable : public PushTest, public ::testing::WithParamInterface<PayloadCase> {};

} // namespace

// Push is started while signed in; the session is reset only afterwards, so start-up itself runs
// with a session.
TEST_P(PayloadTable, DoesWhatThePayloadAndTheStateAskFor)
{
    const PayloadCase& c = GetParam();
    startPush();
    if (!c.signedIn)
        resetSession();
    state = c.state;
    deliver(c.payload, c.offline);

    EXPECT_EQ(jumps.size(), c.jumps);
    // Offline jumps carry the push manager's root view controller as their page, while a tapped
    // notification (below) carries none.
    if (c.offline && !jumps.isEmpty()) {
        EXPECT_EQ(jumpPages.first(), rootViewController()) << "an offline payload jumps with the push manager's page";
    }
    EXPECT_EQ(loginPosts, c.loginPosts);
    const QList<platform::LocalNotification> notifications = scheduled();
    // An empty expected body means nothing may be scheduled, and the notification checks are
    // skipped.
    if (c.notificationBody.isEmpty()) {
        EXPECT_TRUE(notifications.isEmpty());
        return;
    }
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications.first().alertBody, c.notificationBody);
    // The notification fires 2000 ms after the manual clock's now; at now 1000 it fires at 3000.
    EXPECT_EQ(notifications.first().fireDate.toMSecsSinceEpoch(), time.nowMs() + 2000);
    EXPECT_EQ(QJsonObject::fromVariantMap(notifications.first().userInfo), QJsonDocument::fromJson(c.payload).object())
        << "the whole payload travels with the notification";
}

// Test names come from the row's name, such as
// Payloads/PayloadTable.DoesWhatThePayloadAndTheStateAskFor/RoomInForeground.
INSTANTIATE_TEST_SUITE_P(Payloads, PayloadTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first start-up starts the client once and registers with the system; a second start-up with
// no client id starts it again and binds nothing; once an id is reported, start-up only binds it
// again while the system registration still runs.
TEST_F(PushTest, TheFirstSetUpStartsAndRegistersTheNextOnlyBindsAgain)
{
    startPush();
    EXPECT_EQ(client->startCount(), 1);
    // The client records its calls as text in the order made, so the first three must be the start
    // and its two settings.
    EXPECT_EQ(client->calls().mid(0, 3),
              (QStringList{"startSdk", "runBackgroundEnable:1", "lbsLocationEnable:0:0"}));
    ASSERT_TRUE(client->config().has_value());
    // Only the lengths of the configured id, key and secret are checked, so no value appears in
    // the test.
    EXPECT_EQ(client->config()->appId.size(), 21);
    EXPECT_EQ(client->config()->appKey.size(), 22);
    EXPECT_EQ(client->config()->appSecret.size(), 22);
    const QList<Call> calls = platform::RemoteNotifications::shared().calls();
    ASSERT_EQ(calls.size(), 2) << "the system version is 8 or later";
    EXPECT_EQ(calls.at(0).kind, Call::Kind::RegisterForRemoteNotifications);
    EXPECT_EQ(calls.at(1).kind, Call::Kind::RegisterUserNotificationSettings);
    EXPECT_EQ(calls.at(1).types, 7);

    startPush();
    EXPECT_EQ(client->startCount(), 2) << "no id yet: started again";
    EXPECT_EQ(server.requests().size(), 0) << "nothing to bind yet";

    // Reporting an id stores it and posts it to bindGt as the cid field.
    client->reportClientId(QStringLiteral("cid-one"));
    processEvents();
    EXPECT_EQ(BLRemoteNotificationMananger::sharedManager().getuiCid(), QStringLiteral("cid-one"));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests().last().path, QStringLiteral("/api/v2/user/bindGt"));
    EXPECT_EQ(server.requests().last().field("cid"), QStringLiteral("cid-one"));

    startPush();
    EXPECT_EQ(client->startCount(), 2) << "a known id is only bound again";
    // Four calls: the second start-up with an id registers with the system again.
    EXPECT_EQ(platform::RemoteNotifications::shared().calls().size(), 4);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    EXPECT_EQ(server.requests().last().field("cid"), QStringLiteral("cid-one"));
}

// With no session the reported id is kept without a request; the next start-up after signing in
// binds it with the new token.
TEST_F(PushTest, AnIdReportedWhileSignedOutIsBoundAtTheNextSetUp)
{
    startPush();
    resetSession();
    client->reportClientId(QStringLiteral("cid-two"));
    processEvents();
    EXPECT_EQ(server.requests().size(), 0) << "no request without a session";
    signIn(8, QStringLiteral("token-8"));
    startPush();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests().last().header("x-auth-token"), "token-8");
}

TEST_F(PushTest, RegistrationRunsOnTheMainThreadWhenAskedFromAnother)
{
    // The thread is joined first, so the call has returned before anything is checked.
    std::thread other([] { BLRemoteNotificationMananger::registerRemoteNotification(); });
    other.join();
    // Nothing is registered until the main thread's events run.
    EXPECT_TRUE(platform::RemoteNotifications::shared().calls().isEmpty()) << "queued to the main thread";
    processEvents();
    EXPECT_EQ(platform::RemoteNotifications::shared().calls().size(), 2);
}

TEST_F(PushTest, TheDeviceTokenReachesTheClientAsLowerCaseHex)
{
    // Bytes 00 A1 FF 7E become "00a1ff7e": lower case, leading zero kept.
    BLRemoteNotificationMananger::registerDeviceToken(QByteArray::fromHex("00A1ff7e"));
    EXPECT_EQ(client->deviceToken(), QStringLiteral("00a1ff7e"));
}

TEST_F(PushTest, TheBadgeAndTheNotificationBarOnlyReachTheClient)
{
    BLRemoteNotificationMananger::setBadge(3);
    BLRemoteNotificationMananger::resetBadge();
    BLRemoteNotificationMananger::clearAllNotificationForNotificationBar();
    BLRemoteNotificationMananger::resume();
    // These four calls pass straight to the client, in call order, with nothing sent to the
    // server.
    EXPECT_EQ(client->calls(),
              (QStringList{"setBadge:3", "resetBadge", "clearAllNotificationForNotificationBar", "resume"}));
}

TEST_F(PushTest, TappingTheNotificationRoutesThePayloadWhileSignedIn)
{
    startPush();
    // The tap handler routes the notification's userInfo the way a tap from the system would.
    platform::LocalNotifications::shared().setTapHandler(
        [](const platform::LocalNotification& n) { BLRemoteNotificationUtil::startNotificationDetailDic(n.userInfo); });
    state = State::Background;
    deliver(kRoomPayload);
    // Advancing by exactly the 2000 ms offset makes the scheduled notification come due.
    time.advance(std::chrono::milliseconds(2000));
    const QList<platform::LocalNotification> fired = platform::LocalNotifications::shared().deliveredNotifications();
    ASSERT_EQ(fired.size(), 1);

    platform::LocalNotifications::shared().tap(fired.first());
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumpPages.first(), nullptr) << "a tapped notification jumps with no page";
    EXPECT_TRUE(jumps.first().isLiveRoomRelationship());
    ASSERT_TRUE(jumps.first().room().has_value());
    EXPECT_EQ(jumps.first().room()->roomID(), 42);

    resetSession();
    platform::LocalNotifications::shared().tap(fired.first());
    // With nobody signed in the same tap adds no jump, and an empty dictionary adds none either.
    EXPECT_EQ(jumps.size(), 1) << "nobody signed in: the tap is dropped";
    BLRemoteNotificationUtil::startNotificationDetailDic({});
    EXPECT_EQ(jumps.size(), 1);
    platform::LocalNotifications::shared().setTapHandler({});
}

// Payloads of the wrong shape: what cannot be read as a JSON object is
// dropped in any state; what can is read as leniently as every model is
// (numbers and JSON texts in strings), and then does what its type asks:
// in the background a room payload schedules its text, offline the router
// gets the model (and opens nothing for a type it does not know).
TEST_F(PushTest, MalformedPayloadsAreDroppedOrReadAsTheirTypeAsks)
{
    startPush();
    QByteArray nested;
    // Five thousand unclosed objects make the bytes unreadable as a JSON object.
    for (int i = 0; i < 5000; ++i)
        nested += "{\"a\":";
    const struct {
        const char* name;
        QByteArray payload;
        std::optional<QString> backgroundNotification; // none: nothing is scheduled
        std::optional<qint64> offlineJumpType;          // none: the router hears nothing
        qint64 offlineRoomId;                           // -1: the jump has no room
    } cases[] = {
        {"a megabyte of text", QByteArray(1 << 20, 'x'), std::nullopt, std::nullopt, -1},
        {"objects nested too deep", nested, std::nullopt, std::nullopt, -1},
        {"the type as a text", compact({{"type", "1"}, {"content", "c"}, {"roomInfo", kRoom}}), QStringLiteral("c"), 1, 42},
        {"a number for the text, a list for the room",
         compact({{"type", 1}, {"content", 5}, {"roomInfo", QJsonArray{1, 2}}}), QStringLiteral("5"), 1, -1},
        {"the room as a JSON text", compact({{"type", 2}, {"roomInfo", "{\"roomId\": 5}"}}), QString(), 2, 5},
        {"a type past every integer", compact({{"type", 1e300}, {"roomInfo", "not json"}}), std::nullopt,
         std::numeric_limits<qint64>::max(), -1},
        {"a list for the type", compact({{"type", QJsonArray{}}, {"content", QJsonObject{}}}), std::nullopt, 0, -1},
    };
    // Each case is delivered twice, in the background online and then active offline, after
    // clearing jumps and cancelling notifications so the counts belong to this case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jumps.clear();
        platform::LocalNotifications::shared().cancelAllLocalNotifications();
        state = State::Background;
        deliver(c.payload, false);
        ASSERT_EQ(scheduled().size(), c.backgroundNotification ? 1 : 0);
        if (c.backgroundNotification)
            EXPECT_EQ(scheduled().first().alertBody, *c.backgroundNotification);
        // Online background delivery never jumps, whatever the payload.
        EXPECT_TRUE(jumps.isEmpty());

        state = State::Active;
        deliver(c.payload, true);
        ASSERT_EQ(jumps.size(), c.offlineJumpType ? 1 : 0);
        if (c.offlineJumpType) {
            EXPECT_EQ(jumps.first().jumpType(), *c.offlineJumpType);
            EXPECT_EQ(jumps.first().room() ? jumps.first().room()->roomID() : -1, c.offlineRoomId);
        }
        // No case here is read as a login payload, so the counter stays at zero.
        EXPECT_EQ(loginPosts, 0);
    }
}

TEST_F(PushTest, TheApplicationKeyAndSecretAreNeverLogged)
{
    // A ring buffer of the last 256 formatted lines, attached to the default logger only while
    // push starts and binds an id.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    spdlog::default_logger()->sinks().push_back(sink);
    startPush();
    client->reportClientId(QStringLiteral("cid-three"));
    processEvents();
    // Taking the last sink off again relies on this test's sink having been pushed last.
    spdlog::default_logger()->sinks().pop_back();
    const auto config = BLRemoteNotificationMananger::appConfig();
    // Every captured line is searched for the configured key and secret.
    for (const std::string& line : sink->last_formatted()) {
        EXPECT_EQ(line.find(config.appKey.toStdString()), std::string::npos) << line;
        EXPECT_EQ(line.find(config.appSecret.toStdString()), std::string::npos) << line;
    }
}
