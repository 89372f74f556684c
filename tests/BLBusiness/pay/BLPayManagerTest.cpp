// Gold purchases through the store stand-in, the pending purchases they
// leave, their settlement and re-submission, and gift orders, against a
// scripted loopback server.
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Pay/BLPendingPurchases.h"
#include "BLBusiness/core/BusinessTestSupport.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "platform/ManualTime.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"
#include "platform/StoreReceiptFile.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include "PayTestSupport.h"

#include <QFile>

using namespace bltest;
using namespace paytest;
using namespace std::chrono_literals;
using PaymentState = platform::PaymentTransactionState;
using platform::ManualTime;

namespace {

// orderCount counts only requests to this path.
constexpr const char* kOrderPath = "/api/v2/order/create";

// Store transactions and stored pending records are cleared before and after each test. The
// default handler answers every order with 200 and payStatus 0, which settles it.
class BLPayManagerTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        clearStore();
        // Removing the storage key drops records left by an earlier test, which the timer would
        // otherwise send.
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(BLPendingPurchases::kStorageKey));
        answerOrders(CannedReply::envelope(200, "充值成功", R"({"payStatus": 0})"));
    }
    void TearDown() override
    {
        // Waits for running requests first, so the store and records are cleared after every
        // reply.
        waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        clearStore();
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(BLPendingPurchases::kStorageKey));
        ApiTest::TearDown();
    }

    void answerOrders(const CannedReply& reply)
    {
        // The reply is copied in, and every request gets it until it is replaced.
        server.setHandler([reply](const RecordedRequest&) { return reply; });
    }
    int orderCount() const
    {
        int count = 0;
        for (const RecordedRequest& request : server.requests())
            count += request.path == QLatin1String(kOrderPath) ? 1 : 0;
        return count;
    }
    // The five event passes let work queued by the replies run, including work that queues more,
    // before the checks.
    static void settle()
    {
        waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        for (int i = 0; i < 5; ++i)
            processEvents();
    }
    static QStringList pendingIds()
    {
        QStringList ids;
        for (const BLPendingPurchases::Record& record : BLPendingPurchases::records())
            ids << record.transactionId;
        return ids;
    }
    // The fields in order are the receipt text, token, uid, transaction id and product 101.
    static BLPendingPurchases::Record record(const QString& id, const QString& token, const QString& uid)
    {
        return {QStringLiteral("cmVjZWlwdA=="), token, uid, id, QStringLiteral("101")};
    }

    RecordingHud hud;
};

// The block fails the test unless it gets success with no message. Tests that expect no credit
// check that calls is still 0.
struct Purchase {
    int calls = 0;
    BLPayManager::IapCallback block()
    {
        return [this](bool succeeded, const std::optional<QString>& message) {
            EXPECT_TRUE(succeeded);
            EXPECT_FALSE(message.has_value());
            ++calls;
        };
    }
};

// Goods id 101 is bought through store product "101" from the catalogue.
TEST_F(BLPayManagerTest, APurchaseShowsTheRequestThenAnEmptyLabelStoresItsRecordAndIsSettled)
{
    signIn(7, QStringLiteral("token-7"));
    ScopedCatalogue catalogue({QStringLiteral("101"), QStringLiteral("102")});
    BLPayManager manager;
    Purchase purchase;
    manager.buyGold(101, purchase.block());
    ASSERT_TRUE(waitUntil([&] { return orderCount() == 1; }));
    settle();

    // The progress label shows the request text, then empty, and is then hidden.
    EXPECT_EQ(hud.progressTexts, (QStringList{"请求商品信息", ""}));
    EXPECT_FALSE(hud.progressShown);
    EXPECT_TRUE(hud.toasts.isEmpty());
    EXPECT_EQ(purchase.calls, 1);
    // The settled transaction is finished with the store.
    EXPECT_TRUE(platform::PaymentQueue::defaultQueue().transactions().isEmpty());

    const RecordedRequest& order = server.requests().last();
    EXPECT_EQ(order.field("orderType"), QStringLiteral("1"));
    EXPECT_EQ(order.field("goodsId"), QStringLiteral("101"));
    EXPECT_EQ(order.field("payChannel"), QStringLiteral("3"));
    QFile receipt(platform::StoreReceiptFile::path());
    ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
    // The order carries the store's receipt file, base64-encoded.
    EXPECT_EQ(order.field("receipt"), QString::fromLatin1(receipt.readAll().toBase64()));
    // The default answer settles the record, so none is left.
    EXPECT_TRUE(pendingIds().isEmpty()) << "settled by payStatus 0";
}

