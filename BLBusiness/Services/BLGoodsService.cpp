/*
 * Static goods and wallet reads: each forwards to BLAPIManager with a callback that looks for a
 * dictionary body and turns the result into a BLAnswer. The gift and gold-package lists share
 * fetchDataWithType, which maps the body's "list" array to BLGoods. The balance read records the
 * signed-in uid and its send moment before sending, so that its answer can be judged against a
 * later session.
 */
#include "BLBusiness/Services/BLGoodsService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLBusiness/Session/BLUserInfo.h"

QString BLGoodsService::fetchGiftDataWithForce(bool force, GoodsCallback callback)
{
    return fetchDataWithType(BLGoods::Gift, force, std::move(callback));
}

QString BLGoodsService::fetchChargeDataWithForce(bool force, GoodsCallback callback)
{
    return fetchDataWithType(BLGoods::GoldPackage, force, std::move(callback));
}

QString BLGoodsService::fetchDataWithType(qint64 type, bool force, GoodsCallback callback)
{
    return BLAPIManager::fetchGoodsListWithType(
        type, force, [callback = std::move(callback)](const BLAPIResult& result) {
            if (!callback)
                return;
            const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result);
            if (!body) {
                callback(BLServiceSupport::unusableAnswer<QList<BLGoods>>(result));
                return;
            }
            // A dictionary body without a "list" array still succeeds, with an empty list.
            const QJsonArray list = BLDictionary::arrayForKey(*body, QStringLiteral("list")).value_or(QJsonArray());
            callback(BLServiceSupport::valueAnswer(BLModelMapper::objectArray<BLGoods>(list)));
        });
}

QString BLGoodsService::fetchWalletBalanceWithCallback(BalanceCallback callback)
{
    // Both are taken now, not in the callback: by the time the answer comes another user may be
    // signed in, and the balance still belongs to the one who asked.
    const qint64 asker = BLUserInfo::uid();
    const BLBalanceAnswer::Moment sent = BLBalanceAnswer::readSent();
    return BLAPIManager::fetchWalletBalanceWithCallback([asker, sent, callback = std::move(callback)](
                                                            const BLAPIResult& result) {
        if (!callback)
            return;
        const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result);
        if (!body) {
            callback(BLServiceSupport::unusableAnswer<Balance>(result));
            return;
        }
        // Gold and diamond come from the body; asker and sent are passed into the Balance as
        // captured.
        callback(BLServiceSupport::valueAnswer(Balance{BLDictionary::longlongForKey(*body, QStringLiteral("gold")),
                                                       BLDictionary::longlongForKey(*body, QStringLiteral("diamond")),
                                                       asker, sent}));
    });
}
