// The store stand-in: what a product request finds, the states a payment
// goes through, what survives a new run, and the receipt the service reads.
#include "platform/PaymentQueue.h"
#include "platform/ProductsRequest.h"
#include "platform/StoreCatalogue.h"
#include "platform/StoreReceiptFile.h"
#include "platform/StoreScript.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Implements both the queue observer and the products-request delegate, so one object records
// every callback the tests wait on.
class Recorder : public PaymentTransactionObserver, public ProductsRequestDelegate {
public:
    QList<PaymentTransaction> seen;
    std::optional<ProductsResponse> response;
    int finished = 0;
    QString error;

    // Appends each batch, so one payment's Purchasing update and its outcome add up to two
    // entries.
    void paymentQueueUpdatedTransactions(PaymentQueue&, const QList<PaymentTransaction>& transactions) override
    {
        seen += transactions;
    }
    void productsRequestDidReceiveResponse(ProductsRequest*, const ProductsResponse& r) override { response = r; }
    void requestDidFinish(ProductsRequest*) override { ++finished; }
    void requestDidFailWithError(ProductsRequest*, const QString& e) override { error = e; }
};

// The payment queue is a shared singleton whose state is saved to disk. SetUp resets the script
// and finishes any unfinished transactions, so each test starts with an empty queue.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StoreScript::reset();
        for (const PaymentTransaction& t : PaymentQueue::defaultQueue().transactions())
            PaymentQueue::defaultQueue().finishTransaction(t);
    }
    void TearDown() override
    {
        // The recorder is destroyed with the fixture, so it must be removed from the shared queue
        // first. The catalogue path is set back to its default.
        PaymentQueue::defaultQueue().removeTransactionObserver(&recorder);
        StoreCatalogue::setPath(std::nullopt);
        StoreScript::reset();
    }
    QString writeCatalogue(const QByteArray& bytes)
    {
        // Always the same file name, so each call overwrites the previous catalogue and returns
        // its path.
        const QString path = dir.filePath(QStringLiteral("catalogue.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    Recorder recorder;
};

TEST_F(StoreTest, TheCatalogueSkipsEntriesOfTheWrongShapeAndReadsJunkAsEmpty)
{
    // Only 101 and 103 are kept. 102 has a numeric id, "no id" has no id at all, and "text" is not
    // an object. A numeric price such as 30 is still read, as the string "30".
    const QString path = writeCatalogue(R"({"products": [{"productId": "101", "title": "60金币", "price": "6"},
        {"productId": 102, "price": "1"}, {"title": "no id"}, "text", {"productId": "103", "price": 30}]})");
    const QList<StoreProduct> products = StoreCatalogue::readFile(path);
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[0].productIdentifier, QStringLiteral("101"));
    EXPECT_EQ(products[0].localizedTitle, QStringLiteral("60金币"));
    EXPECT_EQ(products[1].price, QStringLiteral("30"));
    // An unclosed object, a top-level array, a products value that is not an array, and an empty
    // file all read as no products.
    for (const QByteArray& junk : {QByteArray("{"), QByteArray("[]"), QByteArray(R"({"products": 5})"), QByteArray()})
        EXPECT_TRUE(StoreCatalogue::readFile(writeCatalogue(junk)).isEmpty()) << junk.constData();
    EXPECT_TRUE(StoreCatalogue::readFile(dir.filePath("missing.json")).isEmpty());
    // A file one byte over kMaxFileBytes reads as empty.
    EXPECT_TRUE(StoreCatalogue::readFile(writeCatalogue(QByteArray(StoreCatalogue::kMaxFileBytes + 1, ' '))).isEmpty());
}

