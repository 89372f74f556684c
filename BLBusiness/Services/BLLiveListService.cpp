/*
 * Fetches one user's lives page by page and deletes a live, each request's callback passed through
 * answerFor with this service. A pull-down asks a first-page state built from the stored paging
 * and the uid. A drag-up and fetchDataWithForce ask the stored paging. All of them go through
 * fetchPage.
 */
#include "BLBusiness/Services/BLLiveListService.h"

#include "BLBusiness/API/BLAPIManager.h"

using BLServiceSupport::answerFor;

QString BLLiveListService::fetchDataForPullDownWithUID(qint64 uid, bool force, ListCallback callback)
{
    // The first page takes the place of the paging only when it comes.
    return fetchPage(BLServiceSupport::firstPageOf(m_paging, uid), force, std::move(callback));
}

QString BLLiveListService::fetchDataForDragUpWithCallback(ListCallback callback)
{
    // Drag-up always forces the request.
    return fetchDataWithForce(true, std::move(callback));
}

QString BLLiveListService::fetchDataWithForce(bool force, ListCallback callback)
{
    return fetchPage(m_paging, force, std::move(callback));
}

QString BLLiveListService::fetchPage(const BLServiceSupport::BLPagingState& asked, bool force, ListCallback callback)
{
    return own(BLAPIManager::fetchLiveListWithUID(
        asked.uID, asked.cursor, asked.pageIndex, BLServiceSupport::kPageSize, force,
        answerFor<BLLiveListService>(
            this, [asked, callback = std::move(callback)](BLLiveListService* alive, const BLAPIResult& result) {
                // When `alive` is null, neither the paging nor the caller hears the answer.
                // Otherwise answerPage gets the stored paging, the state that was asked and the
                // result.
                if (alive)
                    BLServiceSupport::answerPage(alive->m_paging, asked, result, callback);
            })));
}

QString BLLiveListService::deleteRoom(qint64 roomId, SuccessCallback callback)
{
    return own(BLAPIManager::deleteLiveWithRoomID(
        roomId,
        answerFor<BLLiveListService>(this, BLServiceSupport::successAnswer<BLLiveListService>(std::move(callback)))));
}
