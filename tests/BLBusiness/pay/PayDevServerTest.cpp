// Payments against the real stand-in service: a gold purchase credited once
// by the store receipt, a room order paid through the outside payment
// stand-in and its notice, the notice's checks, and fault answers with a
// body that keep a purchase pending.
#include "BLBusiness/Pay/BLAlipayManager.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Pay/BLPendingPurchases.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "devserver/support/SharedServer.h"
#include "platform/ManualTime.h"
#include "platform/SerialQueue.h"
#include "platform/UrlEntry.h"
#include "sdk/pay/DevOutsidePayClient.h"
#include "support/TestSupport.h"

#include "PayTestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace devservertest;
using namespace paytest;
using namespace std::chrono_literals;

namespace {

class PayDevServerTest : public ::testing::Test {
protected:
    // The suite shares one server process, fetched by SharedServer::get in SetUp, so it is shut
    // down only once, after the suite's last test.
    static void TearDownTestSuite() { SharedServer::shutdown(); }

    // Every test starts from an empty store, the server's secrets, its catalogue, its API root and
    // a fresh outside client, with no pending purchase left in storage.
    void SetUp() override
    {
        server = &SharedServer::get();
        // Finishing the store's leftover transactions keeps an earlier test's payments out of this
        // test's queue.
        clearStore();
        // Both secrets must match the server process's, or the store receipts and payment notices
        // exchanged with it would not check out.
        qputenv("BL_DEV_STORE_SECRET", DevServerProcess::kStoreSecret);
        qputenv(sdk::pay::DevOutsidePayClient::kNotifySecretSetting, DevServerProcess::kPayNotifySecret);
        // The catalogue is the server's own file, so the store's product ids match the goods the
        // server lists.
        platform::StoreCatalogue::setPath(QDir(server->process().dataDir()).filePath("store-catalogue.json"));
        BLHttpSettings::setApiRoot(server->process().baseUrl().toString() + QStringLiteral("/api/"));
        // The payment manager's outside client talks to the same base URL; TearDown sets it back
        // to null.
        BLAlipayManager::sharedManager().setClient(
            std::make_shared<sdk::pay::DevOutsidePayClient>(server->process().baseUrl()));
        // A pending record from an earlier test would otherwise be retried against this test's
        // server.
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(BLPendingPurchases::kStorageKey));
    }
    void TearDown() override
    {
        // Waiting for running requests before clearing the session and API root keeps a late reply
        // from landing in the next test.
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
        clearStore();
        // Drops any outcome queued by scriptNext that the test did not use.
        sdk::pay::DevOutsidePayClient::resetScript();
        BLAlipayManager::sharedManager().setClient(nullptr);
        platform::StoreCatalogue::setPath(std::nullopt);
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
        qunsetenv("BL_DEV_STORE_SECRET");
        qunsetenv(sdk::pay::DevOutsidePayClient::kNotifySecretSetting);
    }

    // The client code reads the session from BLUserInfo, so saving the token and the uid there
    // makes it act as this buyer.
    static void useSession(const Session& session)
    {
        BLUserInfo::saveAccessToken(QString::fromLatin1(session.token));
        BLUser user;
        user.setUid(session.uid);
        BLUserInfo::saveUser(user);
    }
    // Reads the balance straight from the server with the buyer's token, so the check does not
    // depend on the client's view of the account.
    qint64 gold(const Session& session) const
    {
        return server->api().get("/account/balance", {}, session.token).object().value("gold").toInteger();
    }
    QJsonObject firstGoldPackage() const
    {
        // Goods of typeId 2 are taken as the gold packages; the tests rely on the server listing
        // at least one.
        return server->api().get("/goods/list", {{"typeId", "2"}}).list("list").first().toObject();
    }
    static qint64 packageGolds(const QJsonObject& goods)
    {
        // A package's credit is its golds plus its added golds; 60 and 6 give 66.
        return goods.value("golds").toInteger() + goods.value("addGolds").toInteger();
    }

    SharedServer* server = nullptr;
    // Its toasts are printed when a wait fails and must stay empty after a clean purchase.
    RecordingHud hud;
};

