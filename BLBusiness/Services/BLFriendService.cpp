#include "BLBusiness/Services/BLFriendService.h"

#include "BLBusiness/API/BLAPIManager.h"

using BLServiceSupport::answerFor;

QString BLFriendService::fetchDataForPullDownWithUID(qint64 uid, bool type, bool force, ListCallback callback)
{
    // The cursor stays: the first page is asked for without one anyway.
    m_paging.pageIndex = 1;
    m_paging.uID = uid;
    m_followList = type;
    return fetchDataWithForce(force, std::move(callback));
}

QString BLFriendService::fetchDataForDragUpWithCallback(ListCallback callback)
{
    return fetchDataWithForce(true, std::move(callback));
}

QString BLFriendService::fetchDataWithForce(bool force, ListCallback callback)
{
    auto answer = answerFor<BLFriendService>(
        this, [callback = std::move(callback)](BLFriendService* alive, const BLAPIResult& result) {
            if (alive)
                BLServiceSupport::answerPage(alive->m_paging, result, callback);
        });
    const auto fetch = m_followList ? &BLAPIManager::fetchFollowListWithUID : &BLAPIManager::fetchFanListWithUID;
    return own(fetch(m_paging.uID, m_paging.cursor, m_paging.pageIndex, BLServiceSupport::kPageSize, force,
                     std::move(answer)));
}

QString BLFriendService::followUser(qint64 uid, SuccessCallback callback)
{
    return own(BLAPIManager::followUser(
        uid, answerFor<BLFriendService>(this, BLServiceSupport::successAnswer<BLFriendService>(std::move(callback)))));
}

QString BLFriendService::unFollowUser(qint64 uid, SuccessCallback callback)
{
    return own(BLAPIManager::unFollowUser(
        uid, answerFor<BLFriendService>(this, BLServiceSupport::successAnswer<BLFriendService>(std::move(callback)))));
}

QString BLFriendService::fetchFollowStatusFromUser(qint64 fromUid, qint64 toUser, FollowStatusCallback callback)
{
    return own(BLAPIManager::fetchFollowStatusFromUser(
        fromUid, toUser,
        answerFor<BLFriendService>(
            this, [callback = std::move(callback)](BLFriendService* alive, const BLAPIResult& result) {
                if (!callback)
                    return;
                if (const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result)) {
                    callback(BLServiceSupport::valueAnswer(BLDictionary::boolForKey(*body, QStringLiteral("isFollow"))));
                    return;
                }
                callback(BLServiceSupport::unusableAnswer<bool>(result));
            })));
}
