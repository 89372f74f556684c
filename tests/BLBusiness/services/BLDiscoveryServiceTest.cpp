// The discovery service: the home feed with its cache file, the global
// feed, the feed header, the resident hosts and the upcoming lives.
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "BLBusiness/Services/BLDiscoveryService.h"
#include "BLBusiness/services/ServiceTestSupport.h"
#include "BLCore/BLHttpRequest.h"
#include "BLCore/NSFileManager+BL.h"
#include "platform/SerialQueue.h"
#include "support/BusyPool.h"
#include "support/LogCapture.h"

using namespace bltest;

namespace {

using FeedCalls = Calls<const BLAnswer<QList<BLDiscovery>>&>;

// One feed entry: unpaid, host 9, and the given room id, under the keys userResp and roomResq that
// the service reads.
QJsonObject entry(qint64 roomId)
{
    return QJsonObject{{"paid", false},
                       {"userResp", QJsonObject{{"id", 9}, {"nickname", "夜听"}}},
                       {"roomResq", QJsonObject{{"roomId", roomId}, {"title", "晚安"}}}};
}

// Builds the compact body of page 1, with one entry per id in the given order. feed({}) gives an
// empty data array.
QByteArray feed(const QList<qint64>& roomIds)
{
    QJsonArray data;
    for (qint64 id : roomIds)
        data.append(entry(id));
    return QJsonDocument(QJsonObject{{"pageNo", 1}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Location of the home feed's cache. Set-up and tear-down delete it, so each test starts without a
// cache.
QString cachePath()
{
    return BLFileManager::documentsPath() + QStringLiteral("/discovery/discovery");
}

// The cache read, waited for; the flag tells whether it answered on the
// file queue.
struct CacheRead {
    // Absent when no list could be read from the file.
    std::optional<QList<BLDiscovery>> entries;
    // The answer's succeeded flag. It stays true for a file that exists but cannot be read (see
    // AMissingOrUnreadableCacheReadsAsNoCache).
    bool existed = false;
    QString message;
    bool onFileQueue = false;
};

CacheRead readCache()
{
    // The callback runs on the file queue while this thread polls, so the flag is atomic. The wait
    // keeps read from being returned before the callback has filled it.
    std::atomic<bool> done = false;
    CacheRead read;
    BLDiscoveryService::loadDiscoveryListFromFile(
        [&](const BLAnswer<QList<BLDiscovery>>& cache) {
            read.entries = cache.value;
            read.existed = cache.succeeded();
            read.message = cache.message;
            // Compares the label of the queue the callback runs on with the file manager's queue
            // label.
            read.onFileQueue = platform::SerialQueue::currentLabel() == QLatin1String(BLFileManager::kQueueLabel);
            done = true;
        });
    // If the wait times out, the failure is recorded and the read is returned with its defaults.
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    return read;
}

// Waits until the writes queued so far on the file queue have run.
void drainFileQueue()
{
    // The queue is serial, so an empty sync block returns only after every task queued before it
    // has run.
    BLFileManager::defaultQueue().sync([] {});
}

// Each test starts signed in as user 7 with no cache file. Tear-down drains the file queue before
// deleting the file, so a late cache write cannot leave a file for the next test.
class BLDiscoveryServiceTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        signIn(7, QStringLiteral("tok-7"));
        QFile::remove(cachePath());
    }
    void TearDown() override
    {
        drainFileQueue();
        QFile::remove(cachePath());
        ServiceTest::TearDown();
    }

    // Waits for the answer, then drains the file queue. The cache write started by that answer has
    // then landed before a test reads the cache.
    FeedCalls pullDown()
    {
        FeedCalls calls;
        service.fetchDiscoveryListForPullDown(calls.block());
        EXPECT_TRUE(waitFor(calls));
        drainFileQueue();
        return calls;
    }

    // One service per test, so the paging state kept inside it carries from one call to the next.
    BLDiscoveryService service;
};

} // namespace

TEST_F(BLDiscoveryServiceTest, APullDownAsksForPageOneAndKeepsItInTheCache)
{
    answer(200, QStringLiteral("ok"), feed({11, 12}));
    const FeedCalls calls = pullDown();
    EXPECT_TRUE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().message, QStringLiteral("ok"));
    ASSERT_EQ(calls.arg<0>().value->size(), 2);
    EXPECT_EQ(calls.arg<0>().value->at(0).room()->roomID(), 11);
    EXPECT_EQ(lastRequest().path, apiPath("/room/homeTimeline"));
    EXPECT_EQ(lastRequest().field("pageNo"), QStringLiteral("1"));
    // A pull-down always asks for page 1 in pages of 20, for the signed-in uid 7.
    EXPECT_EQ(lastRequest().field("pageSize"), QStringLiteral("20"));
    EXPECT_EQ(lastRequest().field("uid"), QStringLiteral("7"));

