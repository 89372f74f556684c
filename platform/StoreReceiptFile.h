#pragma once
// The application's store receipt of the store stand-in: a file in the
// profile listing every purchase made on it, rewritten at each purchase and
// signed so the stand-in service can tell it from a forgery:
//
//   base64url(JSON {"transactions": [{"transactionId", "productId", "purchaseDateMs"}, ...]})
//   + "." + hex(HMAC-SHA256(secret, base64url-part))
//
// The secret is the setting BL_DEV_STORE_SECRET (the service's
// --store-secret), else the store secret that scripts/run's stand-in
// service keeps beside its catalogue (StoreCatalogue::standInDataFolder()).
// The file is a secret itself: mode 0600, never logged.
#include "platform/StoreTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

class StoreReceiptFile {
public:
    static constexpr const char* kSecretSetting = "BL_DEV_STORE_SECRET";

    // The receipt's place in the profile (the bundle's store-receipt URL).
    static QString path();
    static QByteArray contents(const QList<PaymentTransaction>& purchases, const QByteArray& secret);
    static bool write(const QList<PaymentTransaction>& purchases);
    static QByteArray secret();
};

} // namespace platform