TEST_F(StoreTest, AProductRequestIsAnsweredLaterWithWhatTheCatalogueHasOrTheScriptedFailure)
{
    // The catalogue has 101 only, so 999 comes back as an invalid identifier.
    StoreCatalogue::setPath(writeCatalogue(R"({"products": [{"productId": "101", "price": "6"}]})"));
    ProductsRequest request({QStringLiteral("101"), QStringLiteral("999")});
    request.setDelegate(&recorder);
    request.start();
    // The answer comes later through the delegate, never from inside start().
    EXPECT_FALSE(recorder.response.has_value()) << "never from inside start()";
    ASSERT_TRUE(bltest::waitUntil([&] { return recorder.finished == 1; }));
    ASSERT_EQ(recorder.response->products.size(), 1);
    EXPECT_EQ(recorder.response->invalidProductIdentifiers, QStringList{"999"});

    // The script applies to the next request only. A scripted error reaches
    // requestDidFailWithError without another requestDidFinish, so finished stays 1.
    StoreScript::scriptNextProductsRequest(ProductsOutcome::RequestError);
    request.start();
    ASSERT_TRUE(bltest::waitUntil([&] { return !recorder.error.isEmpty(); }));
    EXPECT_EQ(recorder.finished, 1);

    StoreScript::scriptNextProductsRequest(ProductsOutcome::UnknownProduct);
    request.start();
    // Cancelled right after start, the request delivers nothing, even though an outcome was
    // scripted for it.
    request.cancel();
    bltest::processEvents();
    EXPECT_EQ(recorder.finished, 1) << "a cancelled request answers nothing";
}

TEST_F(StoreTest, APaymentGoesThroughPurchasingToItsOutcomeAndStaysUntilFinished)
{
    PaymentQueue& queue = PaymentQueue::defaultQueue();
    queue.addTransactionObserver(&recorder);
    // Both Fail and Cancel end as Failed with error text. The other outcomes carry none.
    const struct {
        PaymentOutcome outcome;
        PaymentTransactionState state;
        bool error;
    } cases[] = {{PaymentOutcome::Approve, PaymentTransactionState::Purchased, false},
                 {PaymentOutcome::Fail, PaymentTransactionState::Failed, true},
                 {PaymentOutcome::Cancel, PaymentTransactionState::Failed, true},
                 {PaymentOutcome::Defer, PaymentTransactionState::Deferred, false},
                 {PaymentOutcome::Restore, PaymentTransactionState::Restored, false}};
    for (const auto& c : cases) {
        // The recorder accumulates, so it is cleared for each outcome.
        recorder.seen.clear();
        StoreScript::scriptNextPayment(c.outcome);
        queue.addPayment({QStringLiteral("101"), {}, {}, QStringLiteral("6")});
        // Exactly two updates per payment: Purchasing, then the scripted outcome, both under the
        // same transaction identifier.
        ASSERT_TRUE(bltest::waitUntil([&] { return recorder.seen.size() == 2; }));
        EXPECT_EQ(recorder.seen[0].transactionState, PaymentTransactionState::Purchasing);
        EXPECT_EQ(recorder.seen[1].transactionState, c.state);
        EXPECT_EQ(recorder.seen[1].transactionIdentifier, recorder.seen[0].transactionIdentifier);
        EXPECT_EQ(!recorder.seen[1].errorText.isEmpty(), c.error);
        // Whatever the outcome, even Failed, the transaction stays in the queue until
        // finishTransaction removes it.
        ASSERT_EQ(queue.transactions().size(), 1);
        queue.finishTransaction(recorder.seen[1]);
        EXPECT_TRUE(queue.transactions().isEmpty());
    }
}

