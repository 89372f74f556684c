/*
 * Builds and writes the signed store receipt. secret() picks the signing key, contents() turns the
 * purchase list into the base64url body plus its HMAC, and write() puts those bytes into the
 * profile file at path() through an atomic save. write() reads the secret again on each call, so a
 * key set or written later is used by the next purchase.
 */
#include "platform/StoreReceiptFile.h"

#include "platform/Profile.h"
#include "platform/StoreCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSaveFile>

namespace platform {

namespace {

// A secret file longer than this is not one the service wrote.
constexpr qint64 kMaxSecretBytes = 4096;

} // namespace

QString StoreReceiptFile::path()
{
    return Profile::filePath(QStringLiteral("store/receipt"));
}

QByteArray StoreReceiptFile::secret()
{
    const QByteArray configured = qgetenv(kSecretSetting);
    // A non-empty setting wins over any file, so the service's data folder is read only when the
    // setting is unset or empty.
    if (!configured.isEmpty())
        return configured;
    QFile kept(QDir(StoreCatalogue::standInDataFolder()).filePath(QStringLiteral("store.secret")));
    if (!kept.open(QIODevice::ReadOnly) || kept.size() > kMaxSecretBytes)
        return {};
    // trimmed() drops leading and trailing whitespace, such as a final newline, which would
    // otherwise become part of the key.
    return kept.readAll().trimmed();
}

QByteArray StoreReceiptFile::contents(const QList<PaymentTransaction>& purchases, const QByteArray& secret)
{
    QJsonArray list;
    for (const PaymentTransaction& t : purchases) {
        list.append(QJsonObject{{"transactionId", t.transactionIdentifier},
                                {"productId", t.productIdentifier},
                                {"purchaseDateMs", t.transactionDateMs}});
    }
    const QByteArray body = QJsonDocument(QJsonObject{{"transactions", list}})
                                .toJson(QJsonDocument::Compact)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The HMAC covers the base64url text rather than the JSON bytes, so a reader can check the
    // part left of the single dot exactly as it stands before decoding it.
    return body + '.' + QMessageAuthenticationCode::hash(body, secret, QCryptographicHash::Sha256).toHex();
}

bool StoreReceiptFile::write(const QList<PaymentTransaction>& purchases)
{
    const QByteArray key = secret();
    // An empty key still produces a receipt, signed with the empty key, so the purchase list is
    // recorded even though the service will refuse it.
    if (key.isEmpty())
        qWarning("store: %s is not set; the service will refuse this receipt", kSecretSetting);
    Profile::ensureDirectory(QFileInfo(path()).absolutePath());
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = contents(purchases, key);
    // A short write cancels the save, which leaves any earlier receipt in place instead of a
    // truncated one.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform
