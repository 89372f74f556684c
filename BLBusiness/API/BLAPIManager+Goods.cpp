/*
 * Goods operations: the goods list passes the caller's force flag, which its Caller row lets
 * decide the filter.
 */
#include "BLBusiness/API/BLAPIManager.h"

using Id = BLAPIEndpointId;

QString BLAPIManager::fetchGoodsListWithType(qint64 type, bool force, Callback callback)
{
    return send(Id::GoodsList, {{"typeId", type}}, std::move(callback), force);
}

QString BLAPIManager::fetchWalletBalanceWithCallback(Callback callback)
{
    return send(Id::WalletBalance, {}, std::move(callback));
}
