#pragma once
// Goods, the wallet balance and orders: gold charges settled by a store
// receipt, gifts paid in gold, and room orders for the outside payment
// service, with the refunds owed for lives that will not be heard.
#include "devserver/EndpointGroup.h"

namespace devserver {

class WalletEndpoints : public EndpointGroup {
public:
    enum OrderType { Charge = 1, Gift = 2, RoomTicket = 3 };
    enum GoodsType { GiftGoods = 1, GoldGoods = 2 };
    // "status" of an order row; a room order is paid once the outside
    // payment service has settled it.
    static constexpr int kOrderPending = 0;
    static constexpr int kOrderPaid = 1;
    // A paid room order of a live that will not be heard: the payment side
    // owes the buyer the money back, and then has given it back.
    static constexpr int kOrderRefundOwed = 2;
    static constexpr int kOrderRefunded = 3;
    // "payStatus" of a charge: settled (credited now or before), or refused
    // for good (the client drops the purchase either way).
    static constexpr int kPaySettled = 0;
    static constexpr int kPayRefused = -1;

    // The outside payment service's notice that a room order was paid.
    static constexpr const char* kPayNoticePath = "/pay/notify";
    // The "status" of a payment notice: the trade was paid, or an owed
    // refund was given back.
    static constexpr const char* kNoticePaid = "paid";
    static constexpr const char* kNoticeRefunded = "refunded";
    // Where the payment side asks for the refunds owed.
    static constexpr const char* kRefundsPath = "/pay/refunds";

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

    // The store stand-in's catalogue of the gold packages: product id = the
    // goods id in decimal.
    static bool writeStoreCatalogue(Database& db, const QString& path);

private:
    ApiReply goodsList(ApiRequest& request);
    ApiReply balance(ApiRequest& request);
    ApiReply createOrder(ApiRequest& request);
    ApiReply charge(ApiRequest& request);
    ApiReply gift(ApiRequest& request);
    ApiReply roomOrder(ApiRequest& request);
    ApiReply payNotice(ApiRequest& request);
    ApiReply refundsOwed(ApiRequest& request);
    void settleRoomOrder(qint64 orderId, const QString& tradeNo, qint64 amount);
    void refundRoomOrder(qint64 orderId, const QString& tradeNo, qint64 amount);

    QVariantMap requireGoods(qint64 goodsId, GoodsType type);
};

} // namespace devserver
