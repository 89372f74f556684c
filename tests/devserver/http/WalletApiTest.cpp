// Goods, balances, gold charges by store receipt, gifts and room orders.
#include "devserver/StoreReceipt.h"
#include "devserver/support/SharedServer.h"

#include <QCoreApplication>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace devservertest;
using devserver::StoreReceipt;

namespace {

// Builds a receipt file of the given transactions with StoreReceipt, using the dev server's store
// secret unless another is passed, and returns it as base64 text.
QString receipt(const QList<StoreReceipt::Transaction>& transactions, const QByteArray& secret = devservertest::DevServerProcess::kStoreSecret)
{
    return QString::fromLatin1(StoreReceipt(secret).makeFile(transactions).toBase64());
}

// A gold charge is an orderType 1 order paid through channel 3 with a store receipt.
Answer charge(const Session& user, qint64 goodsId, const QString& receiptText)
{
    return api().post("/order/create", {{"orderType", "1"}, {"goodsId", QString::number(goodsId)}, {"payChannel", "3"},
                                        {"receipt", receiptText}}, user.token);
}

qint64 gold(const Session& user)
{
    return api().get("/account/balance", {}, user.token).object().value("gold").toInteger();
}

qint64 diamond(const Session& user)
{
    return api().get("/account/balance", {}, user.token).object().value("diamond").toInteger();
}

// The process id keeps transaction ids distinct between test runs, and the counter keeps them
// distinct within a run, so a run never collides with transactions the shared server has already
// credited.
QString nextTransaction()
{
    static int counter = 0;
    return QStringLiteral("tx-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// A gift is an orderType 2 order naming the room and the receiver.
Answer gift(const Session& from, qint64 goodsId, qint64 roomId, qint64 receiver)
{
    return api().post("/order/create", {{"orderType", "2"}, {"goodsId", QString::number(goodsId)},
                                        {"roomId", QString::number(roomId)}, {"receiveId", QString::number(receiver)}}, from.token);
}

} // namespace

TEST(Wallet, GoodsAreListedByTypeForAnyone)
{
    // The goods list needs no token.
    const Answer gifts = api().get("/goods/list", {{"typeId", "1"}});
    ASSERT_EQ(gifts.code, 200);
    ASSERT_EQ(gifts.list("list").size(), 6);
    for (const QJsonValue& item : gifts.list("list")) {
        EXPECT_EQ(item.toObject().value("typeId").toInt(), 1);
        EXPECT_TRUE(item.toObject().value("pic").toString().startsWith(api().base().toString() + "/files/"));
        EXPECT_GT(item.toObject().value("price").toInteger(), 0);
    }
    const QJsonArray packages = api().get("/goods/list", {{"typeId", "2"}}).list("list");
    ASSERT_EQ(packages.size(), 3);
    // The second package's description is checked to the exact text the server answers with.
    EXPECT_EQ(packages[1].toObject().value("addGoldsDesc").toString(), QString::fromUtf8("赠送30金币"));
    // Only type ids 1 and 2 exist: type 3 and a missing type both answer 400.
    EXPECT_EQ(api().get("/goods/list", {{"typeId", "3"}}).code, 400);
    EXPECT_EQ(api().get("/goods/list").code, 400);
}

TEST(Wallet, AChargeCreditsEachStoreTransactionOnce)
{
    SharedServer& server = SharedServer::get();
    const Session buyer = server.signUp();
    const Session replayer = server.signUp();
    const StoreReceipt::Transaction first{nextTransaction(), "101", 1};
    const Answer paid = charge(buyer, 101, receipt({first}));
    ASSERT_EQ(paid.code, 200) << paid.raw.toStdString();
    // payStatus 0 is success; product 101 credits 60 gold.
    EXPECT_EQ(paid.object().value("payStatus").toInt(), 0);
    EXPECT_EQ(paid.object().value("golds").toInteger(), 60);
    EXPECT_EQ(gold(buyer), 60);

    const Answer again = charge(buyer, 101, receipt({first}));
    EXPECT_EQ(again.object().value("payStatus").toInt(), 0) << "settled before: the client may drop it";
    EXPECT_EQ(again.object().value("golds").toInteger(), 0);
    // A receipt replayed from another account credits nothing either: a transaction is tied to its
    // first use, not to the caller.
    EXPECT_EQ(charge(replayer, 101, receipt({first})).object().value("golds").toInteger(), 0);
    EXPECT_EQ(gold(buyer), 60);
    EXPECT_EQ(gold(replayer), 0);

    // A later receipt lists every purchase; only the new one counts.
    const StoreReceipt::Transaction second{nextTransaction(), "102", 2};
    const StoreReceipt::Transaction third{nextTransaction(), "101", 3};
    // Charging goods 102 credits only the unused transaction for product 102: 330 gold, so the
    // balance goes 60 + 330 = 390, while the unused 101 transaction waits.
    EXPECT_EQ(charge(buyer, 102, receipt({first, second, third})).object().value("golds").toInteger(), 330);
    EXPECT_EQ(gold(buyer), 390);
    // The same receipt charged for goods 101 now credits the third transaction: 390 + 60 = 450.
    EXPECT_EQ(charge(buyer, 101, receipt({first, second, third})).object().value("golds").toInteger(), 60);
    EXPECT_EQ(gold(buyer), 450);
}

TEST(Wallet, TheLongReceiptOfAnAccountWithManyPurchasesIsCredited)
{
    const Session buyer = SharedServer::get().signUp();
    QList<StoreReceipt::Transaction> purchases;
    // 6000 purchases of product 102 followed by one of 101 make a receipt over 512 KiB of base64
    // text.
    for (int i = 0; i < 6000; ++i)
        purchases.append({nextTransaction(), "102", i});
    purchases.append({nextTransaction(), "101", 6000});
    const QString text = receipt(purchases);
    ASSERT_GT(text.size(), 512 * 1024);
    const Answer paid = charge(buyer, 101, text);
    ASSERT_EQ(paid.code, 200) << paid.raw.left(200).toStdString();
    // Only the single 101 transaction matches the goods charged, so exactly 60 gold is credited.
    EXPECT_EQ(paid.object().value("golds").toInteger(), 60);
}

TEST(Wallet, ForgedOrUnrelatedReceiptsAreRefusedForGood)
{
    SharedServer& server = SharedServer::get();
    const Session buyer = server.signUp();
    const StoreReceipt::Transaction t{nextTransaction(), "101", 1};
    // The cases are a receipt made with the wrong secret, text that is not base64, base64 of a
    // malformed file, and a valid receipt that holds no purchase of product 101.
    for (const QString& text : {receipt({t}, "guessed-secret"), QString("!!!"), QString::fromLatin1(QByteArray("x.y").toBase64()),
                                receipt({StoreReceipt::Transaction{nextTransaction(), "102", 1}})}) {
        const Answer answer = charge(buyer, 101, text);
        // A refused receipt still answers HTTP 200 but carries payStatus -1 and a message.
        EXPECT_EQ(answer.code, 200);
        EXPECT_EQ(answer.object().value("payStatus").toInt(), -1);
        EXPECT_FALSE(answer.msg.isEmpty());
    }
    // Unknown goods, or goods that are a gift rather than a package, give 404; a wrong pay channel
    // or a missing receipt gives 400.
    EXPECT_EQ(charge(buyer, 999, receipt({t})).code, 404);
    EXPECT_EQ(charge(buyer, 1, receipt({StoreReceipt::Transaction{t.transactionId, "1", 1}})).code, 404) << "a gift is no package";
    EXPECT_EQ(api().post("/order/create", {{"orderType", "1"}, {"goodsId", "101"}, {"payChannel", "2"}, {"receipt", receipt({t})}}, buyer.token).code, 400);
    EXPECT_EQ(api().post("/order/create", {{"orderType", "1"}, {"goodsId", "101"}, {"payChannel", "3"}}, buyer.token).code, 400);
    EXPECT_EQ(gold(buyer), 0);
    // The refused transaction was not used up.
    EXPECT_EQ(charge(buyer, 101, receipt({t})).object().value("golds").toInteger(), 60);
}

TEST(Wallet, AGiftMovesGoldToTheHostsDiamonds)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    // The listener starts with 60 gold from one 101 package.
    charge(listener, 101, receipt({{nextTransaction(), "101", 1}}));
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const qint64 hostDiamonds = diamond(host);

    const Answer sent = gift(listener, 3, roomId, host.uid);
    ASSERT_EQ(sent.code, 200) << sent.raw.toStdString();
    // Gift goods 3 costs 10 gold: the answer reports the 50 left, and the host gains 10 diamonds.
    EXPECT_EQ(sent.object().value("gold").toInteger(), 50);
    EXPECT_EQ(gold(listener), 50);
    EXPECT_EQ(diamond(host), hostDiamonds + 10);
    EXPECT_EQ(api().get("/room/queryById", {{"roomId", QString::number(roomId)}}, listener.token).object().value("diamonds").toInteger(), 10);
    // The room records the gift's 10 diamonds, and ending the room reports the same 10 as golds.
    EXPECT_EQ(api().post("/room/end", {{"roomId", QString::number(roomId)}}, host.token).object().value("golds").toInteger(), 10);
}

TEST(Wallet, GiftsAreRefusedWithoutChangingAnyBalance)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const Session bystander = server.signUp();
    charge(listener, 101, receipt({{nextTransaction(), "101", 1}}));
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();