// Three lookup failures: id 999 is not in the catalogue, the store is scripted to call the id
// unknown, or the store is scripted to fail the request. Each toasts the same text once.
TEST_F(BLPayManagerTest, AProductTheStoreCannotFindToastsAndBuysNothing)
{
    signIn(7, QStringLiteral("token-7"));
    ScopedCatalogue catalogue({QStringLiteral("101")});
    struct Case {
        const char* script;
        qint64 goodsId;
    };
    for (const Case& c : {Case{"", 999}, Case{"unknownId", 101}, Case{"requestError", 101}}) {
        hud.toasts.clear();
        // An empty script leaves the store unscripted.
        if (*c.script) {
            ASSERT_TRUE(platform::StoreScript::scriptNext(QString::fromLatin1(c.script)));
        }
        BLPayManager manager;
        Purchase purchase;
        manager.buyGold(c.goodsId, purchase.block());
        ASSERT_TRUE(waitUntil([&] { return !hud.toasts.isEmpty(); })) << c.script;
        settle();
        EXPECT_EQ(hud.toasts, QStringList{"获取商品信息失败"}) << c.script;
        EXPECT_FALSE(hud.progressShown) << c.script;
        EXPECT_EQ(purchase.calls, 0) << c.script;
        EXPECT_TRUE(platform::PaymentQueue::defaultQueue().transactions().isEmpty()) << c.script;
    }
    // No case sends an order.
    EXPECT_EQ(orderCount(), 0);
}

// Failed, cancelled and restored transactions are finished without a toast, callback or record. A
// deferred one stays in the queue.
TEST_F(BLPayManagerTest, FailedCancelledAndRestoredPurchasesAreFinishedQuietlyDeferredOnesAreKept)
{
    signIn(7, QStringLiteral("token-7"));
    ScopedCatalogue catalogue({QStringLiteral("101")});
    struct Case {
        const char* script;
        bool keptByTheStore;
    };
    for (const Case& c : {Case{"fail", false}, Case{"cancel", false}, Case{"restore", false}, Case{"defer", true}}) {
        ASSERT_TRUE(platform::StoreScript::scriptNext(QString::fromLatin1(c.script)));
        BLPayManager manager;
        Purchase purchase;
        manager.buyGold(101, purchase.block());
        // Both progress texts and a hidden progress mark the end of the flow.
        ASSERT_TRUE(waitUntil([&] { return hud.progressTexts.size() >= 2 && !hud.progressShown; })) << c.script;
        settle();
        EXPECT_EQ(platform::PaymentQueue::defaultQueue().transactions().size(), c.keptByTheStore ? 1 : 0) << c.script;
        EXPECT_TRUE(hud.toasts.isEmpty()) << c.script;
        EXPECT_EQ(purchase.calls, 0) << c.script;
        EXPECT_TRUE(pendingIds().isEmpty()) << c.script;
        hud.progressTexts.clear();
        // clearStore removes the deferred transaction, so the next case starts with an empty
        // queue.
        clearStore();
    }
    EXPECT_EQ(orderCount(), 0);
}

