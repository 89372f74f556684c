// The push hub: who may register, how a client keeps its id, and how
// /dev/push reaches a client now, later (offline) or nobody.
#include "HubClient.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

using namespace devservertest;

namespace {

constexpr const char* kAppId = "Bm7LiveDevPushAppId21";
constexpr const char* kAppKey = "Bm7FlsgIolDxcnPfdLgb39";

// Login fields: with an empty cid and secret the hub hands out a fresh id (as Device relies on);
// with a known cid and its secret the client keeps that id.
QJsonObject registration(const QString& cid = {}, const QString& secret = {})
{
    return {{"appId", kAppId}, {"appKey", kAppKey}, {"cid", cid}, {"secret", secret}};
}

Answer push(const Fields& fields)
{
    return api().post("/dev/push", fields);
}

// Events carry the payload base64-encoded; this gives back the raw bytes, so a text payload
// compares equal to its own text.
QByteArray payloadOf(const QJsonObject& event)
{
    return QByteArray::fromBase64(event.value("payload").toString().toLatin1());
}

// Waits until the hub has seen the client's link go: payloads sent until
// then went to the closing link; the last probe waits for the client.
void waitOffline(const QString& cid)
{
    // Each probe is itself a push. While the hub still reports online it goes to the closing link;
    // the first probe answered offline is queued for the client, so the tests after this see that
    // probe ahead of their own payloads.
    ASSERT_TRUE(bltest::waitUntil([&] {
        return !push({{"cid", cid}, {"payload", "probe"}}).object().value("online").toBool();
    }));
}

// A push client registered with a fresh id.
struct Device {
    // Members initialise in declaration order: the link opens, login runs on it, and cid and
    // secret are read from that reply, so the order of these fields must not change.
    HubClient link{"/ws/push"};
    QJsonObject registered = link.call("login", registration());
    QString cid = registered.value("cid").toString();
    QString secret = registered.value("secret").toString();
};

} // namespace

TEST(PushHub, RefusesAnUnknownApplicationAndOpsBeforeRegistering)
{
    HubClient link("/ws/push");
    // deviceToken before any login answers 20001; after a good login it gets 0, and a token that
    // is not hex gets 20003.
    EXPECT_EQ(link.code("deviceToken", {{"token", "00ff"}}), 20001);
    EXPECT_EQ(link.code("login", {{"appId", kAppId}, {"appKey", "wrongKeyOfTheRightSize"}}), 20002);
    EXPECT_EQ(link.code("login", {{"appId", "other"}, {"appKey", kAppKey}}), 20002);
    EXPECT_EQ(link.code("login", registration()), 0);
    EXPECT_EQ(link.code("deviceToken", {{"token", "00ff"}}), 0);
    EXPECT_EQ(link.code("deviceToken", {{"token", "not hex"}}), 20003);
}

TEST(PushHub, AClientKeepsItsIdOnlyWithItsSecret)
{
    Device first;
    ASSERT_FALSE(first.cid.isEmpty());
    first.link.call("ping");

    HubClient again("/ws/push");
    // The same id and its secret on a new link keep the id, and the hub closes the earlier link
    // with 4001.
    EXPECT_EQ(again.call("login", registration(first.cid, first.secret)).value("cid").toString(), first.cid);
    EXPECT_EQ(first.link.waitClosed(), 4001) << "the older link of that id is replaced";

    HubClient thief("/ws/push");
    // A wrong secret does not fail the login: the hub gives another fresh id, and the rightful
    // link stays open.
    const QString taken = thief.call("login", registration(first.cid, QStringLiteral("guessed"))).value("cid").toString();
    EXPECT_FALSE(taken.isEmpty());
    EXPECT_NE(taken, first.cid) << "an id without its secret is never handed over";
    EXPECT_TRUE(again.isOpen());
}

