/*
 * Writes and reads the signed receipt file: makeFile() puts the transactions into a JSON payload
 * signed with SignedToken, and verify() undoes that in order, Base64 first, then the signature,
 * then the form of every entry.
 */
#include "devserver/StoreReceipt.h"

#include "devserver/SignedToken.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace devserver {

namespace {
// A receipt lists every purchase of the account, so a long-lived one is
// large: as many as the client's largest receipt (8 MiB) can hold.
constexpr qsizetype kMaxTransactions = 100'000;
constexpr qsizetype kMaxFileBytes = 8 * 1024 * 1024;
constexpr qsizetype kMaxIdLength = 64;
} // namespace

StoreReceipt::StoreReceipt(QByteArray secret) : m_secret(std::move(secret)) {}

QByteArray StoreReceipt::makeFile(const QList<Transaction>& transactions) const
{
    QJsonArray list;
    for (const Transaction& t : transactions) {
        list.append(QJsonObject{{"transactionId", t.transactionId},
                                {"productId", t.productId},
                                {"purchaseDateMs", t.purchaseDateMs}});
    }
    return SignedToken::make(m_secret, QJsonObject{{"transactions", list}});
}

std::optional<QList<StoreReceipt::Transaction>> StoreReceipt::verify(const QString& receiptParameter) const
{
    const auto file = QByteArray::fromBase64Encoding(receiptParameter.toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    // Malformed Base64 and an empty parameter are both refused; the decoded file is trimmed of
    // surrounding whitespace and handed to open() with kMaxFileBytes.
    if (!file || receiptParameter.isEmpty())
        return std::nullopt;
    const auto payload = SignedToken::open(m_secret, file.decoded.trimmed(), kMaxFileBytes);
    if (!payload)
        return std::nullopt;
    const QJsonValue list = payload->value("transactions");
    // A payload without a transactions array, or with more than kMaxTransactions entries, is
    // refused before any entry is read.
    if (!list.isArray() || list.toArray().size() > kMaxTransactions)
        return std::nullopt;

    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    QList<Transaction> transactions;
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonObject object = entry.toObject();
        Transaction t;
        t.transactionId = object.value("transactionId").toString();
        t.productId = object.value("productId").toString();
        // A missing or non-numeric date reads as 0 and is not refused.
        t.purchaseDateMs = object.value("purchaseDateMs").toInteger();
        // One bad entry refuses the whole receipt: the transaction id must be 1 to 64 characters
        // and the product id 1 to 18 decimal digits, so "0042" passes and "42a" does not.
        if (t.transactionId.isEmpty() || t.transactionId.size() > kMaxIdLength
            || !digits.match(t.productId).hasMatch())
            return std::nullopt;
        transactions.append(t);
    }
    return transactions;
}

} // namespace devserver
