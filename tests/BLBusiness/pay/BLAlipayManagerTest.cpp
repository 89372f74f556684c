// Room orders through the outside payment client, the result dictionary it
// answers, and the return URL, with the in-process client.
#include "BLBusiness/Pay/BLAlipayManager.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/core/BusinessTestSupport.h"
#include "sdk/pay/FakeOutsidePayClient.h"

#include "PayTestSupport.h"

#include <QJsonArray>

using namespace bltest;
using namespace paytest;

namespace {

// Counts pay results and keeps the last. The block captures this, so the PayAnswers must outlive
// it.
struct PayAnswers {
    int count = 0;
    BLPayResult last;
    BLPayManager::PayCallback block()
    {
        return [this](const BLPayResult& result) {
            ++count;
            last = result;
        };
    }
};

// The shared manager is a singleton, so each test gives it a new client and no block, and takes
// both away again afterwards.
class BLAlipayManagerTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        signIn(7, QStringLiteral("token-7"));
        client = std::make_shared<sdk::pay::FakeOutsidePayClient>();
        BLAlipayManager::sharedManager().setClient(client);
        // Clearing the block keeps a block from an earlier test from receiving this test's
        // results.
        BLAlipayManager::sharedManager().setBlock(nullptr);
    }
    void TearDown() override
    {
        // Waits until no request runs, so no order reply comes in after the client and block are
        // removed.
        waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        BLAlipayManager::sharedManager().setClient(nullptr);
        BLAlipayManager::sharedManager().setBlock(nullptr);
        ApiTest::TearDown();
    }
    void answerRoomOrder(int code, const QString& message, const QByteArray& body)
    {
        // Every request gets the same envelope. The values are copied, so the handler outlives
        // this call.
        server.setHandler([=](const RecordedRequest&) { return CannedReply::envelope(code, message, body); });
    }
    // Orders room 12 and returns the one result it gets.
    BLPayResult buyRoom()
    {
        PayAnswers answers;
        manager.buyRoom(12, answers.block());
        // The events processed after the first answer would bring a second one, which the count
        // check below catches.
        EXPECT_TRUE(waitUntil([&] { return answers.count == 1; }));
        processEvents();
        EXPECT_EQ(answers.count, 1);
        return answers.last;
    }

    std::shared_ptr<sdk::pay::FakeOutsidePayClient> client;
    RecordingHud hud;
    BLPayManager manager;
};

// A paid order passes the payParams text to the client unchanged and gives a result with code
// zero.
TEST_F(BLAlipayManagerTest, APaidRoomOrderHandsTheOrderTextOnAndAnswersCodeZero)
{
    answerRoomOrder(200, QStringLiteral("下单成功"), R"({"orderId": 5, "payParams": "orderId=5&sign=ab"})");
    const BLPayResult result = buyRoom();
    EXPECT_TRUE(result.isSucceeded());
    // The client gets the text exactly once, with the scheme it is to return to.
    EXPECT_EQ(client->paidOrders(), QStringList{"orderId=5&sign=ab"});
    EXPECT_EQ(client->schemes(), QStringList{"bemolive"});
    EXPECT_TRUE(hud.toasts.isEmpty());
    const RecordedRequest& order = server.requests().last();
    EXPECT_EQ(order.field("orderType"), QStringLiteral("3"));
    EXPECT_EQ(order.field("roomId"), QStringLiteral("12"));
    EXPECT_EQ(order.field("payChannel"), QStringLiteral("2"));
}

TEST_F(BLAlipayManagerTest, ARefusedOrderOrOneWithoutAnOrderTextAnswersCodeOneAndPaysNothing)
{
    // A refusal passes the server's message on.
    answerRoomOrder(409, QStringLiteral("您已购买该直播"), "{}");
    BLPayResult result = buyRoom();
    EXPECT_EQ(result.code(), BLPayResult::kCodeFailed);
    EXPECT_EQ(result.message(), QStringLiteral("您已购买该直播"));

    // A 200 whose body has no non-empty payParams text, or is not an object, gets the fixed
    // failure text instead of the server's message.
    for (const QByteArray& body : {QByteArray(R"({"orderId": 5})"), QByteArray(R"({"payParams": 7})"),
                                  QByteArray(R"({"payParams": ""})"), QByteArray("[]")}) {
        answerRoomOrder(200, QStringLiteral("下单成功"), body);
        result = buyRoom();
        EXPECT_EQ(result.code(), BLPayResult::kCodeFailed) << body.constData();
        EXPECT_EQ(result.message(), QStringLiteral("支付宝支付失败")) << body.constData();
    }
    // None of the four bodies reaches the client.
    EXPECT_TRUE(client->paidOrders().isEmpty());
}