TEST_F(PayDevServerTest, AnApprovedPurchaseIsCreditedOnceAndItsRecordGoes)
{
    const Session buyer = server->signUp();
    useSession(buyer);
    const QJsonObject goods = firstGoldPackage();
    const qint64 before = gold(buyer);
    BLPayManager manager;
    bool closed = false;
    // The callback only records success; the wait below also needs the pending record to be gone
    // before the balance is read.
    manager.buyGold(goods.value("id").toInteger(), [&](bool succeeded, const std::optional<QString>&) { closed = succeeded; });
    // Twenty seconds covers the real HTTP round trips to the server.
    ASSERT_TRUE(bltest::waitUntil([&] { return closed && BLPendingPurchases::records().isEmpty(); }, 20s))
        << hud.toasts.join(',').toStdString();
    // Exactly one package's worth proves the receipt was credited once, not per retry.
    EXPECT_EQ(gold(buyer), before + packageGolds(goods));
    EXPECT_TRUE(hud.toasts.isEmpty());
}

// Each case stores a pending record, arms a fault on /order/create that answers code 200 and "ok"
// with the given body, then lets a retry tick run; only a body with an orderId settles the record.
TEST_F(PayDevServerTest, FaultAnswersWithABodyKeepOrSettleThePendingPurchase)
{
    const Session buyer = server->signUp();
    useSession(buyer);
    const QJsonObject goods = firstGoldPackage();
    struct Case {
        const char* body; // null: no body
        bool settles;
    };
    // The clock moves only when the test advances it, so each retry tick runs at the test's
    // advance and not on its own.
    platform::ManualTime time;
    BLPayManager manager;
    for (const Case& c : {Case{R"({"payStatus": 1})", false}, Case{R"({"payStatus": 2})", false},
                          Case{"{}", false}, Case{nullptr, false}, Case{R"({"orderId": 9})", true}}) {
        // A pending record for the buyer, carrying its token, its uid and the package's id, stored
        // again before each case.
        BLPendingPurchases::store({QStringLiteral("cmVjZWlwdA=="), QString::fromLatin1(buyer.token),
                                   QString::number(buyer.uid), QStringLiteral("t-fault"),
                                   QString::number(goods.value("id").toInteger())});
        Fields fault{{"path", "/order/create"}, {"code", "200"}, {"msg", "ok"}};
        if (c.body)
            fault.append({"body", QString::fromLatin1(c.body)});
        // The dev server answers the next call to the faulted path with these fields instead of
        // its own result.
        ASSERT_EQ(server->api().post("/dev/fault", fault).code, 200);
        // Thirty seconds is taken as enough for the manager's retry tick to come due.
        time.advance(30s);
        // An empty job on the queue returns only after the jobs queued before it, so the tick has
        // filed its order before the request wait below.
        manager.iapQueue().sync([] {}); // the tick's order is filed
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
        // For example, the orderId body settles, so the record list must be empty; the payStatus
        // bodies, the empty object and no body must leave the record in place.
        EXPECT_EQ(BLPendingPurchases::records().isEmpty(), c.settles) << (c.body ? c.body : "no body");
    }
}

// Pays one room order per outcome scripted into the outside client, then checks that the room
// reads as paid for the buyer and as unpaid for another user.
TEST_F(PayDevServerTest, ARoomOrderPaidThroughTheOutsideServiceIsPaidForItsBuyerOnly)
{
    const Session host = server->makeHost();
    const qint64 roomId = server->createRoom(host, {{"price", "6"}}).value("roomId").toInteger();
    const Session buyer = server->signUp();
    const Session other = server->signUp();
    useSession(buyer);
    for (const char* outcome : {"paid", "paidByReturn"}) {
        // The second pass takes a new room at price 8, since the first room is already paid by
        // this buyer and could not show the second payment.
        const qint64 room = std::string(outcome) == "paid"
            ? roomId
            : server->createRoom(host, {{"price", "8"}}).value("roomId").toInteger();
        // Queues the outcome the outside client gives for the next payment; a false return ends
        // the test.
        ASSERT_TRUE(sdk::pay::DevOutsidePayClient::scriptNext(QString::fromLatin1(outcome)));
        std::optional<BLPayResult> result;
        BLPayManager manager;
        manager.buyRoom(room, [&](const BLPayResult& r) { result = r; });
        // For the return outcome, the payment only completes once the return URL is handed to
        // handleOpenURL.
        if (std::string(outcome) == "paidByReturn") {
            // The return URL reaches the payment manager through the URL
            // entry, as the application delegate hands it on.
            platform::UrlEntry::shared().setHandler([&manager](const QUrl& url) { return manager.handleOpenURL(url); });
        }
        ASSERT_TRUE(bltest::waitUntil([&] { return result.has_value(); }, 20s)) << outcome;
        EXPECT_TRUE(result->isSucceeded()) << outcome << " " << result->message().toStdString();
        // The paid flag is read per viewer, so the same room is queried with each session's token.
        const auto query = [&](const Session& who) {
            return server->api().get("/room/queryById", {{"roomId", text(room)}}, who.token).object();
        };
        EXPECT_TRUE(query(buyer).value("paid").toBool()) << outcome;
        EXPECT_FALSE(query(other).value("paid").toBool()) << outcome;
    }
    // Removes the handler installed in the return pass.
    platform::UrlEntry::shared().setHandler(nullptr);
}

