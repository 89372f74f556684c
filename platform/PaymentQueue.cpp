#include "platform/PaymentQueue.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/PrivateJsonFile.h"
#include "platform/Profile.h"
#include "platform/StoreReceiptFile.h"
#include "platform/StoreScript.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace platform {

namespace {

// A kept id longer than this is treated as corrupt; generated UUID ids are 36 characters.
constexpr qsizetype kMaxIdLength = 64;

QJsonObject toJson(const PaymentTransaction& t)
{
    // The state is stored as its integer enum value, so reordering PaymentTransactionState changes
    // what kept files mean.
    return {{"transactionId", t.transactionIdentifier},
            {"productId", t.productIdentifier},
            {"state", int(t.transactionState)},
            {"dateMs", t.transactionDateMs},
            {"error", t.errorText}};
}

// A kept entry of the wrong shape is dropped (and said so), never guessed.
std::optional<PaymentTransaction> fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    PaymentTransaction t;
    t.transactionIdentifier = object.value(QStringLiteral("transactionId")).toString();
    t.productIdentifier = object.value(QStringLiteral("productId")).toString();
    // A missing or non-numeric state becomes -1, which the range check below rejects.
    const int state = object.value(QStringLiteral("state")).toInt(-1);
    t.transactionDateMs = object.value(QStringLiteral("dateMs")).toInteger();
    t.errorText = object.value(QStringLiteral("error")).toString();
    if (t.transactionIdentifier.isEmpty() || t.transactionIdentifier.size() > kMaxIdLength
        || t.productIdentifier.isEmpty() || state < int(PaymentTransactionState::Purchasing)
        || state > int(PaymentTransactionState::Deferred)) {
        qWarning("store: a kept transaction of the wrong shape was dropped");
        return std::nullopt;
    }
    t.transactionState = PaymentTransactionState(state);
    return t;
}

QList<PaymentTransaction> listFromJson(const QJsonValue& value)
{
    QList<PaymentTransaction> list;
    for (const QJsonValue& entry : value.toArray()) {
        if (auto t = fromJson(entry))
            list.append(*t);
    }
    return list;
}

QJsonArray listToJson(const QList<PaymentTransaction>& list)
{
    QJsonArray array;
    for (const PaymentTransaction& t : list)
        array.append(toJson(t));
    return array;
}

} // namespace

PaymentQueue& PaymentQueue::defaultQueue()
{
    // Never deleted, so the queued lambdas that capture this queue always find it alive.
    static PaymentQueue* queue = new PaymentQueue; // lives as long as the process
    // A profile switch reloads the state from the new file, replacing the in-memory lists; the
    // registered observers stay.
    if (queue->m_loadedFrom != stateFilePath())
        queue->reload();
    return *queue;
}

PaymentQueue::PaymentQueue() = default;

QString PaymentQueue::stateFilePath()
{
    return Profile::filePath(QStringLiteral("store/transactions.json"));
}

void PaymentQueue::reload()
{
    m_loadedFrom = stateFilePath();
    const QJsonObject state = PrivateJsonFile::read(m_loadedFrom);
    m_unfinished.clear();
    for (const PaymentTransaction& t : listFromJson(state.value(QStringLiteral("unfinished")))) {
        // A transaction kept while still Purchasing never got an outcome before its run ended, so
        // it is dropped rather than delivered again.
        if (t.transactionState != PaymentTransactionState::Purchasing)
            m_unfinished.append(t);
    }
    m_purchases = listFromJson(state.value(QStringLiteral("purchases")));
}

void PaymentQueue::save() const
{
    // A failed write is only logged; the in-memory state has already changed.
    if (!PrivateJsonFile::write(m_loadedFrom, {{"unfinished", listToJson(m_unfinished)},
                                               {"purchases", listToJson(m_purchases)}}))
        qWarning("store: the transactions could not be written");
}

void PaymentQueue::addTransactionObserver(PaymentTransactionObserver* observer)
{
    // Null and repeated observers are ignored, so each observer gets one delivery per update.
    if (!observer || m_observers.contains(observer))
        return;
    m_observers.append(observer);
    // A new observer hears of every unfinished transaction, including ones already delivered to
    // others or kept from an earlier run.
    if (!m_unfinished.isEmpty())
        deliverTo(observer, m_unfinished);
}

