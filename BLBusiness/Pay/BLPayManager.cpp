/*
 * Runs the gold purchase flow and the gift and room orders. buyGold() hands the goods id to
 * BLInAppPurchase. The store reports transactions to paymentQueueUpdatedTransactions(), and
 * completPurchase() stores a purchased one in BLPendingPurchases, finishes it and sends it as a
 * charge through sendCharge(). A charge whose answer settles removes its record and becomes a
 * notice on the main thread through announceCharge(). One that does not settle stays stored, and
 * timerSubmitMethod() sends it again on each tick. Each order takes a BLBalanceAnswer moment as it
 * is sent, so the balance its answer brings can be judged against later moves.
 */
#include "BLBusiness/Pay/BLPayManager.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Pay/BLAlipayManager.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Pay/BLInAppPurchase.h"
#include "BLBusiness/Pay/BLPendingPurchases.h"
#include "BLBusiness/Pay/BLWalletSettings.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLToast.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"
#include "platform/StoreReceiptFile.h"
#include "platform/Timer.h"

#include <QFile>
#include <QRegularExpression>

#include <spdlog/spdlog.h>

namespace {

constexpr const char* kKeyPayStatus = "payStatus";

// A goods id is a decimal number above 0; anything else is no goods of ours.
std::optional<qint64> goodsIdOf(const QString& productId)
{
    // With at most 18 digits the value fits a qint64. "1024" gives 1024, "0" or "000" match but
    // are refused below, and "-5" or "12a" fail the pattern.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,18}$"));
    if (!decimal.match(productId).hasMatch())
        return std::nullopt;
    const qint64 id = productId.toLongLong();
    return id > 0 ? std::optional(id) : std::nullopt;
}

QString readReceipt()
{
    QFile file(platform::StoreReceiptFile::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An empty string stands for no receipt, both when the file cannot be opened and when it is
    // too large; completPurchase() then leaves the transaction with the store. Base64 grows the
    // bytes by a third, so 8 MiB goes out as about 10.7 MiB.
    if (file.size() > BLPayManager::kMaxReceiptBytes) {
        spdlog::error("【内购】the store receipt has {} bytes, more than the {} a charge can carry", file.size(),
                      BLPayManager::kMaxReceiptBytes);
        return {};
    }
    return QString::fromLatin1(file.readAll().toBase64());
}

// The balance an order's answer carries: a whole number of gold coins, not
// below 0; none otherwise.
std::optional<qint64> answeredGold(const BLAPIResult& result)
{
    const QJsonValue gold = result.data().toObject().value(QLatin1String(BLPayManager::kChargedGoldKey));
    // Only a JSON number with a whole value not below 0 passes. 30 gives 30, while 12.5 (its
    // integer form differs), -3 or the string "30" give none.
    if (!gold.isDouble() || gold.toDouble() < 0 || gold.toDouble() != double(gold.toInteger()))
        return std::nullopt;
    return gold.toInteger();
}

} // namespace

BLPayManager& BLPayManager::sharedManager()
{
    static BLPayManager* manager = new BLPayManager; // lives as long as the process
    return *manager;
}

BLPayManager::BLPayManager()
    : m_iapQueue(std::make_unique<platform::SerialQueue>(
          QStringLiteral("self.<BLPayManager: 0x%1>").arg(quintptr(this), 0, 16)))
{
    m_verifyReceiptTimer = platform::Timer::scheduledTimer(kVerifyReceiptInterval, true,
                                                           [this](platform::Timer&) { timerSubmitMethod(); });
    m_purchase = new BLInAppPurchase(this);
    platform::PaymentQueue::defaultQueue().addTransactionObserver(this);
}

BLPayManager::~BLPayManager()
{
    // Observation ends first, so no transaction reaches a half-destroyed object. The timer goes
    // before the queue, so no tick can queue work onto a destroyed queue.
    platform::PaymentQueue::defaultQueue().removeTransactionObserver(this);
    m_verifyReceiptTimer.reset();
    m_iapQueue.reset(); // runs what is queued, then joins
}

void BLPayManager::showProgress(bool finished, const std::optional<QString>& message)
{
    // An unfinished step with a message shows it, even an empty text (the store's dialog phase
    // keeps the indicator without words). An unfinished step without one hides the indicator, and
    // a finished step hides it and toasts the message.
    if (finished) {
        BLToast::hideProgress();
        BLToast::showToast(message.value_or(QString()));
    } else if (message) {
        BLToast::showProgress(*message);
    } else {
        BLToast::hideProgress();
    }
}

void BLPayManager::buyGold(qint64 goodsId, IapCallback callback)
{
    // Replaced per purchase and never cleared, so a purchased transaction arriving later, such as
    // one the store delivers again at start, also calls the latest callback.
    m_iapCallback = std::move(callback);
    m_purchase->buyProduct(QString::number(goodsId), showProgress);
}

void BLPayManager::paymentQueueUpdatedTransactions(platform::PaymentQueue& queue,
                                                   const QList<platform::PaymentTransaction>& transactions)
{
    using State = platform::PaymentTransactionState;
    for (const platform::PaymentTransaction& transaction : transactions) {
        switch (transaction.transactionState) {
        case State::Purchasing:
            spdlog::info(kLogPurchasing);
            break;
        case State::Purchased:
            spdlog::info(kLogPurchased);
            // A purchased transaction is not finished here: completPurchase() finishes it once its
            // record is stored, or when it is no goods of ours.
            completPurchase(true, queue, transaction);
            break;
        case State::Failed:
            spdlog::info(kLogFailed);
            queue.finishTransaction(transaction);
            completPurchase(false, queue, transaction);
            break;
        case State::Restored:
            spdlog::info(kLogRestored);
            queue.finishTransaction(transaction);
            BLToast::hideProgress(); // no purchase follows: the indicator must not stay
            break;
        case State::Deferred:
            BLToast::hideProgress(); // the approval may take days
            break;
        }
    }
}

void BLPayManager::completPurchase(bool purchased, platform::PaymentQueue& queue,
                                   const platform::PaymentTransaction& transaction)
{
    BLToast::hideProgress();
    if (!purchased)
        return;
    // An id that is no goods id could never be charged, so it is finished and dropped rather than
    // kept with the store.
    const std::optional<qint64> goodsId = goodsIdOf(transaction.productIdentifier);
    if (!goodsId) {
        spdlog::warn("【内购】a purchase of an unknown product is finished and dropped");
        queue.finishTransaction(transaction);
        return;
    }
    BLPendingPurchases::Record record{readReceipt(), BLUserInfo::accessToken(), BLUserInfo::uidString(),
                                      transaction.transactionIdentifier, transaction.productIdentifier};
    if (record.receipt.isEmpty() || record.token.isEmpty() || record.transactionId.isEmpty()) {
        // Charged but not credited: left unfinished, the store delivers it
        // again at the next start. The user hears of it, and whom to ask.
        spdlog::error("【内购】purchase {} is paid but cannot be credited now and stays with the store: receipt {}, "
                      "token {}",
                      record.transactionId.toStdString(), record.receipt.isEmpty() ? "missing" : "present",
                      record.token.isEmpty() ? "missing" : "present");
        BLToast::showToast(BLWalletSettings::chargeHelp());
        return;
    }
    // Stored before finishing: if the process ends after finishTransaction(), the record is what
    // the timer sends again, whereas finishing first could lose a paid purchase.
    BLPendingPurchases::store(record);
    queue.finishTransaction(transaction);
    if (m_iapCallback)
        m_iapCallback(true, std::nullopt);
    sendCharge(*goodsId, record.receipt, record.transactionId, record.uid.toLongLong());
}

bool BLPayManager::settles(const BLAPIResult& result)
{
    // A failed result, or a body that is not a non-empty object, never settles, and the record
    // stays for the next timer pass.
    if (!result.isSucceeded() || !result.data().isObject() || result.data().toObject().isEmpty())
        return false;
    const QJsonValue status = result.data().toObject().value(QLatin1String(kKeyPayStatus));
    if (status.isUndefined() || status.isNull())
        return true; // missing reads as 0
    // A string is parsed and a number taken as it is, while a bool, array or object reads as 1. So
    // 0, -1 and "-1" settle, and 2 does not.
    const qint64 payStatus = status.isString() ? status.toString().toLongLong() : status.toInteger(1);
    return payStatus == 0 || payStatus == -1;
}

void BLPayManager::announceCharge(const BLAPIResult& result, qint64 buyer, BLBalanceAnswer::Moment sent)
{
    QVariantMap userInfo{{QString::fromLatin1(kChargedUserKey), buyer}};
    if (const std::optional<qint64> gold = answeredGold(result))
        userInfo.insert(QString::fromLatin1(kChargedGoldKey), *gold);
    // The check must run before chargeCredited(), which would make this order's own moment look
    // old. Example: charge A is sent at moment 5 and charge B at 7, and B is answered and credited
    // first. When A answers, isCurrent(5) is false, so A's notice goes out without gold and the
    // screens read again.
    platform::dispatch::onMain([userInfo, buyer, sent]() mutable {
        // A second charge answered first brought a newer balance.
        if (!BLBalanceAnswer::isCurrent(sent, buyer))
            userInfo.remove(QString::fromLatin1(kChargedGoldKey));
        // Before the notice: a read sent in answer to it comes after the
        // charge, and a read sent before it no longer brings gold.
        BLBalanceAnswer::chargeCredited(buyer);
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kGoldChargedNotification), nullptr,
                                                           userInfo);
    });
}

