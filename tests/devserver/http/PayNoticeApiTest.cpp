// The outside payment service's notices of paid room orders: only a notice
// signed with the notify secret, which the buyer never holds, settles an
// order, once, by one trade and for its amount; a buyer pays for a room
// once; and a priced live costs whole cents.
#include "devserver/PaySign.h"
#include "devserver/support/SharedServer.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// A notice's fields as the payment side sends them; the signature covers
// the signed ones, which a forger may change afterwards.
struct PayNotice {
    // The four signed fields are sent as text; amount is in cents, as the order's payParams give
    // it.
    QString orderId;
    QString tradeNo;
    QString amount;
    QString status = QStringLiteral("paid");
    // Defaults to the notify secret; a test passes another secret to forge a signature.
    QByteArray secret = DevServerProcess::kPayNotifySecret;
};

// The hex HMAC-SHA256 of PaySign::noticeText over the four fields, keyed with the notice's secret,
// is sent as "sign". Then any field named in changedAfterSigning is overwritten. For example,
// {"amount","1"} sends amount 1 with the signature made over 600.
Answer sendPayNotice(const PayNotice& signedFields, const Fields& changedAfterSigning = {}, ApiClient& client = api())
{
    const QByteArray text = devserver::PaySign::noticeText(signedFields.orderId, signedFields.tradeNo,
                                                           signedFields.amount, signedFields.status);
    const QByteArray signature = QMessageAuthenticationCode::hash(text, signedFields.secret, QCryptographicHash::Sha256);
    Fields form{{"orderId", signedFields.orderId},
                {"tradeNo", signedFields.tradeNo},
                {"amount", signedFields.amount},
                {"status", signedFields.status},
                {"sign", QString::fromLatin1(signature.toHex())}};
    // A name matching none of the five fields adds nothing to the form.
    for (const auto& [name, value] : changedAfterSigning) {
        for (auto& field : form) {
            if (field.first == name)
                field.second = value;
        }
    }
    // Sent with no user token, as the payment side would send it.
    return client.post("/pay/notify", form);
}

struct PlacedOrder {
    qint64 id = 0;
    QString payParams;
    QString amount;
};

// Places an order of type 3 for the room over channel 2. The amount is read from the payParams
// query string, in cents: price 6 gives "600" and price 0.01 gives "1".
PlacedOrder placeRoomOrder(const Session& buyer, qint64 roomId, ApiClient& client = api())
{
    const Answer answer = client.post(
        "/order/create", {{"orderType", "3"}, {"roomId", QString::number(roomId)}, {"payChannel", "2"}}, buyer.token);
    // EXPECT rather than ASSERT, since the function must still return a value; on failure the id
    // comes back as 0.
    EXPECT_EQ(answer.code, 200) << answer.raw.toStdString();
    const QString params = answer.object().value("payParams").toString();
    return {answer.object().value("orderId").toInteger(), params, QUrlQuery(params).queryItemValue("amount")};
}

QJsonObject roomSeenBy(const Session& viewer, qint64 roomId, ApiClient& client = api())
{
    return client.get("/room/queryById", {{"roomId", QString::number(roomId)}}, viewer.token).object();
}

QString tradeNumber()
{
    // A static counter and the process id make every trade number in a run distinct, and distinct
    // from those of a process with another id.
    static int counter = 0;
    return QStringLiteral("T%1x%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// A host's priced live (6.00) and a buyer.
class PayNotices : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so server exists before host, and host before
    // the room it creates.
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.createRoom(host, {{"price", "6"}}).value("roomId").toInteger();
    const Session buyer = server.signUp();
};

} // namespace

TEST_F(PayNotices, TheBuyersOwnSignedOrderTextSettlesNothing)
{
    const PlacedOrder order = placeRoomOrder(buyer, roomId);

    // The buyer's payParams, whether wrapped in one field or posted as the whole form, settle
    // nothing.
    EXPECT_NE(api().post("/pay/notify", {{"orderText", order.payParams}}).code, 200);
    EXPECT_NE(api().send("POST", "/pay/notify", order.payParams.toLatin1(), "application/x-www-form-urlencoded").code, 200);
    // Signed with the secret of the order texts the buyer sees, not the
    // payment side's.
    QFile paySecret(server.process().dataDir() + QStringLiteral("/pay.secret"));
    ASSERT_TRUE(paySecret.open(QIODevice::ReadOnly));
    // The fifth field replaces the default secret with the contents of pay.secret from the
    // server's data directory.
    EXPECT_EQ(sendPayNotice({QString::number(order.id), tradeNumber(), order.amount, "paid", paySecret.readAll().trimmed()}).code, 403);
    EXPECT_FALSE(roomSeenBy(buyer, roomId).value("paid").toBool());
}

