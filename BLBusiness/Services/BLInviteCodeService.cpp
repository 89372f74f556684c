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
            if (const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result))
                callback(true, BLModelMapper::objectArray<BLInviteCode>(BLServiceSupport::dataArray(*body)), QString());
            else
                callback(false, std::nullopt, BLServiceSupport::unusableAnswerMessage(result));
        })));
}

QString BLInviteCodeService::checkInviteCode(const QString& inviteCode, CheckCallback callback)
{
    return own(BLAPIManager::checkInviteCode(
        inviteCode,
        answerFor<BLInviteCodeService>(
            this, [callback = std::move(callback)](BLInviteCodeService* alive, const BLAPIResult& result) {
                if (callback)
                    callback(result.isSucceeded(), result.code() == kCodeAlreadyAnthor, result.message());
            })));
}
