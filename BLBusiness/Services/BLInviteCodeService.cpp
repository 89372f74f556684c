#include "BLBusiness/Services/BLInviteCodeService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"

using BLServiceSupport::answerFor;

QString BLInviteCodeService::fetchInviteCodeWithCallback(CodesCallback callback)
{
    return BLAPIManager::fetchInviteCodeWithCallback(answerFor<BLInviteCodeService>(
        this, [callback = std::move(callback)](BLInviteCodeService* alive, const BLAPIResult& result) {
            if (!alive || !callback)
                return;
            if (const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result))
                callback(true, BLModelMapper::objectArray<BLInviteCode>(BLServiceSupport::dataArray(*body)), QString());
            else
                callback(false, std::nullopt, BLServiceSupport::unusableAnswerMessage(result));
        }));
}

QString BLInviteCodeService::checkInviteCode(const QString& inviteCode, CheckCallback callback)
{
    return BLAPIManager::checkInviteCode(
        inviteCode,
        answerFor<BLInviteCodeService>(
            this, [callback = std::move(callback)](BLInviteCodeService* alive, const BLAPIResult& result) {
                if (alive && callback)
                    callback(result.isSucceeded(), result.code() == kCodeAlreadyAnthor, result.message());
            }));
}