TEST_F(PayNotices, OnlyAGenuineNoticeSettlesItsOrderOnceByOneTradeForItsAmount)
{
    const PlacedOrder order = placeRoomOrder(buyer, roomId);
    const QString id = QString::number(order.id);
    // A price of 6 is charged as 600 cents.
    ASSERT_EQ(order.amount, "600");
    const QString trade = tradeNumber();

    struct Case {
        const char* what;
        PayNotice notice;
        Fields changed;
        int code;
    };
    // The codes expected: 403 for a signature that does not match what is sent, 400 for a bad
    // field, 409 for the wrong amount and 404 for an order that does not exist. The unknown-order
    // case is correctly signed, so it gets past the signature check.
    const Case refused[] = {
        {"another secret", {id, trade, "600", "paid", "not-the-notify-secret"}, {}, 403},
        {"the amount changed after signing", {id, trade, "600"}, {{"amount", "1"}}, 403},
        {"the order changed after signing", {id, trade, "600"}, {{"orderId", "999999"}}, 403},
        {"the trade changed after signing", {id, trade, "600"}, {{"tradeNo", "other"}}, 403},
        {"an empty signature", {id, trade, "600"}, {{"sign", ""}}, 403},
        {"not paid", {id, trade, "600", "closed"}, {}, 400},
        {"a trade number with a space", {id, "a b", "600"}, {}, 400},
        {"a trade number too long", {id, QString(65, 'a'), "600"}, {}, 400},
        {"an order id that is no number", {"1x", trade, "600"}, {}, 400},
        {"another amount", {id, trade, "1"}, {}, 409},
        {"an unknown order", {"999999", trade, "600"}, {}, 404},
    };
    // Every refused case reuses the same trade, which must stay unspent for the genuine notice
    // that follows.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sendPayNotice(c.notice, c.changed).code, c.code);
    }
    EXPECT_FALSE(roomSeenBy(buyer, roomId).value("paid").toBool());

    const Answer paid = sendPayNotice({id, trade, "600"});
    EXPECT_EQ(paid.code, 200) << paid.raw.toStdString();
    EXPECT_TRUE(roomSeenBy(buyer, roomId).value("paid").toBool());
    // Its first answer lost, the payment side sends the same notice again.
    EXPECT_EQ(sendPayNotice({id, trade, "600"}).code, 200) << "the same notice again is answered as paid";
    // A new trade for an order already paid conflicts.
    EXPECT_EQ(sendPayNotice({id, tradeNumber(), "600"}).code, 409) << "a second trade for a paid order";

    const Session other = server.signUp();
    const PlacedOrder second = placeRoomOrder(other, roomId);
    // The trade that settled the first order cannot settle another buyer's order.
    EXPECT_EQ(sendPayNotice({QString::number(second.id), trade, "600"}).code, 409) << "one trade settles one order";
    EXPECT_FALSE(roomSeenBy(other, roomId).value("paid").toBool());
    // Across all notices sent, the room counts one payer.
    EXPECT_EQ(roomSeenBy(host, roomId).value("payNumber").toInteger(), 1);
}

TEST_F(PayNotices, ABuyerPaysForARoomOnce)
{
    const PlacedOrder first = placeRoomOrder(buyer, roomId);
    // A buyer may hold two unpaid orders for one room; only the second payment is refused.
    const PlacedOrder second = placeRoomOrder(buyer, roomId);
    ASSERT_NE(first.id, second.id);

    EXPECT_EQ(sendPayNotice({QString::number(first.id), tradeNumber(), first.amount}).code, 200);
    const Answer again = sendPayNotice({QString::number(second.id), tradeNumber(), second.amount});
    EXPECT_EQ(again.code, 409) << "the payment side gives the second payment back";
    EXPECT_EQ(roomSeenBy(host, roomId).value("payNumber").toInteger(), 1);
    // Exactly one of the buyer's orders for this room is stored with status 1.
    EXPECT_EQ(server.databaseInteger("SELECT COUNT(*) FROM orders WHERE uid = ? AND room_id = ? AND status = 1",
                                     {buyer.uid, roomId}),
              1);
}