// "abc", "0", "-1", "12a" and a 20-digit id past the qint64 range are each finished with the store
// and send nothing.
TEST_F(BLPayManagerTest, APurchaseOfAProductThatIsNoGoodsIdIsFinishedAndNothingElse)
{
    signIn(7, QStringLiteral("token-7"));
    BLPayManager manager;
    for (const char* id : {"abc", "0", "-1", "12a", "99999999999999999999"}) {
        platform::StoreScript::scriptNextPayment(platform::PaymentOutcome::Approve);
        // The payment goes straight to the queue without buyGold, so only the manager's queue
        // observer handles it.
        platform::PaymentQueue::defaultQueue().addPayment({QString::fromLatin1(id), {}, {}, QStringLiteral("6")});
        ASSERT_TRUE(waitUntil([] { return platform::PaymentQueue::defaultQueue().transactions().isEmpty(); })) << id;
    }
    settle();
    EXPECT_EQ(orderCount(), 0);
    EXPECT_TRUE(pendingIds().isEmpty());
}

// With no token, the purchase is neither finished nor stored.
TEST_F(BLPayManagerTest, APurchaseWithoutASessionStaysWithTheStoreAndIsStoredOnceSignedIn)
{
    ScopedCatalogue catalogue({QStringLiteral("101")});
    {
        BLPayManager manager;
        Purchase purchase;
        manager.buyGold(101, purchase.block());
        ASSERT_TRUE(waitUntil([&] { return hud.progressTexts.size() >= 2 && !hud.progressShown; }));
        settle();
        EXPECT_EQ(purchase.calls, 0);
        // The store keeps the transaction.
        EXPECT_EQ(platform::PaymentQueue::defaultQueue().transactions().size(), 1);
        EXPECT_TRUE(pendingIds().isEmpty());
    }
    // The next start, signed in: the store delivers it again.
    signIn(7, QStringLiteral("token-7"));
    // Building a manager is enough for the store to deliver the kept transaction, and one order
    // goes out.
    BLPayManager relaunched;
    ASSERT_TRUE(waitUntil([&] { return orderCount() == 1; }));
    settle();
    EXPECT_TRUE(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
    EXPECT_TRUE(pendingIds().isEmpty());
}

// A settled charge also tells the screens that the wallet has the gold.
TEST_F(BLPayManagerTest, OnlyASettlingAnswerRemovesItsOwnRecordAndAnnouncesTheGold)
{
    signIn(7, QStringLiteral("token-7"));
    struct Case {
        int code;
        const char* body; // null: no body at all
        bool settles;
    };
    // From the cases: a 200 with payStatus 0 or -1, or with only an orderId, settles. payStatus 1
    // or 2, an empty object, an array, a missing body, or code 500 or 10 do not.
    const Case cases[] = {
        {200, R"({"payStatus": 0})", true},   {200, R"({"payStatus": -1})", true},
        {200, R"({"orderId": 3})", true},     {200, R"({"payStatus": 1})", false},
        {200, R"({"payStatus": 2})", false},  {200, R"({})", false},
        {200, R"([1])", false},               {200, nullptr, false},
        {500, R"({"payStatus": 0})", false},  {10, R"({"payStatus": 0})", false},
    };
    ManualTime time;
    BLPayManager manager;
    int charged = 0;
    const platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLPayManager::kGoldChargedNotification), [&](const platform::Notification&) { ++charged; }));
    for (const Case& c : cases) {
        charged = 0;
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(BLPendingPurchases::kStorageKey));
        // "other" belongs to token-x and uid 8 and never matches user 7, so it stays in every
        // case.
        BLPendingPurchases::store(record(QStringLiteral("mine"), QStringLiteral("token-7"), QStringLiteral("7")));
        BLPendingPurchases::store(record(QStringLiteral("other"), QStringLiteral("token-x"), QStringLiteral("8")));
        // With no body, the envelope is replaced by JSON that has only the header.
        CannedReply reply = CannedReply::envelope(c.code, QStringLiteral("msg"), c.body ? QByteArray(c.body) : "{}");
        if (!c.body)
            reply = CannedReply::json(R"({"h": {"code": 200, "msg": "ok", "time": 1}})");
        answerOrders(reply);
        const int before = orderCount();
        // Thirty seconds of manual time fire the timer that sends pending records.
        time.advance(30s);
        ASSERT_TRUE(waitUntil([&] { return orderCount() == before + 1; })) << c.body;
        settle();
        // A settling answer removes only "mine".
        EXPECT_EQ(pendingIds(), c.settles ? QStringList{"other"} : (QStringList{"mine", "other"})) << c.code << c.body;
        EXPECT_EQ(charged, c.settles ? 1 : 0) << c.code << c.body;
    }
}

