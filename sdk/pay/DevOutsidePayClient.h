#pragma once
// The outside payment service stand-in. Paying an order text really pays
// it: the stand-in first sends the service's payment notice (POST
// "/pay/notify" on the stand-in service with the order's id and amount, a
// trade number of its own and the status "paid", signed with the notify
// secret it shares with the service, see devserver/PROTOCOL.md), and
// answers "9000" only once the notice was taken. The secret is the setting
// BL_DEV_PAY_NOTIFY_SECRET (the service's --pay-notify-secret or its data
// folder's pay-notify.secret); it stays inside this stand-in, as it stays
// inside the payment side's servers. What the user does next is scripted (tests, the automation hook
// "outsidePay"); unscripted, the payment goes through:
//
//   Paid          notice, then {"resultStatus": "9000", "memo": ...} at once
//   PaidByReturn  notice, then bemolive://safepay?resultStatus=9000&memo=...
//                 handed to the application's URL entry
//   Cancelled     {"resultStatus": "6001", "memo": "用户中途取消"}, no notice
//   Failed        {"resultStatus": "4000", "memo": "订单支付失败"}, no notice
//   NotADictionary  a bare text as the result
//
// A notice the service refuses answers "4000" with the service's message.
// The notice goes to loopback addresses only. Main thread only.
#include "sdk/pay/OutsidePayClient.h"

#include <QList>
#include <QObject>

#include "platform/ApplicationNetwork.h"

namespace sdk::pay {

class DevOutsidePayClient : public QObject, public OutsidePayClient {
    Q_OBJECT
public:
    enum class Outcome { Paid, PaidByReturn, Cancelled, Failed, NotADictionary };

    static constexpr const char* kNoticePath = "/pay/notify";
    static constexpr const char* kNotifySecretSetting = "BL_DEV_PAY_NOTIFY_SECRET";
    static constexpr const char* kNoticePaid = "paid";

    // The stand-in service's address (scheme, host and port).
    explicit DevOutsidePayClient(QUrl serviceRoot, QObject* parent = nullptr);

    void payOrder(const QString& orderString, const QString& scheme, ResultCallback callback) override;
    void processOrderWithPaymentResult(const QUrl& url, ResultCallback callback) override;

    static void scriptNext(Outcome outcome);
    // "paid", "paidByReturn", "cancelled", "failed", "notADictionary".
    static bool scriptNext(const QString& word);
    static void resetScript();

    // The notice's form body for an order text; the trade number is the
    // payment side's.
    static QByteArray noticeBody(const QString& orderString, const QString& tradeNo, const QByteArray& notifySecret);

private:
    static QString newTradeNumber();
    void sendNotice(const QString& orderString, std::function<void(bool taken, const QString& message)> done);
    void answer(Outcome outcome, const QString& scheme, const QString& memo, const ResultCallback& callback);

    QUrl m_serviceRoot;
    platform::ApplicationNetwork m_network;
};

} // namespace sdk::pay