TEST_F(PayNotices, APricedLiveCostsWholeCents)
{
    // Each price carries a fraction of a cent, including 1.005, which lies halfway between two
    // cents.
    for (const char* price : {"0.001", "0.004", "1.005", "0.0001"}) {
        SCOPED_TRACE(price);
        // Posted directly rather than through createRoom, so the refusal's code can be checked.
        EXPECT_EQ(api().post("/room/create", {{"uid", QString::number(host.uid)}, {"title", "t"}, {"introduce", "i"},
                                              {"price", price}, {"liveStartTime", "-1"}},
                             host.token)
                      .code,
                  400);
    }
    const qint64 cent = server.createRoom(host, {{"price", "0.01"}}).value("roomId").toInteger();
    EXPECT_EQ(placeRoomOrder(buyer, cent).amount, "1");
}

// A buyer never pays for a live that will not happen: an order placed before
// the live was cancelled, expired or ended without a recording is refused
// when its payment is noticed (the payment side gives the money back on
// 409), and no new order of such a live is taken.
TEST_F(PayNotices, NoTicketIsSoldOrSettledForALiveThatWillNotHappen)
{
    struct Case {
        const char* what;
        // happen changes the room after the order is placed; message is expected both for the
        // notice and for a new order.
        std::function<void(qint64 room)> happen;
        QString message;
    };
    const Case cases[] = {
        {"the host cancelled it",
         [&](qint64 room) {
             ASSERT_EQ(api().post("/room/delete", {{"roomId", text(room)}}, host.token).code, 200);
         },
         QStringLiteral("播主已取消直播")},
        {"it expired", [&](qint64 room) { server.setRoomState(room, 3); }, QStringLiteral("该直播已经过期")},
        {"it ended without a recording", [&](qint64 room) { server.setRoomState(room, 10); }, QStringLiteral("直播已结束")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh room for each case, so one case's room state does not reach the next.
        const qint64 room = server.createRoom(host, {{"price", "6"}}).value("roomId").toInteger();
        const PlacedOrder order = placeRoomOrder(buyer, room);
        c.happen(room);
        const Answer notice = sendPayNotice({QString::number(order.id), tradeNumber(), order.amount});
        EXPECT_EQ(notice.code, 409) << notice.raw.toStdString();
        EXPECT_EQ(notice.msg, c.message);
        EXPECT_FALSE(roomSeenBy(buyer, room).value("paid").toBool());
        // A new user's order for the same room is refused with the same message.
        const Answer another = api().post(
            "/order/create", {{"orderType", "3"}, {"roomId", text(room)}, {"payChannel", "2"}}, server.signUp().token);
        EXPECT_EQ(another.code, 409) << another.raw.toStdString();
        EXPECT_EQ(another.msg, c.message);
    }
}

TEST_F(PayNotices, ALiveSomeonePaidForIsNotCancelled)
{
    const PlacedOrder order = placeRoomOrder(buyer, roomId);
    ASSERT_EQ(sendPayNotice({QString::number(order.id), tradeNumber(), order.amount}).code, 200);
    const Answer cancel = api().post("/room/delete", {{"roomId", text(roomId)}}, host.token);
    EXPECT_EQ(cancel.code, 409);
    EXPECT_EQ(cancel.msg, QStringLiteral("已有观众购买该直播，不能取消"));
    // The room's status is unchanged by the refused cancel.
    EXPECT_EQ(roomSeenBy(host, roomId).value("status").toInt(), 1);
    EXPECT_TRUE(roomSeenBy(buyer, roomId).value("paid").toBool());
}

namespace {

// The refunds owed as the payment side asks for them: order id to reason.
QMap<qint64, QString> refundsOwed(ApiClient& client)
{
    // The notify secret signs PaySign::refundsText("0"), asking for every refund owed after 0.
    const QByteArray signature = QMessageAuthenticationCode::hash(devserver::PaySign::refundsText("0"),
                                                                  DevServerProcess::kPayNotifySecret,
                                                                  QCryptographicHash::Sha256);
    const Answer answer = client.post("/pay/refunds", {{"after", "0"}, {"sign", QString::fromLatin1(signature.toHex())}});
    EXPECT_EQ(answer.code, 200) << answer.raw.toStdString();
    QMap<qint64, QString> owed;
    for (const QJsonValue& refund : answer.list("refunds"))
        owed.insert(refund.toObject().value("orderId").toInteger(), refund.toObject().value("reason").toString());
    return owed;
}

bool writeFlv(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=1:sample_rate=48000", "-c:a", "aac", "-f",
                                            "flv", "-y", path});
    // Writes one second of 440 Hz AAC audio as FLV. Returns false on an exit code other than 0 or
    // if ffmpeg does not finish within 30 seconds.
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

} // namespace