// The first tick comes at 30 s, not 29. Each tick sends every record whose token or uid matches
// the signed-in user. same-token (uid 9) and same-user (token-old) go out, another-user does not,
// so there are 2 orders a tick and 4 after two ticks.
TEST_F(BLPayManagerTest, PendingPurchasesGoOutEveryThirtySecondsForTheSignedInUserOnly)
{
    signIn(7, QStringLiteral("token-new"));
    // payStatus 1 settles nothing, so all three records survive both ticks.
    answerOrders(CannedReply::envelope(200, "msg", R"({"payStatus": 1})"));
    ManualTime time;
    BLPayManager manager;
    BLPendingPurchases::store(record(QStringLiteral("same-token"), QStringLiteral("token-new"), QStringLiteral("9")));
    BLPendingPurchases::store(record(QStringLiteral("same-user"), QStringLiteral("token-old"), QStringLiteral("7")));
    BLPendingPurchases::store(record(QStringLiteral("another-user"), QStringLiteral("token-x"), QStringLiteral("8")));

    time.advance(29s);
    settle();
    EXPECT_EQ(orderCount(), 0) << "the first tick comes 30 s after the start";
    time.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return orderCount() == 2; }));
    time.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return orderCount() == 4; }));
    settle();
    EXPECT_EQ(orderCount(), 4);
    for (const RecordedRequest& request : server.requests())
        EXPECT_EQ(request.field("receipt"), QStringLiteral("cmVjZWlwdA==")) << "the stored receipt goes out";
    EXPECT_EQ(pendingIds().size(), 3) << "nothing settled, nothing lost";
    EXPECT_EQ(manager.iapQueue().label().left(5), QStringLiteral("self."));
}

TEST_F(BLPayManagerTest, AStoredRecordOfTheOlderFormReadsAsOneAndBadRecordsAreKeptUnsent)
{
    signIn(7, QStringLiteral("token-7"));
    const QString key = QString::fromLatin1(BLPendingPurchases::kStorageKey);
    // The older form is one flat dictionary under the key, with no uid.
    BLUserDefaultsUtil::setDictionary({{"receipt", "cmVjZWlwdA=="}, {"token", "token-7"},
                                       {"transaction_id", "old-1"}, {"product_id", "101"}},
                                      key);
    ASSERT_EQ(pendingIds(), QStringList{"old-1"});
    // It reads as a single record with an empty uid, and its matching token is enough for it to be
    // sent.
    EXPECT_TRUE(BLPendingPurchases::records().first().uid.isEmpty());

    ManualTime time;
    BLPayManager manager;
    time.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return orderCount() == 1; }));
    settle();
    // Settling the only record removes the storage key itself.
    EXPECT_FALSE(BLUserDefaultsUtil::dictionaryForKey(key).has_value()) << "settled: the key goes";

    // The newer form maps ids to records. Here there is a receipt that is a number, an entry that
    // is a text, and a product id "x1" that is no goods id.
    BLUserDefaultsUtil::setDictionary({{"bad", QJsonObject{{"receipt", 5}, {"token", "token-7"}}},
                                       {"worse", "text"},
                                       {"good", QJsonObject{{"receipt", "cmVjZWlwdA=="}, {"token", "token-7"},
                                                           {"uid", "7"}, {"transaction_id", "good"},
                                                           {"product_id", "x1"}}}},
                                      key);
    time.advance(30s);
    settle();
    EXPECT_EQ(orderCount(), 1) << "a record of the wrong shape or product is never sent";
    // All three stay stored, though none is sent.
    EXPECT_EQ(BLUserDefaultsUtil::dictionaryForKey(key)->size(), 3) << "and never dropped";
}

