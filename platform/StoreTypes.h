#pragma once
// The values of the in-app store stand-in: a product of the catalogue, a
// transaction of the payment queue and its states (numbered as the phone's
// store numbers them), and the outcomes tests and the confirm dialog pick.
#include <QString>

namespace platform {

struct StoreProduct {
    QString productIdentifier;
    QString localizedTitle;
    QString localizedDescription;
    QString price; // decimal text, as the catalogue gives it
};

enum class PaymentTransactionState : int {
    Purchasing = 0,
    Purchased = 1,
    Failed = 2,
    Restored = 3,
    Deferred = 4,
};

struct PaymentTransaction {
    QString transactionIdentifier;
    QString productIdentifier;
    PaymentTransactionState transactionState = PaymentTransactionState::Purchasing;
    qint64 transactionDateMs = 0;
    // Why a failed transaction failed; empty otherwise.
    QString errorText;
};

// What the store does with the next payment.
enum class PaymentOutcome { Approve, Fail, Cancel, Defer, Restore };

// What the store does with the next product request.
enum class ProductsOutcome { Catalogue, UnknownProduct, RequestError };

} // namespace platform