    const CacheRead read = readCache();
    EXPECT_TRUE(read.onFileQueue);
    EXPECT_TRUE(read.existed);
    EXPECT_TRUE(read.message.isEmpty());
    // The cache read's message is an empty string, not a null QString.
    EXPECT_FALSE(read.message.isNull());
    ASSERT_TRUE(read.entries.has_value());
    ASSERT_EQ(read.entries->size(), 2);
    EXPECT_EQ(read.entries->at(1).room()->roomID(), 12);
    EXPECT_EQ(read.entries->at(1).user()->name(), QStringLiteral("夜听"));
}

TEST_F(BLDiscoveryServiceTest, OnlyANonEmptyFirstPageReplacesTheCache)
{
    answer(200, QStringLiteral("ok"), feed({11}));
    // Seeds the cache with room 11. Every case below must leave exactly that one entry.
    pullDown();

    const struct {
        const char* name;
        std::function<void(FeedCalls::Block)> fetch;
        int code;
        QByteArray body;
        bool success;
    } cases[] = {
        {"empty first page", [this](auto b) { service.fetchDiscoveryListForPullDown(b); }, 200, feed({}), true},
        {"first page without data", [this](auto b) { service.fetchDiscoveryListForPullDown(b); }, 200, "{}", true},
        {"failed first page", [this](auto b) { service.fetchDiscoveryListForPullDown(b); }, 500, feed({99}), false},
        {"later page", [this](auto b) { service.fetchDiscoveryListForPullUpPage(3, b); }, 200, feed({31, 32}), true},
        {"global feed", [this](auto b) { service.fetchTestDiscoveryListForPullDown(b); }, 200, feed({41}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.code, QStringLiteral("ok"), c.body);
        FeedCalls calls;
        c.fetch(calls.block());
        ASSERT_TRUE(waitFor(calls));
        // Drains the file queue before the read, so a cache write from this case would already
        // show.
        drainFileQueue();
        EXPECT_EQ(calls.arg<0>().succeeded(), c.success);
        const CacheRead read = readCache();
        ASSERT_TRUE(read.entries.has_value());
        ASSERT_EQ(read.entries->size(), 1);
        // An empty page, a page without data, a failure (even one carrying room 99), a later page
        // and the global feed all leave room 11 in place.
        EXPECT_EQ(read.entries->at(0).room()->roomID(), 11);
    }
}

// Two pull-downs, the first answer held on its way: it has arrived and
// waits for a worker to read it (it is large) when the second pull-down
// starts, which stops the first as the feed does, or simply replaces its
// exchange. The reading runs after the second page has come and been kept;
// only the answer a caller still waits for reaches the cache.
TEST_F(BLDiscoveryServiceTest, APullDownStoppedOrReplacedWhileItsAnswerIsReadNeverReachesTheCache)
{
    QList<qint64> many;
    // Adds ids 500 at a time, from 1000 up, until the body is larger than kMainThreadParseBytes.
    // Parsing the first answer then goes to a worker instead of the main thread.
    while (feed(many).size() <= BLHttpRequest::kMainThreadParseBytes)
        for (int i = 0; i < 500; ++i)
            many.append(1000 + many.size());
    for (const bool stopsFirst : {true, false}) {
        SCOPED_TRACE(stopsFirst ? "the first stopped" : "the first replaced");
        QFile::remove(cachePath());
        int asked = 0;
        // The first request is answered with the large page. Any later request gets a page holding
        // only room 21.
        server.setHandler([&](const RecordedRequest&) {
            return CannedReply::envelope(200, QStringLiteral("ok"), ++asked == 1 ? feed(many) : feed({21}));
        });
        LogCapture log;
        // BusyPool keeps the workers busy, so the large answer waits unparsed until letGo. The log
        // line shows that it has arrived.
        BusyPool pool;
        FeedCalls first;
        const QString ticket = service.fetchDiscoveryListForPullDown(first.block());
        ASSERT_TRUE(waitUntil([&] { return log.text().contains(QStringLiteral("【网络】answer")); }));
        if (stopsFirst)
            service.stopRequestWithRequestId(ticket);
        FeedCalls second;
        service.fetchDiscoveryListForPullDown(second.block());
        ASSERT_TRUE(waitFor(second));
        drainFileQueue();
        // The first answer is parsed only now, after the second page has been kept. settle and the
        // second drain let any cache write it triggers land before the read.
        pool.letGo();
        settle();
        drainFileQueue();

        EXPECT_EQ(asked, 2);
        // A stopped caller hears nothing. A replaced caller is called once, with the second page.
        EXPECT_EQ(first.count, stopsFirst ? 0 : 1) << "a replaced caller hears the later answer";
        ASSERT_TRUE(second.arg<0>().value.has_value());
        EXPECT_EQ(second.arg<0>().value->size(), 1);
        const CacheRead read = readCache();
        ASSERT_TRUE(read.entries.has_value());
        ASSERT_EQ(read.entries->size(), 1) << "the first page reached the cache";
        EXPECT_EQ(read.entries->at(0).room()->roomID(), 21);
    }
}

TEST_F(BLDiscoveryServiceTest, AFirstPageThatIsNoAnswerFailsAndKeepsTheCache)
{
    answer(200, QStringLiteral("ok"), feed({11}));
    pullDown();

    const QString notJson = BLHttpRequestManager::notJsonError().localizedDescription;
    const struct {
        const char* name;
        QByteArray body;
        QString message;
    } cases[] = {
        {"not JSON", "<html>busy</html>", notJson},
        {"an array", R"([{"h":{"code":200}}])", notJson},
        {"an empty object", "{}", notJson},
        {"no header", R"({"b":{"data":[{"roomResq":{"roomId":5}}]}})", notJson},
        {"text cut short", R"({"h":{"code":200,"msg":"ok"},"b":{"data":[{"roomResq":{"roomId":5})", notJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // CannedReply::json sends the body as it is, without the envelope that answer(code, …)
        // adds.
        answer(CannedReply::json(c.body));
        const FeedCalls calls = pullDown();
        EXPECT_FALSE(calls.arg<0>().succeeded());
        EXPECT_FALSE(calls.arg<0>().value.has_value());
        // Every one of these bodies fails with notJsonError's localized description and no value,
        // even the ones that are valid JSON.
        EXPECT_EQ(calls.arg<0>().message, c.message);
        const CacheRead read = readCache();
        ASSERT_TRUE(read.entries.has_value());
        ASSERT_EQ(read.entries->size(), 1);
        EXPECT_EQ(read.entries->at(0).room()->roomID(), 11);
    }
}

TEST_F(BLDiscoveryServiceTest, FeedPagesAskForThePageTheFeedPagePasses)
{
    const struct {
        const char* name;
        std::function<void(BLDiscoveryService&, FeedCalls::Block)> fetch;
        const char* path;
        const char* pageNo;
    } cases[] = {
        {"home pull-up", [](auto& s, auto b) { s.fetchDiscoveryListForPullUpPage(3, b); }, "/room/homeTimeline", "3"},
        {"global pull-down", [](auto& s, auto b) { s.fetchTestDiscoveryListForPullDown(b); }, "/room/globalTimeline",
         "1"},
        {"global pull-up", [](auto& s, auto b) { s.fetchTestDiscoveryListForPullUpPage(4, b); }, "/room/globalTimeline",
         "4"},
    };
    // One answer serves all three cases. Only the path and the pageNo sent differ.
    answer(200, QStringLiteral("第几页"), feed({5, 6, 7}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedCalls calls;
        c.fetch(service, calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_TRUE(calls.arg<0>().succeeded());
        EXPECT_EQ(calls.arg<0>().value->size(), 3);
        EXPECT_EQ(calls.arg<0>().message, QStringLiteral("第几页"));
        EXPECT_EQ(lastRequest().path, apiPath(c.path));
        // Each page number is sent exactly as given: 3 and 4 for pull-ups, 1 for the global
        // pull-down.
        EXPECT_EQ(lastRequest().field("pageNo"), QString::fromLatin1(c.pageNo));
    }
}

TEST_F(BLDiscoveryServiceTest, AMissingOrUnreadableCacheReadsAsNoCache)
{
    const struct {
        const char* name;
        std::optional<QByteArray> content;
        bool existed;
    } cases[] = {
        {"missing", std::nullopt, false},       {"corrupt", QByteArray("\x00\xff{[not json", 12), true},
        {"empty file", QByteArray(), true},     {"not a list", QByteArray(R"({"data": []})"), true},
        {"empty list", QByteArray("[]"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(cachePath());
        if (c.content) {
            // The discovery directory is created first so the file can be written.
            ASSERT_TRUE(QDir().mkpath(BLFileManager::documentsPath() + QStringLiteral("/discovery")));
            QFile file(cachePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.content);
        }
        const CacheRead read = readCache();
        EXPECT_TRUE(read.onFileQueue);
        // Even the valid empty list yields no entries.
        EXPECT_FALSE(read.entries.has_value());
        EXPECT_EQ(read.existed, c.existed);
        EXPECT_TRUE(read.message.isEmpty());
    }
}

TEST_F(BLDiscoveryServiceTest, FeedHeaderGivesBannersAndCounts)
{
    answer(200, QStringLiteral("ok"),
           R"({"advInfoList": [{"picUrl": "http://b/1.png"}], "liveHostCount": 4, "previewLiveCount": 2})");
    Calls<const BLAnswer<BLCarousel>&> calls;
    service.fetchAdsInfo(calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    ASSERT_TRUE(calls.arg<0>().value.has_value());
    EXPECT_EQ(calls.arg<0>().value->liveHostCount(), 4);
    EXPECT_EQ(calls.arg<0>().value->previewLiveCount(), 2);
    ASSERT_TRUE(calls.arg<0>().value->adArray().has_value());
    // The single banner from advInfoList is read into adArray.
    EXPECT_EQ(calls.arg<0>().value->adArray()->size(), 1);
    EXPECT_EQ(lastRequest().path, apiPath("/room/homepage"));
}

TEST_F(BLDiscoveryServiceTest, ResidentHostsAskForTheGivenPageAndAnswerTheNextCursor)
{
    using HostCalls = Calls<const BLAnswer<BLDiscoveryService::AnthorsPage>&>;
    answer(200, QStringLiteral("ok"),
           R"({"cursor": 55, "data": [{"id": 3, "isFollowed": true}, {"id": 4, "isFollowed": false}]})");
    HostCalls first;
    // kNoCursor leaves the cursor field out of the request.
    service.fetchAnthorsList(BLDiscoveryService::kNoCursor, 1, first.block());
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(lastRequest().path, apiPath("/user/queryAnchors"));
    EXPECT_FALSE(lastRequest().field("cursor").has_value());
    EXPECT_EQ(lastRequest().field("pageNo"), QStringLiteral("1"));
    EXPECT_EQ(lastRequest().field("pageSize"), QStringLiteral("20"));
    EXPECT_EQ(lastRequest().field("uid"), QStringLiteral("7"));
    ASSERT_TRUE(first.arg<0>().value.has_value());
    ASSERT_EQ(first.arg<0>().value->anthors.size(), 2);
    EXPECT_EQ(first.arg<0>().value->anthors.at(0).user().uid(), 3);
    EXPECT_TRUE(first.arg<0>().value->anthors.at(0).isFollow());
    EXPECT_FALSE(first.arg<0>().value->anthors.at(1).isFollow());
    EXPECT_EQ(first.arg<0>().value->cursor, 55);

    // A 500 failure yields no page. The cursor here is passed in explicitly, so nothing kept by
    // the service matters.
    answer(500, QStringLiteral("忙"), "null");
    HostCalls failed;
    service.fetchAnthorsList(55, 2, failed.block());
    ASSERT_TRUE(waitFor(failed));
    EXPECT_FALSE(failed.arg<0>().succeeded());
    EXPECT_FALSE(failed.arg<0>().value.has_value());

    answer(200, QStringLiteral("ok"), R"({"cursor": 60, "data": []})");
    HostCalls second;
    service.fetchAnthorsList(55, 2, second.block());
    ASSERT_TRUE(waitFor(second));
    // The cursor sent is the one passed in, 55. The page answered carries the new cursor 60 from
    // the answer.
    EXPECT_EQ(lastRequest().field("cursor"), QStringLiteral("55"));
    EXPECT_EQ(lastRequest().field("pageNo"), QStringLiteral("2"));
    EXPECT_EQ(second.arg<0>().value->cursor, 60);
}

// A page that asked for it keeps its request past the service's end.
TEST_F(BLDiscoveryServiceTest, AResidentHostsPageKeptAliveIsAnsweredAfterTheServiceWent)
{
    answer(200, QStringLiteral("ok"), R"({"cursor": 55, "data": [{"id": 3}]})");
    Calls<const BLAnswer<BLDiscoveryService::AnthorsPage>&> calls;
    auto gone = std::make_unique<BLDiscoveryService>();
    // keepAlive lets the request outlive the service destroyed on the next line.
    keepAlive(gone.get())->fetchAnthorsList(BLDiscoveryService::kNoCursor, 1, calls.block());
    gone.reset();
    ASSERT_TRUE(waitFor(calls));
    ASSERT_TRUE(calls.arg<0>().value.has_value());
    EXPECT_EQ(calls.arg<0>().value->cursor, 55);
}

TEST_F(BLDiscoveryServiceTest, UpcomingLivesAskForTheGivenPage)
{
    using LiveCalls = Calls<const BLAnswer<QList<BLAnthor>>&>;
    answer(200, QStringLiteral("ok"),
           R"({"data": [{"userResp": {"id": 3}, "roomResq": {"roomId": 70, "status": 1}}]})");
    // Going back to page 1 asks for page 1 again: this call sends the page it is given.
    for (const qint64 page : {1, 2, 1}) {
        LiveCalls calls;
        service.fetchLivePrewList(page, calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_TRUE(calls.arg<0>().succeeded());
        ASSERT_EQ(calls.arg<0>().value->size(), 1);
        EXPECT_EQ(calls.arg<0>().value->at(0).room().roomID(), 70);
        EXPECT_EQ(lastRequest().path, apiPath("/room/preview_timeline"));
        EXPECT_EQ(lastRequest().field("pageNo"), QString::number(page));
    }
}

// The resident hosts and the upcoming lives keep their page (and the hosts
// their cursor) in the service: a pull-down asks for page 1 without a
// cursor, a pull-up goes on after the last page that came, and a failed
// page of either kind moves nothing. (The upcoming lives' pages are full
// here: a short one is asked for again, see NumberedPagingTest.)
TEST_F(BLDiscoveryServiceTest, ResidentHostsAndUpcomingLivesPageOnFromTheLastPageThatCame)
{
    // A full page of upcoming lives, the first one's host 3.
    QByteArray fullLivePrewPage = "[";
    // Twenty entries, hosts 3 to 22 and rooms 70 to 89. Twenty matches the page size of 20, so the
    // page counts as full.
    for (int i = 0; i < 20; ++i)
        fullLivePrewPage += (i ? "," : "") + QByteArray(R"({"userResp": {"id": )") + QByteArray::number(3 + i)
                            + R"(}, "roomResq": {"roomId": )" + QByteArray::number(70 + i) + "}}";
    fullLivePrewPage += "]";
    // What one list's page answered: its first id, or none on a failure.
    using Sink = std::function<void(std::optional<qint64> firstId)>;
    const struct {
        const char* name;
        const char* path;
        bool hasCursor;
        // Runs one pull-down or pull-up and reports the first entry's uid, or none when the page
        // failed.
        std::function<void(bool isPullDown, Sink sink)> fetch;
        std::function<qint64()> page;
        QByteArray body; // the first entry's id is 3
    } lists[] = {
        {"resident hosts", "/user/queryAnchors", true,
         [this](bool isPullDown, Sink sink) {
             service.fetchAnthorsListForIsPullDown(isPullDown, [sink](const BLAnswer<QList<BLFriend>>& answer) {
                 // Every host answer that carries entries must keep the followed flag the answer
                 // sent.
                 EXPECT_TRUE(!answer.value || answer.value->at(0).isFollow()) << "the user's own followed flag";
                 sink(answer.value ? std::optional(answer.value->at(0).user().uid()) : std::nullopt);
             });
         },
         [this] { return service.anthorPage(); }, R"([{"id": 3, "isFollowed": true}])"},
        {"upcoming lives", "/room/preview_timeline", false,
         [this](bool isPullDown, Sink sink) {
             service.fetchLivePrewListForIsPullDown(isPullDown, [sink](const BLAnswer<QList<BLAnthor>>& answer) {
                 sink(answer.value ? std::optional(answer.value->at(0).user().uid()) : std::nullopt);
             });
         },
         [this] { return service.livePrewPage(); }, fullLivePrewPage},
    };
    const struct {
        const char* name;
        bool isPullDown;
        int code;
        qint64 cursorAnswered;
        const char* pageAsked;
        std::optional<const char*> cursorAsked;
        qint64 pageAfter;
        qint64 cursorAfter;
    } steps[] = {
        {"first pull-down", true, 200, 55, "1", std::nullopt, 2, 55},
        {"pull-up", false, 200, 60, "2", "55", 3, 60},
        {"failed pull-up", false, 500, 0, "3", "60", 3, 60},
        {"failed pull-down", true, 500, 0, "1", std::nullopt, 3, 60},
        {"pull-up after the failures", false, 200, 70, "3", "60", 4, 70},
        {"pull-down again", true, 200, 80, "1", std::nullopt, 2, 80},
    };
    for (const auto& list : lists) {
        // Both lists start at page 0, even after the host list has run its steps, so each list
        // keeps its own page.
        EXPECT_EQ(list.page(), 0);
        if (list.hasCursor)
            EXPECT_EQ(service.anthorCursor(), 0);
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(list.name) + ": " + step.name);
            answer(step.code, QStringLiteral("忙"),
                   step.code == 200 ? "{\"cursor\": " + QByteArray::number(step.cursorAnswered) + ", \"data\": " + list.body + "}"
                                    : QByteArray("null"));
            int calls = 0;
            std::optional<qint64> firstId;
            list.fetch(step.isPullDown, [&](std::optional<qint64> id) {
                ++calls;
                firstId = id;
            });
            // Waits for exactly one callback for this step.
            ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
            EXPECT_EQ(firstId, step.code == 200 ? std::optional<qint64>(3) : std::nullopt);
            EXPECT_EQ(lastRequest().path, apiPath(list.path));
            EXPECT_EQ(lastRequest().field("pageNo"), QString::fromLatin1(step.pageAsked));
            EXPECT_EQ(lastRequest().field("pageSize"), QStringLiteral("20"));
            if (list.hasCursor) {
                EXPECT_EQ(lastRequest().field("cursor"),
                          step.cursorAsked ? std::optional(QString::fromLatin1(*step.cursorAsked)) : std::nullopt);
                // Only the host list keeps a cursor. The upcoming lives' answer carries one too,
                // and it is ignored.
                EXPECT_EQ(service.anthorCursor(), step.cursorAfter);
            }
            EXPECT_EQ(list.page(), step.pageAfter);
        }
    }
}

// Nothing calls it: it answers an empty list whatever it is given.
TEST_F(BLDiscoveryServiceTest, DeduplicationAnswersAnEmptyList)
{
    for (const QJsonArray& list : {QJsonArray(), QJsonArray{QJsonObject{{"roomResq", QJsonObject{{"roomId", 1}}}},
                                                            QJsonObject{{"roomResq", QJsonObject{{"roomId", 1}}}}}}) {
        // Even two entries for the same room 1 come back as nothing, not as one entry.
        EXPECT_TRUE(BLDiscoveryService::deduplicationDiscoveryList(list).isEmpty());
    }
}