TEST_F(BLPayManagerTest, TwoIdenticalGiftOrdersAreBothAnsweredWithTheServersMessage)
{
    signIn(7, QStringLiteral("token-7"));
    struct Answer {
        int calls = 0;
        bool succeeded = false;
        std::optional<QString> message;
    };
    Answer first, second;
    auto block = [](Answer& answer) {
        return [&answer](bool succeeded, const std::optional<QString>& message, const BLPayManager::GiftGold&) {
            ++answer.calls;
            answer.succeeded = succeeded;
            answer.message = message;
        };
    };
    BLPayManager manager;
    // Identical gift orders still get distinct returned ids, and each gets its own answer.
    const QString a = manager.buyGift(3, 40, 50, block(first));
    const QString b = manager.buyGift(3, 40, 50, block(second));
    EXPECT_NE(a, b);
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1 && second.calls == 1; }));
    EXPECT_TRUE(first.succeeded && second.succeeded);
    // A success passes no message, though the default answer has a message text.
    EXPECT_FALSE(first.message.has_value());
    const RecordedRequest& order = server.requests().last();
    EXPECT_EQ(order.field("orderType"), QStringLiteral("2"));
    EXPECT_EQ(order.field("goodsId"), QStringLiteral("3"));
    EXPECT_EQ(order.field("roomId"), QStringLiteral("40"));
    EXPECT_EQ(order.field("receiveId"), QStringLiteral("50"));

    // A refusal with no body passes the server's message.
    answerOrders(CannedReply::envelope(409, QStringLiteral("金币不足，请先充值")));
    Answer refused;
    manager.buyGift(3, 40, 50, block(refused));
    ASSERT_TRUE(waitUntil([&] { return refused.calls == 1; }));
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.message, QStringLiteral("金币不足，请先充值"));
}

// A gift order's answer brings the buyer's balance after it, when it is a
// whole count of coins; it is a read of the balance sent with the order.
TEST_F(BLPayManagerTest, AGiftOrdersAnswerBringsTheBuyersBalanceAsARead)
{
    signIn(7, QStringLiteral("token-7"));
    const struct {
        const char* what;
        CannedReply reply;
        std::optional<qint64> gold;
    } cases[] = {
        {"a balance", CannedReply::envelope(200, "赠送成功", R"({"orderId": 1, "gold": 40})"), 40},
        {"none left", CannedReply::envelope(200, "赠送成功", R"({"orderId": 1, "gold": 0})"), 0},
        {"no balance", CannedReply::envelope(200, "赠送成功", R"({"orderId": 1})"), std::nullopt},
        {"a negative balance", CannedReply::envelope(200, "赠送成功", R"({"gold": -1})"), std::nullopt},
        {"a fraction", CannedReply::envelope(200, "赠送成功", R"({"gold": 2.5})"), std::nullopt},
        {"a text", CannedReply::envelope(200, "赠送成功", R"({"gold": "40"})"), std::nullopt},
        {"a refusal", CannedReply::envelope(409, "金币不足，请先充值", R"({"gold": 5})"), std::nullopt},
    };
    BLPayManager manager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answerOrders(c.reply);
        std::optional<BLPayManager::GiftGold> answered;
        // readSent gives a moment that can be compared with others.
        const BLBalanceAnswer::Moment before = BLBalanceAnswer::readSent();
        manager.buyGift(3, 40, 50, [&answered](bool, const std::optional<QString>&, const BLPayManager::GiftGold& gold) {
            answered = gold;
        });
        // The gift's sent moment must lie between these two reads, so it is taken during buyGift.
        const BLBalanceAnswer::Moment after = BLBalanceAnswer::readSent();
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
        EXPECT_EQ(answered->gold, c.gold);
        // The buyer is the uid signed in when the order is sent.
        EXPECT_EQ(answered->buyer, 7);
        EXPECT_GT(answered->sent, before);
        EXPECT_LT(answered->sent, after);
    }
}