    // Each refusal is checked before any balance is read, and the balances read after all of them
    // are unchanged.
    EXPECT_EQ(gift(listener, 6, roomId, host.uid).code, 409) << "500 gold is more than 60";
    EXPECT_EQ(gift(listener, 1, roomId, bystander.uid).code, 403) << "only to the room's host";
    EXPECT_EQ(gift(host, 1, roomId, host.uid).code, 403) << "not to oneself";
    EXPECT_EQ(gift(listener, 1, 999999, host.uid).code, 404);
    EXPECT_EQ(gift(listener, 101, roomId, host.uid).code, 404) << "a package is no gift";
    // A gift without receiveId is refused with 400.
    EXPECT_EQ(api().post("/order/create", {{"orderType", "2"}, {"goodsId", "1"}, {"roomId", QString::number(roomId)}}, listener.token).code, 400);
    EXPECT_EQ(gold(listener), 60);
    // The host and the bystander are both fresh accounts, so any nonzero diamond balance would
    // come from a refused gift.
    EXPECT_EQ(diamond(host), 0);
    EXPECT_EQ(diamond(bystander), 0);
}

TEST(Wallet, RoomOrdersAreForOthersPricedLives)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session buyer = server.signUp();
    // The price is sent as a decimal string.
    const qint64 priced = server.createRoom(host, {{"price", "9.900000"}}).value("roomId").toInteger();
    const qint64 free = server.createRoom(host).value("roomId").toInteger();
    // A room order is orderType 3 and defaults to pay channel 2.
    auto order = [&](const Session& who, qint64 roomId, const char* channel = "2") {
        return api().post("/order/create", {{"orderType", "3"}, {"roomId", QString::number(roomId)}, {"payChannel", channel}}, who.token);
    };
    const Answer ordered = order(buyer, priced);
    ASSERT_EQ(ordered.code, 200) << ordered.raw.toStdString();
    // payParams is a URL query string naming the room, the amount and the order id.
    const QUrlQuery params(ordered.object().value("payParams").toString());
    EXPECT_EQ(params.queryItemValue("roomId"), QString::number(priced));
    // A price of 9.900000 becomes an amount of 990, a price times 100.
    EXPECT_EQ(params.queryItemValue("amount"), "990");
    EXPECT_EQ(params.queryItemValue("orderId").toLongLong(), ordered.object().value("orderId").toInteger());
    // A free room and the host's own room both give 409; pay channel 3 for a room order and an
    // unknown orderType 4 both give 400.
    EXPECT_EQ(order(buyer, free).code, 409);
    EXPECT_EQ(order(host, priced).code, 409);
    EXPECT_EQ(order(buyer, priced, "3").code, 400);
    EXPECT_EQ(api().post("/order/create", {{"orderType", "4"}}, buyer.token).code, 400);
}
