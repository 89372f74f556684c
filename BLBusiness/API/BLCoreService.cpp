/*
 * Tracks the ids of the requests a service started, so they can be stopped together when it goes.
 * own records each new id and remembers the last one; a BLKeptCall then removes that last id so it
 * survives. Answered ids stay in the set until it grows past kPruneAbove, and are dropped then.
 */
#include "BLBusiness/API/BLCoreService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLCore/BLHttpRequestManager.h"

namespace {

// Answered requests leave the set when it grows past this.
constexpr qsizetype kPruneAbove = 16;

} // namespace

BLCoreService::~BLCoreService()
{
    stopAllRequests();
}

void BLCoreService::stopRequestWithRequestId(const QString& requestId)
{
    if (requestId.isEmpty())
        return;
    m_requestIds.remove(requestId);
    BLAPIManager::stopRequestWithRequestId(requestId);
}

void BLCoreService::stopAllRequests()
{
    // The set is swapped out before stopping, so a second call finds it empty.
    const QSet<QString> requestIds = std::exchange(m_requestIds, {});
    // Answered ones are kept until the set grows: there is nothing to stop.
    const BLHttpRequestManager& manager = BLHttpRequestManager::instance();
    for (const QString& requestId : requestIds) {
        if (manager.isWaiting(requestId))
            BLAPIManager::stopRequestWithRequestId(requestId);
    }
}

int BLCoreService::ownedRequestCount() const
{
    const BLHttpRequestManager& manager = BLHttpRequestManager::instance();
    return int(std::count_if(m_requestIds.cbegin(), m_requestIds.cend(),
                             [&manager](const QString& requestId) { return manager.isWaiting(requestId); }));
}

void BLCoreService::keepLastOwnedSince(quint64 ownedBefore)
{
    // The id is removed only if something was owned after the kept call began; for example,
    // ownedBefore 3 with a count of 4 removes m_lastOwned.
    if (m_ownedCount > ownedBefore)
        m_requestIds.remove(m_lastOwned);
}

QString BLCoreService::own(const QString& requestId)
{
    // The count rises even for an empty id, so a kept call still notices that its call happened;
    // the set itself is not changed.
    ++m_ownedCount;
    m_lastOwned = requestId;
    if (requestId.isEmpty())
        return requestId;
    // Pruning happens only on insert: once more than 16 ids are held, those no longer waiting are
    // dropped.
    if (m_requestIds.size() > kPruneAbove) {
        const BLHttpRequestManager& manager = BLHttpRequestManager::instance();
        m_requestIds.removeIf([&manager](const QString& owned) { return !manager.isWaiting(owned); });
    }
    m_requestIds.insert(requestId);
    return requestId;
}