// The transaction is approved into the queue while no manager listens.
TEST_F(BLPayManagerTest, APurchaseTheStoreKeptThroughAKillIsStoredAndSentByTheNextRun)
{
    // Approved and written down by the store, never heard by the manager:
    // the next run stores, finishes and sends it once.
    signIn(7, QStringLiteral("token-7"));
    platform::StoreScript::scriptNextPayment(platform::PaymentOutcome::Approve);
    platform::PaymentQueue::defaultQueue().addPayment({QStringLiteral("101"), {}, {}, QStringLiteral("6")});
    ASSERT_TRUE(waitUntil([] {
        const auto kept = platform::PaymentQueue::defaultQueue().transactions();
        return !kept.isEmpty() && kept.first().transactionState == PaymentState::Purchased;
    }));
    platform::PaymentQueue::defaultQueue().reload(); // as after a kill
    ASSERT_EQ(platform::PaymentQueue::defaultQueue().transactions().size(), 1);
    // The order fails with 500.
    answerOrders(CannedReply::envelope(500, QStringLiteral("busy")));
    {
        BLPayManager run;
        ASSERT_TRUE(waitUntil([&] { return orderCount() == 1; }));
        settle();
    }
    // The new run finishes the transaction with the store even though the order fails.
    EXPECT_TRUE(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
    ASSERT_EQ(pendingIds().size(), 1) << "the order failed: the record stays";
}

// The settled charge carries the balance the service answered, for the
// pages that show it.
TEST_F(BLPayManagerTest, ASettledChargeAnnouncesTheBalanceTheServiceAnswered)
{
    signIn(7, QStringLiteral("token-7"));
    const struct {
        const char* body;
        std::optional<qint64> gold;
    } cases[] = {
        {R"({"payStatus": 0, "golds": 330, "gold": 830})", 830},
        {R"({"payStatus": 0})", std::nullopt},
        {R"({"payStatus": 0, "gold": "830"})", std::nullopt},
        {R"({"payStatus": 0, "gold": -3})", std::nullopt},
    };
    ManualTime time;
    BLPayManager manager;
    std::optional<platform::Notification> announced;
    const platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLPayManager::kGoldChargedNotification),
        [&](const platform::Notification& notification) { announced = notification; }));
    for (const auto& c : cases) {
        announced.reset();
        // Each case stores the record again, since a settling answer removes it.
        BLPendingPurchases::store(record(QStringLiteral("mine"), QStringLiteral("token-7"), QStringLiteral("7")));
        answerOrders(CannedReply::envelope(200, QStringLiteral("充值成功"), c.body));
        time.advance(30s);
        ASSERT_TRUE(waitUntil([&] { return announced.has_value(); })) << c.body;
        EXPECT_EQ(BLPayManager::chargedGold(*announced), c.gold) << c.body;
    }
}

// A settled charge is newer than every read of the buyer's balance sent
// before it; a read sent in answer to its notice comes after it.
TEST_F(BLPayManagerTest, ASettledChargeIsNewerThanTheReadsSentBeforeItsNotice)
{
    signIn(7, QStringLiteral("token-7"));
    ManualTime time;
    BLPayManager manager;
    const BLBalanceAnswer::Moment before = BLBalanceAnswer::readSent();
    std::optional<bool> earlierReadCurrent;
    std::optional<bool> answeringReadCurrent;
    const platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLPayManager::kGoldChargedNotification), [&](const platform::Notification&) {
            // A read taken before the charge is no longer current for user 7.
            earlierReadCurrent = BLBalanceAnswer::isCurrent(before, 7);
            // A read sent inside the notice handler is already current.
            answeringReadCurrent = BLBalanceAnswer::isCurrent(BLBalanceAnswer::readSent(), 7);
        }));
    BLPendingPurchases::store(record(QStringLiteral("mine"), QStringLiteral("token-7"), QStringLiteral("7")));
    answerOrders(CannedReply::envelope(200, QStringLiteral("充值成功"), R"({"payStatus": 0, "gold": 560})"));
    time.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return earlierReadCurrent.has_value(); }));
    EXPECT_FALSE(*earlierReadCurrent);
    EXPECT_TRUE(*answeringReadCurrent);
    // The charge leaves user 8's reads current.
    EXPECT_TRUE(BLBalanceAnswer::isCurrent(before, 8)) << "another user's balance";
}