// The money of a live that will not be heard is owed back, and told to the
// payment side when it asks; a ticket is refused only for what will not
// be heard. Each live sold a ticket during its run and, once it ended,
// offers one more; a service of its own, with a record folder, whose
// clock moves on.
TEST(Refunds, AreOwedForWhatWillNotBeHeardAndOnlyForThat)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir records;
    // A server of its own, since this test moves the clock and needs a record folder.
    DevServerProcess server;
    ASSERT_TRUE(server.start(DevServerProcess::defaultArguments() << QStringLiteral("--record-dir") << records.path()));
    ApiClient client(server.baseUrl());
    const auto signIn = [&](const QString& mobile) {
        const Answer login = client.login(mobile, DevServerProcess::kSmsCode);
        // The session is the id from the login answer and the x-auth-token header.
        return Session{login.object().value("id").toInteger(), login.header("x-auth-token"), login.object()};
    };
    const Session host = signIn("13800000001"); // a host of the demo data
    int buyers = 0;
    const auto pay = [&](qint64 roomId) {
        // Each buyer signs in with the next number: 13500000001, then 13500000002, and so on.
        const Session buyer = signIn(QString::number(13500000000LL + ++buyers));
        const PlacedOrder order = placeRoomOrder(buyer, roomId, client);
        const QString trade = tradeNumber();
        const Answer notice = sendPayNotice({QString::number(order.id), trade, order.amount}, {}, client);
        // The signed fields are returned so the same order can later be noticed as refunded.
        return std::make_tuple(buyer, PayNotice{QString::number(order.id), trade, order.amount}, notice);
    };
    const auto hostPosts = [&](const char* path, qint64 roomId) {
        return client.post(QString::fromLatin1(path), {{"roomId", QString::number(roomId)}}, host.token).code;
    };
    // The RTMP server lets the host's relay publish.
    const auto relay = [&](qint64 roomId) {
        const QString pushFlow = roomSeenBy(host, roomId, client).value("pushFlow").toString();
        // The body names the room and carries the query of the room's pushFlow URL. The RTMP
        // secret goes in the request URL.
        const QByteArray body = "call=publish&name=" + QByteArray::number(roomId) + "&"
            + QUrl(pushFlow).query(QUrl::FullyEncoded).toLatin1();
        return client.send("POST", QStringLiteral("/rtmp/publish?key=") + DevServerProcess::kRtmpSecret, body,
                           "application/x-www-form-urlencoded").http;
    };
    const qint64 hourMs = 3600 * 1000;

    struct Case {
        const char* what;
        qint64 startInMs;                    // -1: at once
        std::function<void(qint64 room)> run; // after the first ticket
        bool sellsAfter;                     // the ticket offered then
        QString refundReason;                // empty: nothing owed
    };
    const Case cases[] = {
        {"relayed, ended, its recording on its way", -1,
         [&](qint64 room) {
             ASSERT_EQ(relay(room), 200);
             ASSERT_EQ(hostPosts("/room/end", room), 200);
         },
         true, {}},
        {"started and ended at once, without a relay", -1,
         [&](qint64 room) { ASSERT_EQ(hostPosts("/room/end", room), 200); }, false, QStringLiteral("直播已结束")},
        {"never started, expired", hourMs,
         [&](qint64) {
             // Moves the server's clock 3 hours and 60 seconds on, past the start set one hour
             // ahead, without the live having started.
             ASSERT_EQ(client.post("/dev/clock/advance", {{"ms", QString::number(3 * hourMs + 60000)}}).code, 200);
         },
         false, QStringLiteral("该直播已经过期")},
    };
    QMap<qint64, QString> expected;
    QList<PayNotice> owed;
    PayNotice notOwed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -1 asks for a live that starts at once; otherwise the start is wall time plus the
        // offset.
        const qint64 start = c.startInMs < 0 ? -1 : QDateTime::currentMSecsSinceEpoch() + c.startInMs;
        const qint64 room = client.post("/room/create", {{"uid", QString::number(host.uid)}, {"title", "退款"},
                                                          {"introduce", "简介"}, {"price", "6"},
                                                          {"liveStartTime", QString::number(start)}},
                                        host.token)
                                .object()
                                .value("roomId")
                                .toInteger();
        if (c.startInMs < 0) {
            ASSERT_EQ(hostPosts("/room/start", room), 200);
        }
        // The early buyer pays while the live is on, or before it is due.
        const auto [early, earlyPaid, earlyNotice] = pay(room);
        ASSERT_EQ(earlyNotice.code, 200);
        c.run(room);
        const Session late = signIn(QString::number(13500000000LL + ++buyers));
        const Answer offered = client.post(
            "/order/create", {{"orderType", "3"}, {"roomId", QString::number(room)}, {"payChannel", "2"}}, late.token);
        // A late ticket must be sold exactly when the case says it is.
        EXPECT_EQ(offered.code == 200, c.sellsAfter) << offered.raw.toStdString();
        // Only the relayed case sells it. The late buyer pays, a recording named after the room is
        // written and reported, and the test waits up to 60 seconds for its URL.
        if (offered.code == 200) {
            const QString amount = QUrlQuery(offered.object().value("payParams").toString()).queryItemValue("amount");
            EXPECT_EQ(sendPayNotice({QString::number(offered.object().value("orderId").toInteger()), tradeNumber(), amount},
                                    {}, client)
                          .code,
                      200)
                << "paid in the seconds before the recording";
            // The recording comes: both buyers hear the replay.
            const QString flv = records.filePath(QStringLiteral("%1-1.flv").arg(room));
            ASSERT_TRUE(writeFlv(flv));
            ASSERT_EQ(client.post(QStringLiteral("/rtmp/record_done?key=") + DevServerProcess::kRtmpSecret,
                                  {{"name", QString::number(room)}, {"path", flv}})
                          .http,
                      200);
            EXPECT_TRUE(bltest::waitUntil(
                [&] { return !roomSeenBy(late, room, client).value("videoUrl").toString().isEmpty(); },
                std::chrono::seconds(60)));
            EXPECT_FALSE(roomSeenBy(early, room, client).value("videoUrl").toString().isEmpty());
        }
        if (!c.refundReason.isEmpty()) {
            // An owed order is expected in the refund list with the case's reason, and its buyer
            // no longer counts as paid.
            expected.insert(earlyPaid.orderId.toLongLong(), c.refundReason);
            owed.append(earlyPaid);
            EXPECT_FALSE(roomSeenBy(early, room, client).value("paid").toBool()) << "owed back";
        } else {
            notOwed = earlyPaid;
            EXPECT_TRUE(roomSeenBy(early, room, client).value("paid").toBool());
        }
        // After each case the list owed equals exactly the refunds gathered so far.
        EXPECT_EQ(refundsOwed(client), expected);
    }

    EXPECT_EQ(refundsOwed(client), expected) << "nothing more owed, hours later";

    // The payment side gives the money back and says so, as it says a
    // payment: a repeat changes nothing, a paid order owes nothing.
    for (PayNotice refunded : owed) {
        refunded.status = QStringLiteral("refunded");
        EXPECT_EQ(sendPayNotice(refunded, {}, client).code, 200);
        EXPECT_EQ(sendPayNotice(refunded, {}, client).code, 200) << "a repeat";
        // Once its refund is noticed, the order leaves the list owed.
        expected.remove(refunded.orderId.toLongLong());
        EXPECT_EQ(refundsOwed(client), expected);
    }
    // notOwed is the relayed case's paid order, for which a refund notice is refused.
    notOwed.status = QStringLiteral("refunded");
    const Answer refused = sendPayNotice(notOwed, {}, client);
    EXPECT_EQ(refused.code, 409);
    EXPECT_EQ(refused.msg, QStringLiteral("该订单无需退款"));
    // The server must stop with exit code 0.
    EXPECT_EQ(server.stop(), 0);
}
