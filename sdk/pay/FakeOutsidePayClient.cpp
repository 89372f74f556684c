/*
 * Test payment client: payOrder records the order and scheme and answers the currently set result
 * on a later main-loop turn, and return URLs go through the shared resultFromUrl.
 */
#include "sdk/pay/FakeOutsidePayClient.h"

#include "platform/Dispatch.h"

namespace sdk::pay {

void FakeOutsidePayClient::payOrder(const QString& orderString, const QString& scheme, ResultCallback callback)
{
    m_orders.append(orderString);
    m_schemes.append(scheme);
    // The result is captured now, so a later setNextResult does not change this answer.
    platform::dispatch::mainAsync(this, [callback, result = m_next] {
        if (callback)
            callback(result);
    });
}

void FakeOutsidePayClient::processOrderWithPaymentResult(const QUrl& url, ResultCallback callback)
{
    const QJsonValue result = resultFromUrl(url);
    platform::dispatch::mainAsync(this, [callback, result] {
        if (callback)
            callback(result);
    });
}

} // namespace sdk::pay
