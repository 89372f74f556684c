#include "BLBusiness/Services/BLLiveListService.h"

#include "BLBusiness/API/BLAPIManager.h"

using BLServiceSupport::answerFor;

QString BLLiveListService::fetchDataForPullDownWithUID(qint64 uid, bool force, ListCallback callback)
{
    m_paging.pageIndex = 1;
    m_paging.uID = uid;
    return fetchDataWithForce(force, std::move(callback));
}

QString BLLiveListService::fetchDataForDragUpWithCallback(ListCallback callback)
{
    return fetchDataWithForce(true, std::move(callback));
}

QString BLLiveListService::fetchDataWithForce(bool force, ListCallback callback)
{
    return own(BLAPIManager::fetchLiveListWithUID(
        m_paging.uID, m_paging.cursor, m_paging.pageIndex, BLServiceSupport::kPageSize, force,
        answerFor<BLLiveListService>(
            this, [callback = std::move(callback)](BLLiveListService* alive, const BLAPIResult& result) {
                if (alive)
                    BLServiceSupport::answerPage(alive->m_paging, result, callback);
            })));
}

QString BLLiveListService::deleteRoom(qint64 roomId, SuccessCallback callback)
{
    return own(BLAPIManager::deleteLiveWithRoomID(
        roomId,
        answerFor<BLLiveListService>(this, BLServiceSupport::successAnswer<BLLiveListService>(std::move(callback)))));
}
