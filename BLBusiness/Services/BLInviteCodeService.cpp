/*
 * Fetches the signed-in host's invite codes and checks an entered code. Each request's callback
 * goes through answerFor with this service.
 */
#include "BLBusiness/Services/BLInviteCodeService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"

using BLServiceSupport::answerFor;

QString BLInviteCodeService::fetchInviteCodeWithCallback(CodesCallback callback)
{
    return own(BLAPIManager::fetchInviteCodeWithCallback(answerFor<BLInviteCodeService>(
        this, [callback = std::move(callback)](BLInviteCodeService* alive, const BLAPIResult& result) {
            if (!callback)
                return;
            // A dictionary body gives the codes from its data array; any other result is an
            // unusable answer carrying the result.
            if (const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result))
                callback(BLServiceSupport::valueAnswer(
                    BLModelMapper::objectArray<BLInviteCode>(BLServiceSupport::dataArray(*body))));
            else
                callback(BLServiceSupport::unusableAnswer<QList<BLInviteCode>>(result));
        })));
}

QString BLInviteCodeService::checkInviteCode(const QString& inviteCode, CheckCallback callback)
{
    return own(BLAPIManager::checkInviteCode(
        inviteCode,
        answerFor<BLInviteCodeService>(
            this, [callback = std::move(callback)](BLInviteCodeService* alive, const BLAPIResult& result) {
                // Only the outcome and the result's message return; the answer's code is how a
                // caller spots kCodeAlreadyAnthor.
                if (callback)
                    callback(BLServiceSupport::resultAnswer(result, result.message()));
            })));
}
