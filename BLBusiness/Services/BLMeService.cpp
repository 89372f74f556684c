#include "BLBusiness/Services/BLMeService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLBusiness/Session/BLUserInfo.h"

using BLServiceSupport::answerFor;
using BLServiceSupport::dictionaryBody;

QString BLMeService::fetchUserInfoWithUser(qint64 uid, UserCallback callback)
{
    return own(BLAPIManager::fetchUserInfoWithID(
        uid,
        answerFor<BLMeService>(this, [callback = std::move(callback)](BLMeService* alive, const BLAPIResult& result) {
            if (!callback)
                return;
            if (const std::optional<QJsonObject> body = dictionaryBody(result))
                callback(BLServiceSupport::valueAnswer(BLModelMapper::object<BLUser>(*body)));
            else
                callback(BLServiceSupport::unusableAnswer<BLUser>(result));
        })));
}

QString BLMeService::updateUserInfo(const BLUser& user, UpdateCallback callback)
{
    const qint64 asker = BLUserInfo::uid();
    const BLBalanceAnswer::Moment sent = BLBalanceAnswer::readSent();
    return own(BLAPIManager::updateUserInfo(
        user, answerFor<BLMeService>(this, [asker, sent, callback = std::move(callback)](BLMeService*,
                                                                                          const BLAPIResult& result) {
            const std::optional<QJsonObject> body = dictionaryBody(result);
            if (!body) {
                if (callback)
                    callback(BLServiceSupport::unusableAnswer<BLUser>(result));
                return;
            }
            // The answer's counts are as they were when the save arrived:
            // a charge credited since then keeps the gold it brought.
            BLUser updated = BLBalanceAnswer::taken(BLUserInfo::user(), BLUser::parse(*body), sent);
            // The asker may have signed out and another user signed in
            // meanwhile: the record stored is the signed-in user's own.
            if (asker > 0 && updated.uid() == asker && BLUserInfo::uid() == asker)
                BLUserInfo::saveUser(updated);
            if (callback)
                callback(BLServiceSupport::valueAnswer(updated, result.message()));
        })));
}
