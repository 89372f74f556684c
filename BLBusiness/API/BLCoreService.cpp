#include "BLBusiness/API/BLCoreService.h"

#include "BLBusiness/API/BLAPIManager.h"

void BLCoreService::stopRequestWithRequestId(const QString& requestId)
{
    if (!requestId.isEmpty())
        BLAPIManager::stopRequestWithRequestId(requestId);
}
