/*
 * Requests the discovery lists and turns each answer into a typed answer for the caller. A feed
 * page is read by feedReader, which for the home feed's first page also keeps the raw entries.
 * feedAnswer then runs only for a request still waited for: it writes those entries to the cache
 * and answers. The other lists go through listAnswer, which hands a usable dictionary body to a
 * reader for that list. The resident hosts and the upcoming lives keep their paging state here and
 * move it on with each answer that carries a value.
 */
#include "BLBusiness/Services/BLDiscoveryService.h"

#include <QPointer>

#include <spdlog/spdlog.h>

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLCore/BLHttpRequestManager.h"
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

// What a feed answer gave: its entries and, for the home feed's first
// page, the raw entries the cache keeps.
struct FeedPage {
    QList<BLDiscovery> entries;
    QJsonArray cacheEntries;
};

// The "data" entries of a feed answer's body; none when it has no such array.
QJsonArray feedAnswerEntries(const QByteArray& answer)
{
    // An answer that is not JSON, or has no "b" object, gives an empty array rather than failing.
    const std::optional<QJsonObject> json = BLHttpRequestManager::jsonObjectFromData(answer);
    const QJsonValue body = json ? json->value(QLatin1String("b")) : QJsonValue();
    return body.isObject() ? dataArray(body.toObject()) : QJsonArray();
}

// Reads a feed answer in place: the result carries the entries and, with
// `keepsCache`, the raw entries of a successful page. It only reads (it
// may run on a worker, for an answer nobody waits for any more): the
// cache is written by the caller's answer, below.
BLAPIAnswerReader feedReader(bool keepsCache)
{
    return [keepsCache](const QByteArray& answer) {
        BLAPIResult result;
        FeedPage page;
        page.entries = BLDiscovery::parseFeedAnswer(answer, result);
        // Only the not-JSON case is logged here; other failures reach the caller through the
        // result.
        if (result.code() == BLAPIResult::kCodeNotJson)
            spdlog::error("【发现】the feed answer is not a JSON answer ({} bytes)", answer.size());
        // Raw entries are taken only for a cache-keeping page that succeeded, so a failed page
        // never reaches the cache.
        if (keepsCache && result.isSucceeded())
            page.cacheEntries = feedAnswerEntries(answer);
        // The page travels inside the result to feedAnswer, which reads it back with readValue.
        result.setReadValue(std::move(page));
        return result;
    };
}

// A feed page: the entries the answer carries on success. Only an answer
// that a caller still waits for gets here, so a pull-down that was stopped
// or replaced never reaches the cache; a non-empty first page is written
// to it before the caller hears (an empty one leaves the cache as it was).
std::function<void(BLDiscoveryService*, const BLAPIResult&)> feedAnswer(BLDiscoveryService::FeedCallback callback)
{
    return [callback = std::move(callback)](BLDiscoveryService* alive, const BLAPIResult& result) {
        const FeedPage* page = result.readValue<FeedPage>();
        // The write comes before the callback check, so a request kept only for the cache still
        // fills it.
        if (result.isSucceeded() && page && BLObject::isValidArray(page->cacheEntries))
            BLDiscoveryService::saveDiscoveryList(page->cacheEntries);
        if (!callback)
            return;
        // A success that carries no page is reported as a failure.
        if (result.isSucceeded() && page)
            callback(BLServiceSupport::valueAnswer(page->entries, result.message()));
        else
            callback(BLServiceSupport::failedAnswer<QList<BLDiscovery>>(result, result.message()));
    };
}

// Asks for a feed page whose answer is read in place.
QString fetchFeedPage(BLDiscoveryService* service, QString (*fetch)(qint64, BLAPIManager::Callback, BLAPIAnswerReader),
                      qint64 page, bool keepsCache, BLDiscoveryService::FeedCallback callback)
{
    return fetch(page, answerFor<BLDiscoveryService>(service, feedAnswer(std::move(callback))), feedReader(keepsCache));
}

} // namespace

QString BLDiscoveryService::fetchDiscoveryListForPullDown(FeedCallback callback)
{
    // Page 1 with keepsCache set: the only call whose answer reaches the cache.
    return own(fetchFeedPage(this, &BLAPIManager::fetchDiscoveryListWithPage, 1, true, std::move(callback)));
}

QString BLDiscoveryService::fetchDiscoveryListForPullUpPage(qint64 page, FeedCallback block)
{
    // A pull-up page never touches the cache, even when it asks for page 1.
    return own(fetchFeedPage(this, &BLAPIManager::fetchDiscoveryListWithPage, page, false, std::move(block)));
}

QString BLDiscoveryService::fetchTestDiscoveryListForPullDown(FeedCallback callback)
{
    // The test feed keeps no cache, so its first page is not stored either.
    return own(fetchFeedPage(this, &BLAPIManager::fetchTestDiscoveryListWithPage, 1, false, std::move(callback)));
}

QString BLDiscoveryService::fetchTestDiscoveryListForPullUpPage(qint64 page, FeedCallback block)
{
    return own(fetchFeedPage(this, &BLAPIManager::fetchTestDiscoveryListWithPage, page, false, std::move(block)));
}

QString BLDiscoveryService::fetchAdsInfo(CarouselCallback callback)
{
    return own(BLAPIManager::fetchAdsWithCallBack(answerFor<BLDiscoveryService>(
        this, [callback = std::move(callback)](BLDiscoveryService* alive, const BLAPIResult& result) {
            if (!callback)
                return;
            const std::optional<QJsonObject> body = dictionaryBody(result);
            // A body that is not a dictionary turns the answer into a failure carrying the
            // result's message.
            if (body)
                callback(BLServiceSupport::answerWithResult(BLCarousel::parse(*body), result));
            else
                callback(BLServiceSupport::failedAnswer<BLCarousel>(result, result.message()));
        })));
}

