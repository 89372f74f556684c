/*
 * Tests three signing helpers that share one token format. TxSign signs a user id with an expiry,
 * and its verify returns that id only for an untampered, unexpired token made with the same
 * secret. SignedToken::make builds such tokens from arbitrary JSON fields and also offers a
 * constant-time byte comparison. StoreReceipt signs a list of transactions into a file; its verify
 * takes that file as base64 text and returns the transactions or nothing.
 */
#include "devserver/SignedToken.h"
#include "devserver/StoreReceipt.h"
#include "devserver/TxSign.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using devserver::SignedToken;
using devserver::StoreReceipt;
using devserver::TxSign;

namespace {
// A fixed "now" keeps expiry checks independent of the real clock.
constexpr qint64 kNow = 1700000000;
}

TEST(TxSign, VerifiesItsOwnSignatureForTheUser)
{
    const TxSign signer("secret");
    const QByteArray signature = signer.sign(42, kNow + 60);
    // verify returns the signed user id on success, and a false value on refusal, as the tests
    // below expect.
    EXPECT_EQ(signer.verify(signature, kNow), 42);
    // The documented form: base64url of {"exp","uid"} + "." + 64 hex digits.
    const QList<QByteArray> pieces = signature.split('.');
    ASSERT_EQ(pieces.size(), 2);
    // 64 hex digits encode 32 bytes of signature.
    EXPECT_EQ(pieces[1].size(), 64);
    const QJsonObject payload = QJsonDocument::fromJson(QByteArray::fromBase64(pieces[0], QByteArray::Base64UrlEncoding)).object();
    EXPECT_EQ(payload.value("uid").toInteger(), 42);
    EXPECT_EQ(payload.value("exp").toInteger(), kNow + 60);
}

TEST(TxSign, RefusesExpiredForgedAndMalformedSignatures)
{
    const TxSign signer("secret");
    const QByteArray good = signer.sign(42, kNow + 60);
    // Expiry is exclusive: a token is already refused when now equals its exp.
    EXPECT_FALSE(signer.verify(good, kNow + 60)) << "expired at its exp";
    EXPECT_FALSE(TxSign("other").verify(good, kNow)) << "another secret";
    // User 43's payload is paired with the signature made for user 42, so verify must check that
    // the signature covers the payload.
    const QByteArray otherUser = signer.sign(43, kNow + 60).split('.')[0] + '.' + good.split('.')[1];
    EXPECT_FALSE(signer.verify(otherUser, kNow)) << "payload swapped";
    QByteArray flipped = good;
    // Replaces the last hex digit with a different one.
    flipped[flipped.size() - 1] = flipped.endsWith('0') ? '1' : '0';
    EXPECT_FALSE(signer.verify(flipped, kNow));
    // Covers an empty token, one without a dot, three parts, an empty payload and an extra
    // trailing part.
    for (const QByteArray& junk : {QByteArray(), QByteArray("abc"), QByteArray("a.b.c"), QByteArray(".abc"), good + ".x"})
        EXPECT_FALSE(signer.verify(junk, kNow)) << junk.constData();
    // Both tokens are validly signed, yet refused for their content: a user id of 0, and a user id
    // given as text.
    EXPECT_FALSE(signer.verify(SignedToken::make("secret", {{"uid", 0}, {"exp", kNow + 60}}), kNow)) << "user 0";
    EXPECT_FALSE(signer.verify(SignedToken::make("secret", {{"uid", "42"}, {"exp", kNow + 60}}), kNow)) << "text id";
}

TEST(SignedToken, ComparesWithoutRegardToWhereBytesDiffer)
{
    EXPECT_TRUE(SignedToken::equalInConstantTime("abc", "abc"));
    EXPECT_FALSE(SignedToken::equalInConstantTime("abc", "abd"));
    // Strings of different lengths compare unequal.
    EXPECT_FALSE(SignedToken::equalInConstantTime("abc", "abcd"));
}

TEST(StoreReceipt, ReadsBackTheTransactionsOfAFileItSigned)
{
    const StoreReceipt store("store-secret");
    // Each transaction is given as an id, a product id and a purchase time in milliseconds.
    const QByteArray file = store.makeFile({{"1000001", "101", 5}, {"1000002", "102", 6}});
    const auto transactions = store.verify(QString::fromLatin1(file.toBase64()));
    ASSERT_TRUE(transactions.has_value());
    ASSERT_EQ(transactions->size(), 2);
    EXPECT_EQ(transactions->at(1).transactionId, "1000002");
    EXPECT_EQ(transactions->at(1).productId, "102");
    EXPECT_EQ(transactions->at(1).purchaseDateMs, 6);
}

TEST(StoreReceipt, RefusesForgedAndMalformedReceipts)
{
    const StoreReceipt store("store-secret");
    // A file signed with another secret.
    const QByteArray forged = StoreReceipt("guessed").makeFile({{"1", "101", 0}});
    EXPECT_FALSE(store.verify(QString::fromLatin1(forged.toBase64())));
    EXPECT_FALSE(store.verify(QString()));
    EXPECT_FALSE(store.verify("not base64 at all!"));
    EXPECT_FALSE(store.verify(QString::fromLatin1(QByteArray("plain text").toBase64())));
    // A validly signed receipt is still refused when a product id is "abc", or when a transaction
    // lacks its transactionId.
    const QByteArray badProduct = SignedToken::make("store-secret",
        {{"transactions", QJsonArray{QJsonObject{{"transactionId", "1"}, {"productId", "abc"}}}}});
    EXPECT_FALSE(store.verify(QString::fromLatin1(badProduct.toBase64())));
    const QByteArray noTransactionId = SignedToken::make("store-secret",
        {{"transactions", QJsonArray{QJsonObject{{"productId", "101"}}}}});
    EXPECT_FALSE(store.verify(QString::fromLatin1(noTransactionId.toBase64())));
}