TEST_F(BLAlipayManagerTest, AFailedPaymentToastsItsMemoNeverTheOrdersSuccessText)
{
    answerRoomOrder(200, QStringLiteral("下单成功"), R"({"payParams": "orderId=5&sign=ab"})");
    // The client answers its next payment with this dictionary, and the memo is what gets toasted.
    client->setNextResult(QJsonObject{{"resultStatus", "6001"}, {"memo", "用户中途取消"}});
    BLPayResult result = buyRoom();
    EXPECT_EQ(result.code(), BLPayResult::kCodeFailed);
    EXPECT_EQ(hud.toasts, QStringList{"用户中途取消"});

    // With no memo, the fixed failure text is toasted, and the order's success text never is.
    client->setNextResult(QJsonObject{{"resultStatus", "4000"}});
    result = buyRoom();
    EXPECT_EQ(hud.toasts.last(), QStringLiteral("支付宝支付失败"));
    EXPECT_FALSE(hud.toasts.contains(QStringLiteral("下单成功")));
}

TEST_F(BLAlipayManagerTest, TheResultDictionaryBecomesAPayResult)
{
    struct Case {
        QJsonValue dictionary;
        qint64 code;
        QString message;
    };
    // From the cases: code 0 comes only from resultStatus exactly the text "9000". A number, an
    // empty text, a missing key or "9000x" give 1. An object with any key passes its memo, or an
    // empty message. An empty object, a text, an array or undefined get the fixed failure text.
    const Case cases[] = {
        {QJsonObject{{"resultStatus", "9000"}, {"memo", "支付成功"}}, 0, "支付成功"},
        {QJsonObject{{"resultStatus", "9000"}}, 0, ""},
        {QJsonObject{{"resultStatus", "6001"}, {"memo", "用户中途取消"}}, 1, "用户中途取消"},
        {QJsonObject{{"resultStatus", 9000}, {"memo", "m"}}, 1, "m"},
        {QJsonObject{{"resultStatus", ""}, {"memo", "m"}}, 1, "m"},
        {QJsonObject{{"memo", "m"}}, 1, "m"},
        {QJsonObject{{"resultStatus", "9000x"}}, 1, ""},
        {QJsonObject{}, 1, "支付宝支付失败"},
        {QJsonValue(QStringLiteral("9000")), 1, "支付宝支付失败"},
        {QJsonArray{1}, 1, "支付宝支付失败"},
        {QJsonValue(), 1, "支付宝支付失败"},
    };
    PayAnswers answers;
    BLAlipayManager::sharedManager().setBlock(answers.block());
    for (const Case& c : cases) {
        // Each dictionary goes straight to the shared manager's result handling, with no order or
        // client involved.
        BLAlipayManager::sharedManager().dealWithDictionary(c.dictionary);
        EXPECT_EQ(answers.last.code(), c.code) << c.message.toStdString();
        EXPECT_EQ(answers.last.message(), c.message);
    }
    // Every dictionary calls the block exactly once.
    EXPECT_EQ(answers.count, int(std::size(cases)));
}

TEST_F(BLAlipayManagerTest, TheReturnUrlIsClaimedAndOnlyReportsToTheLastPayment)
{
    PayAnswers answers;
    BLAlipayManager::sharedManager().setBlock(answers.block());
    // The resultStatus and the percent-encoded memo come from the query, and the memo arrives
    // decoded as the message.
    EXPECT_TRUE(manager.handleOpenURL(
        QUrl(QStringLiteral("bemolive://safepay?resultStatus=9000&memo=%E6%88%90%E5%8A%9F"))));
    ASSERT_TRUE(waitUntil([&] { return answers.count == 1; }));
    EXPECT_TRUE(answers.last.isSucceeded());
    EXPECT_EQ(answers.last.message(), QStringLiteral("成功"));

    // A bare safepay URL and one with a bad escape and a 70000-character memo are still claimed.
    // Each answers once, and the last gives code 1.
    EXPECT_TRUE(manager.handleOpenURL(QUrl(QStringLiteral("bemolive://safepay"))));
    EXPECT_TRUE(manager.handleOpenURL(
        QUrl(QStringLiteral("bemolive://safepay?resultStatus=%ZZ&memo=") + QString(70000, QLatin1Char('x')))));
    ASSERT_TRUE(waitUntil([&] { return answers.count == 3; }));
    EXPECT_EQ(answers.last.code(), 1);

    // Another host, or an empty URL, is refused.
    EXPECT_FALSE(manager.handleOpenURL(QUrl(QStringLiteral("bemolive://weibo?x=1"))));
    EXPECT_FALSE(manager.handleOpenURL(QUrl()));
    EXPECT_TRUE(client->paidOrders().isEmpty()) << "a return URL grants nothing";
    // Reading return URLs sends no request to the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