void PaymentQueue::removeTransactionObserver(PaymentTransactionObserver* observer)
{
    m_observers.removeAll(observer);
}

void PaymentQueue::addPayment(const StoreProduct& product)
{
    PaymentTransaction t;
    t.transactionIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    t.productIdentifier = product.productIdentifier;
    t.transactionDateMs = Clock::shared().nowMs();
    m_unfinished.append(t);
    // decide() only queues settle() or waits for the confirmer, so the outcome never arrives
    // within this call.
    deliver({t});
    decide(t, product);
}

void PaymentQueue::decide(const PaymentTransaction& purchasing, const StoreProduct& product)
{
    if (const auto outcome = StoreScript::takeNextPayment()) {
        // A scripted outcome takes precedence over the confirmer. With neither a script nor a
        // confirmer, the payment is approved.
        dispatch::mainAsync(this, [this, purchasing, outcome] { settle(purchasing, *outcome); });
        return;
    }
    if (!StoreScript::confirmer()) {
        dispatch::mainAsync(this, [this, purchasing] { settle(purchasing, PaymentOutcome::Approve); });
        return;
    }
    // Whenever the confirmer answers, its answer is sent to the main thread before the transaction
    // is settled.
    StoreScript::confirmer()(product, [this, purchasing](PaymentOutcome outcome) {
        dispatch::mainAsync(this, [this, purchasing, outcome] { settle(purchasing, outcome); });
    });
}

void PaymentQueue::settle(PaymentTransaction t, PaymentOutcome outcome)
{
    switch (outcome) {
    case PaymentOutcome::Approve:
        t.transactionState = PaymentTransactionState::Purchased;
        break;
    case PaymentOutcome::Fail:
        t.transactionState = PaymentTransactionState::Failed;
        // Fail and Cancel both end in Failed; only the error text tells them apart.
        t.errorText = QString::fromUtf8(kFailedText);
        break;
    case PaymentOutcome::Cancel:
        t.transactionState = PaymentTransactionState::Failed;
        t.errorText = QString::fromUtf8(kCancelledText);
        break;
    case PaymentOutcome::Defer:
        t.transactionState = PaymentTransactionState::Deferred;
        break;
    case PaymentOutcome::Restore:
        t.transactionState = PaymentTransactionState::Restored;
        break;
    }
    // The kept copy is updated in place. If the transaction was finished while still Purchasing,
    // nothing matches and the result is not kept as unfinished, but it is still delivered below
    // and, when purchased, still recorded.
    for (PaymentTransaction& kept : m_unfinished) {
        if (kept.transactionIdentifier == t.transactionIdentifier)
            kept = t;
    }
    if (t.transactionState == PaymentTransactionState::Purchased) {
        m_purchases.append(t);
        // The receipt is rewritten from the full purchase list each time.
        if (!StoreReceiptFile::write(m_purchases))
            qWarning("store: the receipt could not be written");
    }
    save(); // before anyone hears of it
    deliver({t});
}

void PaymentQueue::finishTransaction(const PaymentTransaction& transaction)
{
    // Matching is by id, so any copy of the transaction finishes it. An unknown id changes nothing
    // and skips the write.
    const auto removed = m_unfinished.removeIf([&](const PaymentTransaction& kept) {
        return kept.transactionIdentifier == transaction.transactionIdentifier;
    });
    if (removed > 0)
        save();
}

void PaymentQueue::deliver(const QList<PaymentTransaction>& transactions)
{
    for (PaymentTransactionObserver* observer : m_observers)
        deliverTo(observer, transactions);
}

void PaymentQueue::deliverTo(PaymentTransactionObserver* observer, const QList<PaymentTransaction>& transactions)
{
    // The list is captured by value. The observer pointer is checked against the current list when
    // the task runs, so an observer removed in between is skipped.
    dispatch::mainAsync(this, [this, observer, transactions] {
        if (m_observers.contains(observer))
            observer->paymentQueueUpdatedTransactions(*this, transactions);
    });
}

} // namespace platform
