/*
 * Configuration and playback-record operations: the first two send their endpoint with no values,
 * while the record ones hand the caller's JSON object to sendDictionary to go as it is.
 */
#include "BLBusiness/API/BLAPIManager.h"

using Id = BLAPIEndpointId;

QString BLAPIManager::getConfigWithCallback(Callback callback)
{
    return send(Id::ConfigurationQuery, {}, std::move(callback));
}

QString BLAPIManager::fetchAdsWithCallBack(Callback callBack)
{
    return send(Id::Homepage, {}, std::move(callBack));
}

QString BLAPIManager::writeRecordMessge(const QJsonObject& record, Callback callBack)
{
    return sendDictionary(Id::WriteRecord, record, std::move(callBack));
}

QString BLAPIManager::readRecordMessge(const QJsonObject& query, Callback callBack)
{
    return sendDictionary(Id::ReadRecord, query, std::move(callBack));
}
