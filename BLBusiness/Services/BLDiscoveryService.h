#pragma once
// The discovery lists: the home feed (whose first page is also kept in
// Documents/discovery/discovery), the global feed, the feed header, the
// resident hosts and the upcoming lives. Owned by its page. The two feeds'
// pages are kept by the feed page, which passes the page it asks for; the
// resident hosts' page and cursor and the upcoming lives' page are kept
// here, and move by the paging rule of every list (BLPagingState.h).
// Answers on the main thread, except the cache read, which answers on the
// file queue.
#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLAnthor.h"
#include "BLBusiness/Models/BLCarousel.h"
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLBusiness/Models/BLFriend.h"
#include "BLBusiness/Services/BLPagingState.h"

class BLDiscoveryService : public BLCoreService {
public:
    using FeedCallback = BLAnswerCallback<QList<BLDiscovery>>;
    // On the file queue: the cached entries (none when the file is missing or
    // holds no list), a success when the file existed (kCodeNoCache when
    // not), and an empty message.
    using CacheCallback = BLAnswerCallback<QList<BLDiscovery>>;
    static constexpr qint64 kCodeNoCache = -1;
    using CarouselCallback = BLAnswerCallback<BLCarousel>;
    // A page of resident hosts and the cursor the next page goes on from.
    struct AnthorsPage {
        QList<BLFriend> anthors;
        qint64 cursor = 0;
    };
    using AnthorsCallback = BLAnswerCallback<AnthorsPage>;
    using LivePrewCallback = BLAnswerCallback<QList<BLAnthor>>;
    using AnthorsListCallback = BLAnswerCallback<QList<BLFriend>>;

    static constexpr const char* kCacheFolder = "discovery";
    static constexpr const char* kCacheFileName = "discovery";

    explicit BLDiscoveryService(QObject* parent = nullptr)
        : BLCoreService(parent)
    {
    }

    // Page 1; a non-empty page is written to the cache (saveDiscoveryList)
    // before the caller hears. Only an answer a caller still waits for is
    // written: a pull-down stopped or replaced meanwhile never reaches the
    // cache. The screen keeps this request to its answer (keepAlive), so
    // that the cache takes it also after the screen went.
    QString fetchDiscoveryListForPullDown(FeedCallback callback);
    QString fetchDiscoveryListForPullUpPage(qint64 page, FeedCallback block);
    QString fetchTestDiscoveryListForPullDown(FeedCallback callback);
    QString fetchTestDiscoveryListForPullUpPage(qint64 page, FeedCallback block);
    QString fetchAdsInfo(CarouselCallback callback);
    // The first page goes without a cursor (kNoCursor); a later one with the
    // cursor of the page before.
    static constexpr qint64 kNoCursor = -1;
    QString fetchAnthorsList(qint64 cursor, qint64 page, AnthorsCallback callBack);
    QString fetchLivePrewList(qint64 page, LivePrewCallback callBack);

    // The rows of a full page of the lists paged by number (the feeds, the
    // upcoming lives): a page with fewer is their last for now.
    static constexpr qint64 kFeedPageSize = BLAPIManager::kFeedPageSize;

    // The resident hosts page by page: a pull-down asks for page 1 without
    // a cursor, a pull-up for anthorPage after anthorCursor. The upcoming
    // lives: page 1 on a pull-down, livePrewPage on a pull-up. Both move by
    // the paging rule of every list (BLPagingState.h): only with a page
    // that brought rows, or with a pull-down's page when it came; the
    // upcoming lives, paged by number, stay at a short page (the next
    // pull-up asks for it again).
    QString fetchAnthorsListForIsPullDown(bool isPullDown, AnthorsListCallback callBack);
    QString fetchLivePrewListForIsPullDown(bool isPullDown, LivePrewCallback callBack);
    qint64 anthorPage() const { return m_anthorPaging.pageIndex; }
    qint64 anthorCursor() const { return m_anthorPaging.cursor; }
    qint64 livePrewPage() const { return m_livePrewPaging.pageIndex; }

    // Always answers an empty list, whatever it is given: the feed keeps
    // every entry as the service sends it.
    static QJsonArray deduplicationDiscoveryList(const QJsonArray& list);

    // A missing, unreadable or corrupt file is no cache.
    static void loadDiscoveryListFromFile(CacheCallback callback);
    // Writes the raw entries on the file queue, after the writes asked for
    // before; the outcome is not reported. The one way the pull-down's
    // first page reaches the cache.
    static void saveDiscoveryList(const QJsonArray& entries);

private:
    // The answer of a paged discovery list: a usable body goes through the
    // reader; anything else is reported as a failure.
    template<class T>
    BLAPIManager::Callback listAnswer(BLAnswerCallback<T> callBack, std::function<T(const QJsonObject& body)> read);

    static constexpr qint64 kFirstPage = BLPagingState::kFirstPage;
    // Both start at page 0 and cursor 0, before the first pull-down.
    BLPagingState m_anthorPaging{0, 0, 0};
    BLPagingState m_livePrewPaging{0, 0, 0};
};