TEST_F(StoreTest, UnfinishedTransactionsAreKeptPrivatelyAndDeliveredToEveryNewObserver)
{
    PaymentQueue& queue = PaymentQueue::defaultQueue();
    StoreScript::scriptNextPayment(PaymentOutcome::Approve);
    queue.addPayment({QStringLiteral("101"), {}, {}, QStringLiteral("6")});
    ASSERT_TRUE(bltest::waitUntil([&] {
        return !queue.transactions().isEmpty()
            && queue.transactions().first().transactionState == PaymentTransactionState::Purchased;
    }));
    // After a purchase, neither the saved queue state nor the receipt is readable by group or
    // others.
    EXPECT_EQ(QFile(PaymentQueue::stateFilePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(QFile(StoreReceiptFile::path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // reload reads the saved state as a new run would. The unfinished Purchased transaction is
    // then delivered once to the newly added observer.
    queue.reload(); // a new run
    queue.addTransactionObserver(&recorder);
    ASSERT_TRUE(bltest::waitUntil([&] { return recorder.seen.size() == 1; }));
    EXPECT_EQ(recorder.seen[0].transactionState, PaymentTransactionState::Purchased);
    queue.finishTransaction(recorder.seen[0]);
    // The finish was saved, so reloading again finds nothing.
    queue.reload();
    EXPECT_TRUE(queue.transactions().isEmpty()) << "finished is finished for good";

    // A corrupt file reads as an empty queue, and the next purchase writes
    // it afresh.
    QFile file(PaymentQueue::stateFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each entry is broken in its own way: a numeric id, a bare string, and a state of 9. Even the
    // entry with some valid fields is dropped, and the queue and purchases() both read as empty.
    file.write(R"({"unfinished": [{"transactionId": 5}, "x", {"transactionId": "a", "productId": "1", "state": 9}]})");
    file.close();
    queue.reload();
    EXPECT_TRUE(queue.transactions().isEmpty());
    EXPECT_TRUE(queue.purchases().isEmpty());
}

TEST_F(StoreTest, EachPurchaseRewritesTheReceiptSignedWithTheSetting)
{
    // The secret is read while the purchase is processed, so it can be unset once the purchase
    // shows up.
    qputenv(StoreReceiptFile::kSecretSetting, "secret-1");
    PaymentQueue& queue = PaymentQueue::defaultQueue();
    // Purchases from earlier tests can remain, so counts are taken relative to this number.
    const qsizetype before = queue.purchases().size();
    StoreScript::scriptNextPayment(PaymentOutcome::Approve);
    queue.addPayment({QStringLiteral("205"), {}, {}, QStringLiteral("6")});
    ASSERT_TRUE(bltest::waitUntil([&] { return queue.purchases().size() == before + 1; }));
    qunsetenv(StoreReceiptFile::kSecretSetting);

    QFile file(StoreReceiptFile::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The receipt is payload.signature. The payload is unpadded base64url JSON, and the signature
    // is the hex HMAC-SHA256 of the payload text as written, not of the decoded JSON.
    const QList<QByteArray> parts = file.readAll().split('.');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1], QMessageAuthenticationCode::hash(parts[0], "secret-1", QCryptographicHash::Sha256).toHex());
    const QJsonObject payload = QJsonDocument::fromJson(
        QByteArray::fromBase64(parts[0], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)).object();
    const QJsonArray listed = payload.value("transactions").toArray();
    // The receipt lists every purchase, not just this one, so the new one is last at before + 1.
    ASSERT_EQ(listed.size(), before + 1);
    EXPECT_EQ(listed.last().toObject().value("productId").toString(), QStringLiteral("205"));
    // The approved transaction is finished so that it is not left in the shared queue.
    for (const PaymentTransaction& t : queue.transactions())
        queue.finishTransaction(t);
}

// A client started by hand, with no store settings, sells what the stand-in
// service of scripts/run sells and signs with that service's secret; the
// settings still win.
TEST_F(StoreTest, WithoutSettingsTheRunFoldersStandInServiceGivesCatalogueAndSecret)
{
    // Points the run folder at the temporary directory and empties both settings, so the devserver
    // files inside it are what is read.
    bltest::ScopedEnv runFolder("BL_RUN_DIR", dir.path().toUtf8());
    bltest::ScopedEnv noCatalogue(StoreCatalogue::kSetting, QByteArray());
    bltest::ScopedEnv noSecret(StoreReceiptFile::kSecretSetting, QByteArray());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("devserver")));
    QFile catalogue(dir.filePath(QStringLiteral("devserver/store-catalogue.json")));
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    catalogue.write(R"({"products": [{"productId": "101", "title": "60金币", "price": "6"}]})");
    catalogue.close();
    QFile secret(dir.filePath(QStringLiteral("devserver/store.secret")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The trailing newline is dropped: secret() gives "0123abcd".
    secret.write("0123abcd\n");
    secret.close();

    const QList<StoreProduct> products = StoreCatalogue::products();
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].productIdentifier, QStringLiteral("101"));
    EXPECT_EQ(StoreReceiptFile::secret(), QByteArray("0123abcd"));

    // Once the settings are given, they win over the devserver files: an empty catalogue replaces
    // the file's one product, and "mine" replaces its secret.
    bltest::ScopedEnv ownCatalogue(StoreCatalogue::kSetting, writeCatalogue(R"({"products": []})").toUtf8());
    bltest::ScopedEnv ownSecret(StoreReceiptFile::kSecretSetting, "mine");
    EXPECT_TRUE(StoreCatalogue::products().isEmpty());
    EXPECT_EQ(StoreReceiptFile::secret(), QByteArray("mine"));
}

} // namespace