// Two charges go out, and the first is answered after the second, with the
// balance from before the second: its notice brings no balance (the screens
// read it again), and the second's stands.
TEST_F(BLPayManagerTest, AChargeAnsweredAfterALaterOneBringsNoBalance)
{
    signIn(7, QStringLiteral("token-7"));
    ManualTime time;
    BLPayManager manager;
    std::function<void()> releaseFirst;
    int orders = 0;
    // The first order's answer is held back until releaseFirst is called, and the second is
    // answered at once with 620.
    server.setHandler([&](const RecordedRequest&) {
        CannedReply reply = CannedReply::envelope(200, QStringLiteral("充值成功"),
                                                  ++orders == 1 ? R"({"payStatus": 0, "gold": 560})"
                                                                : R"({"payStatus": 0, "gold": 620})");
        if (orders == 1)
            reply.heldBack = [&releaseFirst](std::function<void()> answer) { releaseFirst = std::move(answer); };
        return reply;
    });
    QList<std::optional<qint64>> announced;
    const platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLPayManager::kGoldChargedNotification),
        [&](const platform::Notification& notification) { announced << BLPayManager::chargedGold(notification); }));
    BLPendingPurchases::store(record(QStringLiteral("first"), QStringLiteral("token-7"), QStringLiteral("7")));
    BLPendingPurchases::store(record(QStringLiteral("second"), QStringLiteral("token-7"), QStringLiteral("7")));
    time.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 1 && bool(releaseFirst); }));
    // The second charge's notice comes first, with its balance.
    EXPECT_EQ(announced[0], 620);
    releaseFirst();
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 2; }));
    // The first charge, answered late, carries no balance.
    EXPECT_EQ(announced[1], std::nullopt);
    settle();
}

// The answer to a charge may come after its buyer signed out and another
// user signed in: the notice names the buyer, whose wallet the service
// credited, for a purchase and for one sent again by the timer alike.
TEST_F(BLPayManagerTest, ASettledChargeNamesItsBuyerAlsoWhenAnotherUserSignedInBeforeItsAnswer)
{
    // Two cases: a new purchase, or a stored record sent again by the timer. Either way, its
    // answer is held until another user signs in.
    ScopedCatalogue catalogue({QStringLiteral("101")});
    const struct {
        const char* name;
        bool sentAgain;
    } cases[] = {{"a purchase", false}, {"a purchase sent again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(BLPendingPurchases::kStorageKey));
        signIn(7, QStringLiteral("token-7"));
        std::function<void()> release;
        CannedReply reply = CannedReply::envelope(200, QStringLiteral("充值成功"), R"({"payStatus": 0, "gold": 560})");
        reply.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
        answerOrders(reply);
        std::optional<ManualTime> time;
        // Manual time is used only to drive the timer case.
        if (c.sentAgain)
            time.emplace();
        BLPayManager manager;
        std::optional<platform::Notification> announced;
        const platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(BLPayManager::kGoldChargedNotification),
            [&](const platform::Notification& notification) { announced = notification; }));
        if (c.sentAgain) {
            BLPendingPurchases::store(record(QStringLiteral("mine"), QStringLiteral("token-7"), QStringLiteral("7")));
            time->advance(30s);
        } else {
            // An empty callback is accepted for the purchase.
            manager.buyGold(101, {});
        }
        ASSERT_TRUE(waitUntil([&] { return bool(release); }));

        // User 8 signs in while the answer is held.
        signIn(8, QStringLiteral("token-8"));
        release();
        ASSERT_TRUE(waitUntil([&] { return announced.has_value(); }));
        // The notice names uid 7, whose order it was, not the user signed in when the answer came.
        EXPECT_EQ(BLPayManager::chargedUser(*announced), 7);
        EXPECT_EQ(BLPayManager::chargedGold(*announced), 560);
        EXPECT_TRUE(BLPayManager::isChargeOf(*announced, 7));
        EXPECT_FALSE(BLPayManager::isChargeOf(*announced, 8)) << "the user signed in now did not buy it";
        settle();
    }
}