// A notice moves the order to paid only when it carries the server's secret, the order's full
// amount and a known order; repeating the same trade number is accepted without change, and a
// second trade number is refused.
TEST_F(PayDevServerTest, AForgedAlteredUnknownOrRepeatedNoticeChangesNothing)
{
    const Session host = server->makeHost();
    const qint64 roomId = server->createRoom(host, {{"price", "6"}}).value("roomId").toInteger();
    const Session buyer = server->signUp();
    // Creates the room order directly on the server with payChannel 2, without the client's
    // payment manager.
    const Answer order = server->api().post("/order/create", {{"orderType", "3"}, {"roomId", text(roomId)},
                                                              {"payChannel", "2"}}, buyer.token);
    ASSERT_EQ(order.code, 200) << order.raw.toStdString();
    // The signed order text; its fields are what the notices below reuse or alter.
    const QString payParams = order.object().value("payParams").toString();
    ASSERT_TRUE(payParams.contains(QStringLiteral("&sign=")));
    // The notice as the outside payment stand-in sends it.
    const auto notice = [&](const QString& orderText, const QString& tradeNo,
                            const QByteArray& secret = DevServerProcess::kPayNotifySecret) {
        return server->api()
            .send("POST", "/pay/notify", sdk::pay::DevOutsidePayClient::noticeBody(orderText, tradeNo, secret),
                  "application/x-www-form-urlencoded")
            .code;
    };
    const auto paid = [&] {
        return server->api().get("/room/queryById", {{"roomId", text(roomId)}}, buyer.token).object().value("paid").toBool();
    };
    QString altered = payParams;
    // Any digits after amount= become 1, so the notice claims less than the order's price.
    altered.replace(QRegularExpression(QStringLiteral("amount=[0-9]+")), QStringLiteral("amount=1"));
    QString unknown = payParams;
    // The order id becomes 999999, taken by the test as an id the server does not know.
    unknown.replace(QRegularExpression(QStringLiteral("orderId=[0-9]+")), QStringLiteral("orderId=999999"));
    EXPECT_EQ(notice(payParams, "T1", "the-buyer-guesses"), 403);
    EXPECT_EQ(notice(payParams, "T1", QByteArray()), 403);
    // A plain form post of the order text alone lacks the notice's fields and is refused as a bad
    // request.
    EXPECT_EQ(server->api().post("/pay/notify", {{"orderText", payParams}}).code, 400) << "the order text proves no payment";
    EXPECT_EQ(notice(altered, "T1"), 409) << "paid less than the order";
    EXPECT_EQ(notice(unknown, "T1"), 404);
    // None of the refused notices above changed the room.
    EXPECT_FALSE(paid());
    EXPECT_EQ(notice(payParams, "T1"), 200);
    EXPECT_TRUE(paid());
    // The same trade number again answers 200 and leaves the room paid; T2 then answers 409, since
    // the order is already paid once.
    EXPECT_EQ(notice(payParams, "T1"), 200) << "the same notice again";
    EXPECT_EQ(notice(payParams, "T2"), 409) << "paid once";
    EXPECT_TRUE(paid());
}

} // namespace
