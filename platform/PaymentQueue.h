#pragma once
// The default payment queue of the store stand-in.
//
//   platform::PaymentQueue::defaultQueue().addTransactionObserver(this);
//   platform::PaymentQueue::defaultQueue().addPayment(product);
//   ... paymentQueueUpdatedTransactions(queue, {transaction}) on the main thread
//   platform::PaymentQueue::defaultQueue().finishTransaction(transaction);
//
// A payment goes through Purchasing, then the outcome the store scripts or
// the confirmer picks (StoreScript). Every transaction stays in the queue
// until it is finished, also across runs: the unfinished ones are kept in a
// 0600 file of the profile and delivered again to every observer that is
// added. A purchase rewrites the application's receipt (StoreReceiptFile)
// and is written down before it is delivered, so a kill at any point loses
// nothing the observer was told.
//
// Observers are not owned; one removes itself before it goes. Every call
// and delivery is on the main thread.
#include "platform/StoreTypes.h"

#include <QList>
#include <QObject>
#include <QString>

namespace platform {

class PaymentQueue;

class PaymentTransactionObserver {
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(PaymentQueue& queue,
                                                 const QList<PaymentTransaction>& transactions) = 0;
};

class PaymentQueue : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCancelledText = "用户取消了购买";
    static constexpr const char* kFailedText = "无法完成购买";

    static PaymentQueue& defaultQueue();

    void addTransactionObserver(PaymentTransactionObserver* observer);
    void removeTransactionObserver(PaymentTransactionObserver* observer);
    void addPayment(const StoreProduct& product);
    void finishTransaction(const PaymentTransaction& transaction);

    // The unfinished transactions, oldest first.
    QList<PaymentTransaction> transactions() const { return m_unfinished; }
    // Every purchase made on the profile (what the receipt lists).
    QList<PaymentTransaction> purchases() const { return m_purchases; }

    // Where the unfinished transactions and the purchases are kept.
    static QString stateFilePath();
    // Reads the kept state again, as a new run of the client would (tests
    // switch profiles with it); transactions still purchasing are dropped.
    void reload();

private:
    PaymentQueue();
    void decide(const PaymentTransaction& purchasing, const StoreProduct& product);
    void settle(PaymentTransaction transaction, PaymentOutcome outcome);
    void save() const;
    void deliver(const QList<PaymentTransaction>& transactions);
    void deliverTo(PaymentTransactionObserver* observer, const QList<PaymentTransaction>& transactions);

    QList<PaymentTransactionObserver*> m_observers;
    QList<PaymentTransaction> m_unfinished;
    QList<PaymentTransaction> m_purchases;
    QString m_loadedFrom;
};

} // namespace platform
