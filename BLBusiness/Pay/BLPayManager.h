#pragma once
// The process-wide payment manager, created at launch so that its store
// observation and its re-submission timer run for the whole process.
//
// Gold: buyGold() asks the store for the package whose product id is the
// goods id in decimal; the shared progress indicator follows the request.
// A purchased transaction is written down as a pending purchase
// (BLPendingPurchases) before it is finished with the store, then sent as a
// charge order; an answer that settles it (success, a body, "payStatus"
// missing, 0 or -1) removes that purchase's record only. Every 30 s the
// pending purchases of the signed-in session are sent again from the serial
// queue `iapQueue`, each with the receipt stored with it.
//
// Orders: gift orders and room orders (through BLAlipayManager), each
// request answered on its own; a gift order's answer brings the buyer's
// balance after it (GiftGold). handleOpenURL() claims the outside payment
// service's return URL (host "safepay"), which only reports a result.
//
// Lifetime and threads: main thread, except the timer's work on `iapQueue`,
// which reads the defaults and starts requests (their answers come on the
// main thread). sharedManager() is the process's one; tests build their
// own, which stop observing the store when destroyed.
#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Pay/BLPayResult.h"
#include "platform/PaymentQueue.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class SerialQueue;
class Timer;
struct Notification;
}
class BLInAppPurchase;

class BLPayManager : public QObject, public platform::PaymentTransactionObserver {
    Q_OBJECT
public:
    using IapCallback = std::function<void(bool succeeded, const std::optional<QString>& message)>;
    // The buyer's gold as a gift order's answer tells it: the balance the
    // service holds once the order is paid, when the answer carries one. It
    // is a read of the balance sent with the order (BLBalanceAnswer): the
    // buyer is the user signed in as the order went out, `sent` its moment.
    struct GiftGold {
        std::optional<qint64> gold;
        qint64 buyer = 0;
        BLBalanceAnswer::Moment sent = 0;
    };
    using GiftCallback =
        std::function<void(bool succeeded, const std::optional<QString>& message, const GiftGold& gold)>;
    using PayCallback = std::function<void(const BLPayResult& result)>;

    static constexpr const char* kAlipayReturnHost = "safepay";
    static constexpr double kVerifyReceiptInterval = 30.0;
    // Posted on the main thread when a charge order settles: the buyer's
    // wallet holds the new gold from then on (the store's approval comes
    // earlier). The notification's user info names the buyer under "uid":
    // the user signed in when the order was sent, whose wallet the service
    // credited (read it with chargedUser()). When the answer carries the
    // balance, it is under "gold" (chargedGold()). The buyer may have
    // signed out meanwhile: a screen takes the notice only for its own
    // user (isChargeOf()). The notice is newer than every read of the
    // balance sent before it (BLBalanceAnswer).
    static constexpr const char* kGoldChargedNotification = "gold_charged";
    static constexpr const char* kChargedGoldKey = "gold";
    static constexpr const char* kChargedUserKey = "uid";
    // The largest store receipt sent: a receipt lists every purchase made
    // with the store account and grows with each; 8 MiB of it in Base64
    // still fits the service's 12 MiB request.
    static constexpr qint64 kMaxReceiptBytes = 8 * 1024 * 1024;
    // Log texts of the transaction states.
    static constexpr const char* kLogPurchasing = "正在请求付费信息";
    static constexpr const char* kLogPurchased = "交易完成";
    static constexpr const char* kLogFailed = "交易失败";
    static constexpr const char* kLogRestored = "已经购买过商品";

    static BLPayManager& sharedManager();

    BLPayManager();
    ~BLPayManager() override;

    // Gold
    void buyGold(qint64 goodsId, IapCallback callback);
    void timerSubmitMethod();
    void paymentQueueUpdatedTransactions(platform::PaymentQueue& queue,
                                         const QList<platform::PaymentTransaction>& transactions) override;

    // Orders
    QString buyGift(qint64 giftId, qint64 inRoom, qint64 forUser, GiftCallback callback);
    QString buyRoom(qint64 roomId, PayCallback callBack);
    bool handleOpenURL(const QUrl& url);

    BLInAppPurchase* purchase() const { return m_purchase; }
    platform::Timer* verifyReceiptTimer() const { return m_verifyReceiptTimer.get(); }
    platform::SerialQueue& iapQueue() const { return *m_iapQueue; }
    const IapCallback& iapCallback() const { return m_iapCallback; }

    // The settlement rule of a charge order's answer: whether it settles
    // the purchase.
    static bool settles(const BLAPIResult& result);
    // The balance a gold-charged notification carries, if any.
    static std::optional<qint64> chargedGold(const platform::Notification& notification);
    // The buyer a gold-charged notification names, if any.
    static std::optional<qint64> chargedUser(const platform::Notification& notification);
    // Whether the notification tells of a charge of that user (an id
    // above 0); one that names nobody is nobody's.
    static bool isChargeOf(const platform::Notification& notification, qint64 uid);

private:
    void completPurchase(bool purchased, platform::PaymentQueue& queue, const platform::PaymentTransaction& transaction);
    // The buyer is the user signed in as the order goes out: the service
    // credits the session the request carries.
    void sendCharge(qint64 goodsId, const QString& receipt, const QString& transactionId, qint64 buyer);
    static void showProgress(bool finished, const std::optional<QString>& message);
    // The balance a charge's answer brings is a read of it too, sent with
    // the order: older than a move of the buyer's balance since, it goes
    // out without the balance, and the screens read it again.
    static void announceCharge(const BLAPIResult& result, qint64 buyer, BLBalanceAnswer::Moment sent);

    std::unique_ptr<platform::SerialQueue> m_iapQueue;
    std::unique_ptr<platform::Timer> m_verifyReceiptTimer;
    BLInAppPurchase* m_purchase = nullptr;
    IapCallback m_iapCallback;
};
