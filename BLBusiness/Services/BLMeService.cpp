#include "BLBusiness/Services/BLMeService.h"

#include "BLBusiness/API/BLAPIManager.h"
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
    return own(BLAPIManager::updateUserInfo(
        user, answerFor<BLMeService>(this, [asker, callback = std::move(callback)](BLMeService*, const BLAPIResult& result) {
            const std::optional<QJsonObject> body = dictionaryBody(result);
            if (!body) {
                if (callback)
                    callback(BLServiceSupport::unusableAnswer<BLUser>(result));
                return;
            }
            BLUser updated = BLUser::parse(*body);
            // The asker may have signed out and another user signed in
            // meanwhile: the record stored is the signed-in user's own.
            if (asker > 0 && updated.uid() == asker && BLUserInfo::uid() == asker)
                BLUserInfo::saveUser(updated);
            if (callback)
                callback(BLServiceSupport::valueAnswer(updated, result.message()));
        })));
}