QString BLDiscoveryService::fetchAnthorsList(qint64 cursor, qint64 page, AnthorsCallback callBack)
{
    return own(BLAPIManager::fetchAnthorsListCursor(
        cursor, page, listAnswer<AnthorsPage>(std::move(callBack), [](const QJsonObject& body) {
            AnthorsPage read;
            // The cursor the next page goes on from comes from the body itself, not from the page
            // number.
            read.cursor = BLDictionary::longlongForKey(body, QStringLiteral("cursor"));
            for (const BLUser& user : BLUser::parseWithUserDictArray(dataArray(body))) {
                BLFriend anthor;
                anthor.setUser(user);
                // Each host becomes a friend row whose follow flag is copied from the user's own
                // isFollowed.
                anthor.setFollow(user.isFollowed());
                read.anthors.append(anthor);
            }
            return read;
        })));
}

QString BLDiscoveryService::fetchLivePrewList(qint64 page, LivePrewCallback callBack)
{
    return own(BLAPIManager::fetchLivePrewListPageIndex(
        page, listAnswer<QList<BLAnthor>>(std::move(callBack), [](const QJsonObject& body) {
            return BLAnthor::parseWithAnthorDictArray(dataArray(body));
        })));
}

QString BLDiscoveryService::fetchAnthorsListForIsPullDown(bool isPullDown, AnthorsListCallback callBack)
{
    // A pull-down asks for page 1 with kNoCursor and ignores the kept state; a pull-up asks again
    // with the kept page and cursor. The pair asked for is captured so that afterPage can tell
    // which request answered.
    const BLPagingState asked = isPullDown ? BLPagingState{0, kFirstPage, kNoCursor} : m_anthorPaging;
    // Kept alive, the request may answer after the service went.
    QPointer<BLDiscoveryService> self(this);
    return fetchAnthorsList(asked.cursor, asked.pageIndex, [self, asked, callBack](const BLAnswer<AnthorsPage>& answer) {
        // The state moves only while the service still exists and the answer carried a value; a
        // failure leaves it as it was.
        if (self && answer.value)
            self->m_anthorPaging = self->m_anthorPaging.afterPage(asked, answer.value->anthors.size(), answer.value->cursor);
        if (callBack)
            callBack(BLAnswer<QList<BLFriend>>{answer.value ? std::optional(answer.value->anthors) : std::nullopt,
                                               answer.code, answer.message});
    });
}

QString BLDiscoveryService::fetchLivePrewListForIsPullDown(bool isPullDown, LivePrewCallback callBack)
{
    // The cursor stays 0 because this list is paged by number only.
    const BLPagingState asked = isPullDown ? BLPagingState{0, kFirstPage, 0} : m_livePrewPaging;
    QPointer<BLDiscoveryService> self(this);
    return fetchLivePrewList(asked.pageIndex, [self, asked, callBack](const BLAnswer<QList<BLAnthor>>& answer) {
        if (self && answer.value)
            self->m_livePrewPaging
                = self->m_livePrewPaging.afterNumberedPage(asked, answer.value->size(), kFeedPageSize);
        if (callBack)
            callBack(answer);
    });
}

QJsonArray BLDiscoveryService::deduplicationDiscoveryList(const QJsonArray&)
{
    return QJsonArray();
}

template<class T>
BLAPIManager::Callback BLDiscoveryService::listAnswer(BLAnswerCallback<T> callBack,
                                                      std::function<T(const QJsonObject& body)> read)
{
    return answerFor<BLDiscoveryService>(
        this,
        [callBack = std::move(callBack), read = std::move(read)](BLDiscoveryService* alive, const BLAPIResult& result) {
            // Checked when the answer comes, not before the request, so the request still runs
            // without a callback.
            if (!callBack)
                return;
            const std::optional<QJsonObject> body = dictionaryBody(result);
            if (body)
                callBack(BLServiceSupport::valueAnswer(read(*body), result.message()));
            else
                callBack(BLServiceSupport::failedAnswer<T>(result, result.message()));
        });
}

void BLDiscoveryService::loadDiscoveryListFromFile(CacheCallback callback)
{
    BLFileManager::asyncLoadArrayFromPath(
        cacheFolder(), cacheFileName(),
        [callback = std::move(callback)](std::optional<QJsonArray> array, bool existed) {
            // An empty or unreadable array leaves the entries empty, and a file that exists but
            // holds nothing only warns. The code is a success whenever the file existed, so an
            // empty cache answers success with no entries.
            std::optional<QList<BLDiscovery>> entries;
            if (array && !array->isEmpty())
                entries = BLDiscovery::parseWithDiscoveryDictArray(*array);
            else if (existed)
                spdlog::warn("【发现】the feed cache holds no list");
            if (callback)
                callback(BLAnswer<QList<BLDiscovery>>{entries, existed ? BLAPIResult::kCodeSuccess : kCodeNoCache,
                                                      QStringLiteral("")});
        });
}

void BLDiscoveryService::saveDiscoveryList(const QJsonArray& entries)
{
    // A failed write is only logged; the caller is never told.
    BLFileManager::asyncSaveArray(entries, cacheFolder(), cacheFileName(), [](bool ok) {
        if (!ok)
            spdlog::warn("【发现】the feed cache could not be written");
    });
}