TEST(PushHub, DeliversAtOnceOrAtTheNextRegistrationMarkedOffline)
{
    // Held by unique_ptr so reset() closes the link mid-test while cid and secret stay in the
    // locals.
    auto device = std::make_unique<Device>();
    const QString cid = device->cid;
    const QString secret = device->secret;
    // The client is connected, so the answer reports online and the event arrives at once, with
    // offline false and the answer's taskId.
    const Answer now = push({{"cid", cid}, {"payload", "{\"type\":5}"}});
    ASSERT_EQ(now.code, 200) << now.msg.toStdString();
    EXPECT_TRUE(now.object().value("online").toBool());
    const QJsonObject event = device->link.waitEvent("payload");
    EXPECT_EQ(payloadOf(event), "{\"type\":5}");
    EXPECT_FALSE(event.value("offline").toBool());
    EXPECT_EQ(event.value("taskId").toString(), now.object().value("taskId").toString());
    EXPECT_EQ(event.value("appId").toString(), kAppId);

    device.reset();
    waitOffline(cid);
    // The bytes 0xff 0xfe are not valid UTF-8, so they can only be sent through payloadBase64.
    const QByteArray bytes("\xff\xfe", 2);
    const Answer later = push({{"cid", cid}, {"payloadBase64", QString::fromLatin1(bytes.toBase64())}});
    ASSERT_EQ(later.code, 200);
    EXPECT_FALSE(later.object().value("online").toBool());

    HubClient back("/ws/push");
    EXPECT_EQ(back.call("login", registration(cid, secret)).value("cid").toString(), cid);
    // A round trip after login, so the payloads queued for this id have reached the link before
    // eventsNamed reads what it gathered.
    back.call("ping");
    const QList<QJsonObject> waited = back.eventsNamed("payload");
    ASSERT_FALSE(waited.isEmpty());
    // last(), not first(): earlier entries can be probes queued by waitOffline.
    EXPECT_EQ(payloadOf(waited.last()), bytes) << "bytes travel as they were sent";
    for (const QJsonObject& offline : waited)
        EXPECT_TRUE(offline.value("offline").toBool());
}

// The probe from waitOffline is queued first, then the 105 pushes: 106 in all, and keeping the
// newest 100 drops the probe and payloads 0 to 4, leaving "5" first and "104" last.
TEST(PushHub, KeepsTheNewestHundredPayloadsForAClientAway)
{
    auto device = std::make_unique<Device>();
    const QString cid = device->cid;
    const QString secret = device->secret;
    device.reset();
    waitOffline(cid);
    for (int i = 0; i < 105; ++i)
        ASSERT_EQ(push({{"cid", cid}, {"payload", QString::number(i)}}).code, 200);

    HubClient back("/ws/push");
    back.call("login", registration(cid, secret));
    back.call("ping");
    const QList<QJsonObject> waited = back.eventsNamed("payload");
    ASSERT_EQ(waited.size(), 100);
    EXPECT_EQ(payloadOf(waited.first()), "5");
    EXPECT_EQ(payloadOf(waited.last()), "104");
}

TEST(PushHub, RefusesPayloadsTooLargeOrMalformedAndUnknownTargets)
{
    const Device device;
    // One character over 4096 is refused with 413.
    EXPECT_EQ(push({{"cid", device.cid}, {"payload", QString(4097, 'x')}}).code, 413);
    EXPECT_EQ(push({{"cid", device.cid}}).code, 400);
    EXPECT_EQ(push({{"cid", device.cid}, {"payload", "a"}, {"payloadBase64", "YQ=="}}).code, 400);
    // A cid with a space and "!" is malformed and answered 400, whereas a well-formed uid that is
    // not bound answers 404.
    EXPECT_EQ(push({{"cid", "bad id!"}, {"payload", "a"}}).code, 400);
    EXPECT_EQ(push({{"uid", "999999999"}, {"payload", "a"}}).code, 404);
    // No device can ever sign in with an id never handed out: nothing waits for it.
    const Answer stranger = push({{"cid", "neverHandedOut"}, {"payload", "a"}});
    // On failure the raw body is shown; no taskId, since nothing was queued.
    EXPECT_EQ(stranger.code, 404) << stranger.raw.toStdString();
    EXPECT_FALSE(stranger.object().contains("taskId"));
}

TEST(PushHub, ReachesTheBoundUserUntilThatUserLogsOut)
{
    Device device;
    const Session user = SharedServer::get().signUp();
    // bindGt ties the client's cid to the signed-up user, so a push by uid resolves to that cid,
    // which the answer reports back.
    ASSERT_EQ(api().get("/user/bindGt", {{"cid", device.cid}}, user.token).code, 200);

    const Answer sent = push({{"uid", text(user.uid)}, {"payload", "{\"type\":4}"}});
    ASSERT_EQ(sent.code, 200) << sent.msg.toStdString();
    EXPECT_EQ(sent.object().value("cid").toString(), device.cid);
    EXPECT_EQ(payloadOf(device.link.waitEvent("payload")), "{\"type\":4}");

    ASSERT_EQ(api().post("/user/logout", {}, user.token).code, 200);
    // After logout the uid has no bound client, so the push answers 404.
    EXPECT_EQ(push({{"uid", text(user.uid)}, {"payload", "{\"type\":4}"}}).code, 404) << "the logout unbound the id";
}

TEST(PushHub, ClosesALinkSendingFramesOverItsLimit)
{
    HubClient link("/ws/push");
    // A 5000-character text frame is over the hub's frame limit; 1009 is the WebSocket close code
    // for a message too big.
    link.sendText(QString(5000, 'x'));
    EXPECT_EQ(link.waitClosed(), 1009);
}