std::optional<qint64> BLPayManager::chargedGold(const platform::Notification& notification)
{
    const QVariant gold = notification.userInfo.value(QString::fromLatin1(kChargedGoldKey));
    if (!gold.isValid())
        return std::nullopt;
    return gold.toLongLong();
}

std::optional<qint64> BLPayManager::chargedUser(const platform::Notification& notification)
{
    const QVariant uid = notification.userInfo.value(QString::fromLatin1(kChargedUserKey));
    if (!uid.isValid())
        return std::nullopt;
    return uid.toLongLong();
}

bool BLPayManager::isChargeOf(const platform::Notification& notification, qint64 uid)
{
    // Comparing with an empty optional is false, so a notice without a buyer matches nobody; a uid
    // of 0 or less never matches.
    return uid > 0 && chargedUser(notification) == uid;
}

void BLPayManager::sendCharge(qint64 goodsId, const QString& receipt, const QString& transactionId, qint64 buyer)
{
    // Taken before the request goes out, so a charge credited or gold spent while it is in flight
    // makes its answered balance old.
    const BLBalanceAnswer::Moment sent = BLBalanceAnswer::readSent();
    BLAPIManager::createOrderForChargeWithGoodsID(goodsId, receipt, [transactionId, buyer,
                                                                     sent](const BLAPIResult& result) {
        if (settles(result)) {
            // Only this transaction's record is removed; an answer that does not settle leaves the
            // record for the timer to send again.
            BLPendingPurchases::remove(transactionId);
            announceCharge(result, buyer, sent);
        } else {
            spdlog::info("【内购】charge of transaction {} not settled: code {}", transactionId.toStdString(),
                         result.code());
        }
    });
}

