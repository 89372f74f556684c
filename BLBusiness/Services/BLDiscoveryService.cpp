#include "BLBusiness/Services/BLDiscoveryService.h"

#include <spdlog/spdlog.h>

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLCore/NSFileManager+BL.h"
#include "BLCore/NSObject+BL.h"

using BLServiceSupport::answerFor;
using BLServiceSupport::dataArray;
using BLServiceSupport::dictionaryBody;

namespace {

QString cacheFolder()
{
    return QString::fromLatin1(BLDiscoveryService::kCacheFolder);
}

QString cacheFileName()
{
    return QString::fromLatin1(BLDiscoveryService::kCacheFileName);
}

// A feed page: the body's "data" entries on success (none when the body
// has no such array), and with `keepsCache` a non-empty page is written to
// the cache before the caller hears of it, so that an empty first page
// leaves the previous cache in place.
std::function<void(BLDiscoveryService*, const BLAPIResult&)> feedAnswer(BLDiscoveryService::FeedCallback callback,
                                                                        bool keepsCache)
{
    return [callback = std::move(callback), keepsCache](BLDiscoveryService* alive, const BLAPIResult& result) {
        if (!result.isSucceeded()) {
            if (alive && callback)
                callback(std::nullopt, false, result.message());
            return;
        }
        const QJsonArray entries = result.data().isObject() ? dataArray(result.data().toObject()) : QJsonArray();
        if (keepsCache && BLObject::isValidArray(entries))
            BLDiscoveryService::saveDiscoveryList(entries);
        if (alive && callback)
            callback(BLDiscovery::parseWithDiscoveryDictArray(entries), true, result.message());
    };
}

} // namespace

QString BLDiscoveryService::fetchDiscoveryListForPullDown(FeedCallback callback)
{
    return BLAPIManager::fetchDiscoveryListWithPage(
        1, answerFor<BLDiscoveryService>(this, feedAnswer(std::move(callback), true)));
}

QString BLDiscoveryService::fetchDiscoveryListForPullUpPage(qint64 page, FeedCallback block)
{
    return BLAPIManager::fetchDiscoveryListWithPage(
        page, answerFor<BLDiscoveryService>(this, feedAnswer(std::move(block), false)));
}

QString BLDiscoveryService::fetchTestDiscoveryListForPullDown(FeedCallback callback)
{
    return BLAPIManager::fetchTestDiscoveryListWithPage(
        1, answerFor<BLDiscoveryService>(this, feedAnswer(std::move(callback), false)));
}

QString BLDiscoveryService::fetchTestDiscoveryListForPullUpPage(qint64 page, FeedCallback block)
{
    return BLAPIManager::fetchTestDiscoveryListWithPage(
        page, answerFor<BLDiscoveryService>(this, feedAnswer(std::move(block), false)));
}

QString BLDiscoveryService::fetchAdsInfo(CarouselCallback callback)
{
    return BLAPIManager::fetchAdsWithCallBack(answerFor<BLDiscoveryService>(
        this, [callback = std::move(callback)](BLDiscoveryService* alive, const BLAPIResult& result) {
            if (!alive || !callback)
                return;
            const std::optional<QJsonObject> body = dictionaryBody(result);
            if (body)
                callback(BLCarousel::parse(*body), true, result.message());
            else
                callback(std::nullopt, false, result.message());
        }));
}

QString BLDiscoveryService::fetchAnthorsListForIsPullDown(bool isPullDown, AnthorsCallback callBack)
{
    if (isPullDown) {
        // The service leaves the cursor out while it is -1.
        m_anthorCursor = -1;
        m_anthorPage = 1;
    }
    return BLAPIManager::fetchAnthorsListCursor(
        m_anthorCursor, m_anthorPage,
        listAnswer<BLFriend>(std::move(callBack), [](BLDiscoveryService& service, const QJsonObject& body) {
            service.m_anthorCursor = BLDictionary::longlongForKey(body, QStringLiteral("cursor"));
            ++service.m_anthorPage;
            QList<BLFriend> anthors;
            for (const BLUser& user : BLUser::parseWithUserDictArray(dataArray(body))) {
                BLFriend anthor;
                anthor.setUser(user);
                anthor.setFollow(user.isFollowed());
                anthors.append(anthor);
            }
            return anthors;
        }));
}

QString BLDiscoveryService::fetchLivePrewListForIsPullDown(bool isPullDown, LivePrewCallback callBack)
{
    if (isPullDown)
        m_livePrewPage = 1;
    return BLAPIManager::fetchLivePrewListPageIndex(
        m_livePrewPage,
        listAnswer<BLAnthor>(std::move(callBack), [](BLDiscoveryService& service, const QJsonObject& body) {
            ++service.m_livePrewPage;
            return BLAnthor::parseWithAnthorDictArray(dataArray(body));
        }));
}

template<class T>
BLAPIManager::Callback BLDiscoveryService::listAnswer(ListCallback<T> callBack, ListReader<T> read)
{
    return answerFor<BLDiscoveryService>(
        this,
        [callBack = std::move(callBack), read = std::move(read)](BLDiscoveryService* alive, const BLAPIResult& result) {
            if (!alive)
                return;
            const std::optional<QJsonObject> body = dictionaryBody(result);
            if (!body) {
                if (callBack)
                    callBack(std::nullopt, false, result.message());
                return;
            }
            const QList<T> list = read(*alive, *body);
            if (callBack)
                callBack(list, true, result.message());
        });
}

void BLDiscoveryService::loadDiscoveryListFromFile(CacheCallback callback)
{
    BLFileManager::asyncLoadArrayFromPath(
        cacheFolder(), cacheFileName(),
        [callback = std::move(callback)](std::optional<QJsonArray> array, bool existed) {
            std::optional<QList<BLDiscovery>> entries;
            if (array && !array->isEmpty())
                entries = BLDiscovery::parseWithDiscoveryDictArray(*array);
            else if (existed)
                spdlog::warn("【发现】the feed cache holds no list");
            if (callback)
                callback(entries, existed, QStringLiteral(""));
        });
}

void BLDiscoveryService::saveDiscoveryList(const QJsonArray& entries)
{
    BLFileManager::asyncSaveArray(entries, cacheFolder(), cacheFileName(), [](bool ok) {
        if (!ok)
            spdlog::warn("【发现】the feed cache could not be written");
    });
}
