/*
 * Forwards the configuration request and hands the answer's raw body, with the result's outcome,
 * to the caller on the main thread.
 */
#include "BLBusiness/Services/BLConfigService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"

QString BLConfigService::getConfigWithCallback(BLAnswerCallback<QJsonValue> callback)
{
    return BLAPIManager::getConfigWithCallback(
        BLServiceSupport::answerOnMain([callback = std::move(callback)](const BLAPIResult& result) {
            // A null callback still lets the request run; only the delivery is skipped.
            if (callback)
                callback(BLServiceSupport::answerWithResult<QJsonValue>(result.data(), result));
        }));
}