void BLPayManager::timerSubmitMethod()
{
    // Runs on the serial queue, one pass at a time. Token and uid are read once per pass, and each
    // pass sends a record again until an answer settles it.
    m_iapQueue->async([this] {
        const QString token = BLUserInfo::accessToken();
        const qint64 uid = BLUserInfo::uid();
        for (const BLPendingPurchases::Record& record : BLPendingPurchases::records()) {
            const std::optional<qint64> goodsId = goodsIdOf(record.productId);
            // Skipped records stay stored: a product id that is no goods id, an empty receipt, or
            // a record of neither the current token nor the signed-in user.
            if (!goodsId || record.receipt.isEmpty()
                || !BLPendingPurchases::belongsToSession(record, token, uid))
                continue;
            sendCharge(*goodsId, record.receipt, record.transactionId, uid);
        }
    });
}

QString BLPayManager::buyGift(qint64 giftId, qint64 inRoom, qint64 forUser, GiftCallback callback)
{
    // The service takes the gold of the session the request carries.
    const GiftGold asked{std::nullopt, BLUserInfo::uid(), BLBalanceAnswer::readSent()};
    return BLAPIManager::createOrderForGiftWithRoomID(
        inRoom, giftId, forUser, [callback, asked](const BLAPIResult& result) {
            if (!callback)
                return;
            // Success passes the answered balance, if any, with the same buyer and moment; failure
            // passes the service's message and no gold.
            if (result.isSucceeded())
                callback(true, std::nullopt, GiftGold{answeredGold(result), asked.buyer, asked.sent});
            else
                callback(false, result.message(), asked);
        });
}

QString BLPayManager::buyRoom(qint64 roomId, PayCallback callBack)
{
    BLAlipayManager& alipay = BLAlipayManager::sharedManager();
    return alipay.fetchAlpipayRASOrderStringWithRoomID(
        roomId, [&alipay, callBack](const QString& orderString, const BLAPIResult& result) {
            auto answer = [callBack](const BLPayResult& payResult) {
                if (callBack)
                    callBack(payResult);
            };
            // A failure to get the order text answers with kCodeFailed and shows no toast; only a
            // failure of the payment itself is toasted below.
            if (!result.isSucceeded()) {
                answer(BLPayResult(BLPayResult::kCodeFailed, result.message()));
                return;
            }
            if (orderString.isEmpty()) {
                // A success without an order text: the caller hears of it.
                spdlog::error(BLAlipayManager::kLogEmptyOrder);
                answer(BLPayResult(BLPayResult::kCodeFailed, BLAlipayManager::failureText()));
                return;
            }
            alipay.buyProductWithOrderString(orderString, [answer](const BLPayResult& payResult) {
                if (!payResult.isSucceeded()) {
                    // An empty message from the payment flow is replaced by BLAlipayManager's
                    // failure text.
                    BLToast::showToast(payResult.message().isEmpty() ? BLAlipayManager::failureText()
                                                                     : payResult.message());
                }
                answer(payResult);
            });
        });
}

bool BLPayManager::handleOpenURL(const QUrl& url)
{
    return BLAlipayManager::sharedManager().handleOpenURL(url);
}