// A purchase the store has charged but the manager cannot send is not
// left in silence: an error in the log, and the user is told whom to ask.
// A receipt of many purchases is still sent.
TEST_F(BLPayManagerTest, APaidPurchaseThatCannotBeCreditedIsToldToTheUserAndLoggedAsAnError)
{
    // Three cases: a large receipt is still sent. A receipt one byte past kMaxReceiptBytes is not,
    // and neither is a purchase with nobody signed in. Those two get the contact toast, an error
    // in the log, and a transaction left with the store.
    const struct {
        const char* name;
        bool signedIn;
        qint64 receiptBytes; // 0: the store's own
        bool sent;
    } cases[] = {
        {"a receipt of many purchases", true, 600 * 1024, true},
        {"a receipt past any store's", true, BLPayManager::kMaxReceiptBytes + 1, false},
        {"nobody signed in", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearStore();
        hud.toasts.clear();
        // Signed out during the payment, so no manager or session handles it until the case signs
        // in.
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
        // Approved while no manager listens: the next one hears of it.
        platform::StoreScript::scriptNextPayment(platform::PaymentOutcome::Approve);
        platform::PaymentQueue::defaultQueue().addPayment({QStringLiteral("101"), {}, {}, QStringLiteral("6")});
        ASSERT_TRUE(waitUntil([] {
            const auto kept = platform::PaymentQueue::defaultQueue().transactions();
            return !kept.isEmpty() && kept.first().transactionState == PaymentState::Purchased;
        }));
        if (c.receiptBytes > 0) {
            QFile receipt(platform::StoreReceiptFile::path());
            ASSERT_TRUE(receipt.open(QIODevice::WriteOnly));
            // The receipt file is overwritten with receiptBytes bytes of 'r'.
            receipt.write(QByteArray(c.receiptBytes, 'r'));
        }
        if (c.signedIn)
            signIn(7, QStringLiteral("token-7"));
        const int before = orderCount();
        LogCapture log;
        // The manager built after the payment is the one that hears of it.
        BLPayManager manager;
        if (c.sent) {
            ASSERT_TRUE(waitUntil([&] { return orderCount() == before + 1; }));
            settle();
            // Base64 length is ceil(n / 3) * 4. For 600 * 1024 = 614400 bytes, that is 204800 * 4
            // = 819200 characters.
            EXPECT_EQ(server.requests().last().field("receipt")->size(), (c.receiptBytes + 2) / 3 * 4);
            EXPECT_TRUE(hud.toasts.isEmpty());
            EXPECT_TRUE(log.errors().isEmpty());
            EXPECT_TRUE(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
            // The sent case skips the failure checks below.
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !hud.toasts.isEmpty(); }));
        settle();
        EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("充值遇到问题请联系 feedback@bemolive.com")});
        EXPECT_FALSE(log.errors().isEmpty()) << log.text().toStdString();
        EXPECT_EQ(orderCount(), before);
        // The transaction is neither finished nor dropped.
        EXPECT_EQ(platform::PaymentQueue::defaultQueue().transactions().size(), 1) << "kept with the store";
    }
}

} // namespace
