/*
 * Creates the three kinds of order. Each tags its request with an order type and hands it to the
 * shared send path, returning the request id. Room and charge orders also name a pay channel.
 */
#include "BLBusiness/API/BLAPIManager.h"

using Id = BLAPIEndpointId;

namespace {

// "orderType" and "payChannel" of the three orders.
constexpr qint64 kOrderTypeCharge = 1;
constexpr qint64 kOrderTypeGift = 2;
constexpr qint64 kOrderTypeRoom = 3;
constexpr qint64 kPayChannelOutside = 2;
constexpr qint64 kPayChannelStore = 3;

} // namespace

QString BLAPIManager::createOrderForRoomWithRoomID(qint64 roomId, Callback callback)
{
    return send(Id::CreateRoomOrder, {{"orderType", kOrderTypeRoom}, {"roomId", roomId}, {"payChannel", kPayChannelOutside}},
                std::move(callback));
}

QString BLAPIManager::createOrderForChargeWithGoodsID(qint64 goodsId, const QString& receipt, Callback callback)
{
    // The charge order is the only one that sends a receipt. The gift order, below, names no pay
    // channel but sends the receiving user's id.
    return send(Id::CreateChargeOrder,
                {{"orderType", kOrderTypeCharge}, {"goodsId", goodsId}, {"payChannel", kPayChannelStore}, {"receipt", receipt}},
                std::move(callback));
}

QString BLAPIManager::createOrderForGiftWithRoomID(qint64 roomId, qint64 goodsID, qint64 receiveUser, Callback callback)
{
    return send(Id::CreateGiftOrder,
                {{"orderType", kOrderTypeGift}, {"goodsId", goodsID}, {"roomId", roomId}, {"receiveId", receiveUser}},
                std::move(callback));
}
