#pragma once
// The outside payment client for in-process tests: records what it was
// asked and answers the value set for it (a paid dictionary by default) on
// the main thread.
#include "sdk/pay/OutsidePayClient.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

namespace sdk::pay {

class FakeOutsidePayClient : public QObject, public OutsidePayClient {
    Q_OBJECT
public:
    using QObject::QObject;

    void payOrder(const QString& orderString, const QString& scheme, ResultCallback callback) override;
    void processOrderWithPaymentResult(const QUrl& url, ResultCallback callback) override;

    void setNextResult(const QJsonValue& result) { m_next = result; }
    const QStringList& paidOrders() const { return m_orders; }
    const QStringList& schemes() const { return m_schemes; }

private:
    QJsonValue m_next = QJsonObject{{kKeyResultStatus, QString::fromLatin1(kStatusPaid)}, {kKeyMemo, "支付成功"}};
    QStringList m_orders;
    QStringList m_schemes;
};

} // namespace sdk::pay
