/*
 * Fetches a user's follow or fan list page by page and sends follow, unfollow and follow-status
 * requests, each callback passed through answerFor with this service. A pull-down asks a
 * first-page state built from the stored paging and the given uid. A drag-up or fetchDataWithForce
 * asks the stored paging and list kind. All three go through fetchPage, which picks the API call
 * by list kind and hands the stored paging, the asked state and the result to answerPage.
 */
#include "BLBusiness/Services/BLFriendService.h"

#include "BLBusiness/API/BLAPIManager.h"

using BLServiceSupport::answerFor;

QString BLFriendService::fetchDataForPullDownWithUID(qint64 uid, bool type, bool force, ListCallback callback)
{
    // Whose list and its first page take the place of the paging only when
    // that page comes.
    return fetchPage(BLServiceSupport::firstPageOf(m_paging, uid), type, force, std::move(callback));
}

QString BLFriendService::fetchDataForDragUpWithCallback(ListCallback callback)
{
    // Drag-up always passes force true, with the stored paging and list kind.
    return fetchDataWithForce(true, std::move(callback));
}

QString BLFriendService::fetchDataWithForce(bool force, ListCallback callback)
{
    return fetchPage(m_paging, m_followList, force, std::move(callback));
}

QString BLFriendService::fetchPage(const BLServiceSupport::BLPagingState& asked, bool followList, bool force,
                                   ListCallback callback)
{
    auto answer = answerFor<BLFriendService>(
        this, [asked, followList, callback = std::move(callback)](BLFriendService* alive, const BLAPIResult& result) {
            // When `alive` is null, nothing is stored and the caller never hears the answer.
            if (!alive)
                return;
            // The kind is stored only with a dictionary body. So after a failed pull-down of fans,
            // a drag-up still fetches follows.
            if (BLServiceSupport::dictionaryBody(result))
                alive->m_followList = followList;
            BLServiceSupport::answerPage(alive->m_paging, asked, result, callback);
        });
    // True picks the follow list and false the fan list; both calls take the same arguments.
    const auto fetch = followList ? &BLAPIManager::fetchFollowListWithUID : &BLAPIManager::fetchFanListWithUID;
    return own(fetch(asked.uID, asked.cursor, asked.pageIndex, BLServiceSupport::kPageSize, force, std::move(answer)));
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
                // A dictionary body answers its "isFollow" value; any other result becomes an
                // unusable answer carrying the result.
                if (const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result)) {
                    callback(BLServiceSupport::valueAnswer(BLDictionary::boolForKey(*body, QStringLiteral("isFollow"))));
                    return;
                }
                callback(BLServiceSupport::unusableAnswer<bool>(result));
            })));
}
