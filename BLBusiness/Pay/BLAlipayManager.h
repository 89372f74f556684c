#pragma once
// The companion of the outside payment service's client: places room
// orders, hands their signed order text to the service, and turns the
// service's result (answered directly or through the return URL
// bemolive://safepay?...) into a BLPayResult for the callback of the last
// room payment. A return URL only reports; nothing is granted on it, the
// service's own notice to the backend pays the order.
//
// The client is the stand-in of sdk/pay, reaching the stand-in service at
// the API root's address, unless a test sets another. Main thread only.
#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Pay/BLPayResult.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace sdk::pay {
class OutsidePayClient;
}

class BLAlipayManager {
public:
    using Block = std::function<void(const BLPayResult& result)>;
    using OrderCallback = std::function<void(const QString& orderString, const BLAPIResult& result)>;

    static constexpr const char* kAppScheme = "bemolive";
    static constexpr const char* kReturnHost = "safepay";
    static constexpr const char* kKeyPayParams = "payParams";
    static constexpr const char* kLogEmptyOrder = "【支付宝支付】--- 字符串为空错误";

    static BLAlipayManager& sharedManager();
    // "支付宝支付失败", localised.
    static QString failureText();

    QString fetchAlpipayRASOrderStringWithRoomID(qint64 roomId, OrderCallback callBack);
    void buyProductWithOrderString(const QString& orderString, Block callBack);
    void dealWithDictionary(const QJsonValue& resultDic);
    bool handleOpenURL(const QUrl& url);

    const Block& block() const { return m_block; }
    void setBlock(Block block) { m_block = std::move(block); }

    // Null restores the stand-in.
    void setClient(std::shared_ptr<sdk::pay::OutsidePayClient> client);
    sdk::pay::OutsidePayClient& client();

private:
    BLAlipayManager() = default;

    Block m_block;
    std::shared_ptr<sdk::pay::OutsidePayClient> m_client;
};
