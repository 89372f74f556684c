/*
 * Runs a room payment through an outside payment client: it asks the backend for an order's signed
 * text, passes that text to the client, and turns the client's result dictionary into a
 * BLPayResult for the stored callback. Results arrive either from the payOrder callback or from a
 * return URL given to handleOpenURL, and both paths end in dealWithDictionary. The one shared
 * manager keeps the client, created on first use, and the last callback, which each new payment
 * replaces.
 */
#include "BLBusiness/Pay/BLAlipayManager.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLocalization.h"
#include "sdk/pay/DevOutsidePayClient.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <spdlog/spdlog.h>

namespace {

constexpr const char* kFailureText = "支付宝支付失败";
// Result status that marks the payment as done; any other value leaves the result failed.
constexpr qint64 kPaidStatus = 9000;

// The stand-in service answers at the API root's scheme, host and port.
QUrl serviceRoot()
{
    // Keeps only scheme, host and port, dropping the API root's path, so the client is addressed
    // at the server root.
    const QUrl api(BLHttpSettings::apiRoot());
    QUrl root;
    root.setScheme(api.scheme());
    root.setHost(api.host());
    root.setPort(api.port());
    return root;
}

QString describe(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Used for the log line in dealWithDictionary.
    return value.isString() ? value.toString() : QStringLiteral("(not a dictionary)");
}

} // namespace

BLAlipayManager& BLAlipayManager::sharedManager()
{
    // Created on first call and never deleted, so no destructor runs at exit.
    static BLAlipayManager* manager = new BLAlipayManager; // lives as long as the process
    return *manager;
}

QString BLAlipayManager::failureText()
{
    return BLLocalizedString(QString::fromUtf8(kFailureText));
}

void BLAlipayManager::setClient(std::shared_ptr<sdk::pay::OutsidePayClient> client)
{
    m_client = std::move(client);
}

sdk::pay::OutsidePayClient& BLAlipayManager::client()
{
    // Created on first use, and again after setClient(nullptr), since the check runs on every
    // call.
    if (!m_client)
        m_client = std::make_shared<sdk::pay::DevOutsidePayClient>(serviceRoot());
    return *m_client;
}

QString BLAlipayManager::fetchAlpipayRASOrderStringWithRoomID(qint64 roomId, OrderCallback callBack)
{
    return BLAPIManager::createOrderForRoomWithRoomID(roomId, [callBack](const BLAPIResult& result) {
        QString orderString;
        // The order text stays empty on a failed request, when data is not an object, or when
        // payParams is missing or not a string; the callback still runs with the raw result.
        if (result.isSucceeded() && result.data().isObject()) {
            const QJsonValue params = result.data().toObject().value(QLatin1String(kKeyPayParams));
            if (params.isString())
                orderString = params.toString();
        }
        if (callBack)
            callBack(orderString, result);
    });
}

void BLAlipayManager::buyProductWithOrderString(const QString& orderString, Block callBack)
{
    // An empty order is logged and dropped without calling back, and the previous callback stays
    // stored.
    if (orderString.isEmpty()) {
        spdlog::error(kLogEmptyOrder);
        return;
    }
    // Stored before payOrder, so an answer delivered during the call already finds it; a second
    // payment replaces the first's callback, so a late result of the first goes to the second's.
    m_block = std::move(callBack);
    client().payOrder(orderString, QString::fromLatin1(kAppScheme),
                      [this](const QJsonValue& result) { dealWithDictionary(result); });
}

void BLAlipayManager::dealWithDictionary(const QJsonValue& resultDic)
{
    spdlog::info("【支付宝支付】--- 支付宝客户端回调的信息 = {}", describe(resultDic).toStdString());
    // Starts failed with no message; only a paid status changes the code.
    BLPayResult result(BLPayResult::kCodeFailed, QString());
    const QJsonObject dictionary = resultDic.toObject();
    if (resultDic.isObject() && !dictionary.isEmpty()) {
        const QJsonValue status = dictionary.value(QLatin1String(sdk::pay::OutsidePayClient::kKeyResultStatus));
        // The status must be a non-empty string whose integer value is exactly 9000: "9000" pays,
        // while a JSON number 9000, or "abc" (toLongLong gives 0), stays failed.
        if (status.isString() && !status.toString().isEmpty() && status.toString().toLongLong() == kPaidStatus)
            result.setCode(BLPayResult::kCodePaid);
        // The memo becomes the message even on failure, empty when it is missing or not a string.
        result.setMessage(dictionary.value(QLatin1String(sdk::pay::OutsidePayClient::kKeyMemo)).toString());
    } else {
        // A non-object or empty answer gets the localised failure text.
        result.setMessage(failureText());
    }
    if (m_block)
        m_block(result);
}

bool BLAlipayManager::handleOpenURL(const QUrl& url)
{
    // URLs with any other host return false and are left untouched.
    if (!url.isValid() || url.host() != QLatin1String(kReturnHost))
        return false;
    client().processOrderWithPaymentResult(url, [this](const QJsonValue& result) { dealWithDictionary(result); });
    // True means the URL was handed to the client, not that the payment succeeded.
    return true;
}
