#pragma once
// The outside payment service's client library, as the application uses
// it: pay an order text, and read the result out of the service's return
// URL. Both answer a result value, normally a dictionary with
// "resultStatus" (a text; "9000" is paid) and "memo" (a text to show); a
// caller must cope with any other value. Answers come on the main thread.
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>

namespace sdk::pay {

class OutsidePayClient {
public:
    using ResultCallback = std::function<void(const QJsonValue& result)>;

    static constexpr const char* kKeyResultStatus = "resultStatus";
    static constexpr const char* kKeyMemo = "memo";
    static constexpr const char* kStatusPaid = "9000";
    static constexpr const char* kReturnHost = "safepay";

    virtual ~OutsidePayClient() = default;

    // Pays the order; `scheme` is the application's URL scheme the service
    // returns to.
    virtual void payOrder(const QString& orderString, const QString& scheme, ResultCallback callback) = 0;
    virtual void processOrderWithPaymentResult(const QUrl& url, ResultCallback callback) = 0;

    // The result carried by a return URL: its "resultStatus" and "memo"
    // query items as texts; a URL without either gives an empty dictionary.
    static QJsonValue resultFromUrl(const QUrl& url);
};

} // namespace sdk::pay
