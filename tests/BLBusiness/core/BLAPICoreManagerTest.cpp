// The envelope into results, local codes, the token-error announcement and
// the request filter.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <atomic>
#include <thread>

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/core/BusinessTestSupport.h"
#include "platform/Dispatch.h"
#include "platform/ManualTime.h"
#include "platform/NotificationCenter.h"
#include "support/LogCapture.h"

using namespace bltest;

namespace {

// Text that does not parse, or that is not an object, gives an empty QJsonObject.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

class BLAPICoreManagerTest : public ApiTest {};

// A service whose requests the test starts itself.
struct OwningService : BLCoreService {
    using BLCoreService::own;
};

// A service with a read the filter may hold back (the goods list) and a
// read that always goes (a room).
struct TwoReadsService : BLCoreService {
    // Each read returns the request id that own() records, so destroying the service can stop the
    // request.
    QString fetchGoods(BLAPIManager::Callback callback)
    {
        return own(BLAPIManager::fetchGoodsListWithType(1, false, std::move(callback)));
    }
    QString queryRoom(qint64 roomID, BLAPIManager::Callback callback)
    {
        return own(BLAPIManager::queryRoomWithID(roomID, std::move(callback)));
    }
};

// The service going logs one line per stopped request; counting them tells how many were still
// under way.
int stopLines(const LogCapture& log)
{
    return int(log.lines().filter(QStringLiteral("stop request id")).size());
}

} // namespace

// A code or time given as a numeric string ("10", "5") reads as a number, while a msg that is not
// a string reads as empty. A missing "b" gives Undefined but "b":null gives Null. A header that is
// missing or not an object gives -1001 with the fixed local message, and only code 200 counts as
// success.
TEST(BLAPIEnvelopeTest, HeaderAndBodyBecomeTheResult)
{
    const struct {
        const char* text;
        qint64 code;
        QString message;
        double time;
        QJsonValue data;
    } cases[] = {
        {R"({"h":{"code":200}})", 200, "", 0, QJsonValue(QJsonValue::Undefined)},
        {R"({"h":{"code":200,"msg":"好","time":1700000000123},"b":{"a":1}})", 200, "好", 1700000000123.0,
         QJsonObject{{"a", 1}}},
        {R"({"h":{"code":"10","msg":"token","time":"5"},"b":[1]})", 10, "token", 5, QJsonArray{1}},
        {R"({"h":{"code":1025,"msg":7},"b":null})", 1025, "", 0, QJsonValue()},
        {R"({"h":{"msg":"no code"},"b":"x"})", 0, "no code", 0, QJsonValue("x")},
        {R"({"h":{}})", -1001, "请求返回的数据不是json数据", 0, QJsonValue(QJsonValue::Undefined)},
        {R"({"h":"text","b":{}})", -1001, "请求返回的数据不是json数据", 0, QJsonValue(QJsonValue::Undefined)},
        {R"({"h":[1],"b":{}})", -1001, "请求返回的数据不是json数据", 0, QJsonValue(QJsonValue::Undefined)},
        {R"({"b":{"a":1}})", -1001, "请求返回的数据不是json数据", 0, QJsonValue(QJsonValue::Undefined)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const BLAPIResult result = BLAPICoreManager::resultWithJson(json(c.text));
        EXPECT_EQ(result.code(), c.code);
        EXPECT_EQ(result.message(), c.message);
        EXPECT_EQ(result.time(), c.time);
        EXPECT_EQ(result.data(), c.data);
        EXPECT_EQ(result.isSucceeded(), c.code == 200);
    }
}

// The envelope's message is shown in toasts and logged: it comes cut as
// any text the models read.
TEST(BLAPIEnvelopeTest, AHugeMessageComesCut)
{
    // 200000 copies of one character, well beyond kMaxTextLength, so the cut is visible.
    const QString huge(200000, QChar(0x76F4));
    const BLAPIResult result = BLAPICoreManager::resultWithJson({{"h", QJsonObject{{"code", 1001}, {"msg", huge}}}});
    EXPECT_EQ(result.message(), huge.left(BLModelMapper::kMaxTextLength));
}

TEST(BLAPIEnvelopeTest, TransportErrorsKeepTheirCodeAndDescription)
{
    // A timeout keeps -1001, the same number the shape failures above use, with its own localized
    // description.
    const BLAPIResult result = BLAPICoreManager::resultWithError(BLHttpError::timedOut());
    EXPECT_EQ(result.code(), -1001);
    EXPECT_EQ(result.message(), BLHttpError::timedOut().localizedDescription);
    EXPECT_FALSE(result.isSucceeded());
}

TEST(BLAPIEnvelopeTest, ResultBasicsFollowTheirCodes)
{
    // A default result has an empty but non-null message and does not count as success.
    BLAPIResult fresh;
    EXPECT_EQ(fresh.message(), QStringLiteral(""));
    EXPECT_FALSE(fresh.message().isNull());
    EXPECT_FALSE(fresh.isSucceeded());
    // Codes 1 to 3 count as server errors and 200 does not.
    for (qint64 code : {1, 2, 3})
        EXPECT_TRUE(BLAPIResult(code, {}).isServerError());
    EXPECT_FALSE(BLAPIResult(200, {}).isServerError());
    EXPECT_EQ(BLAPIResult::dataTypeErrorString(), QStringLiteral("数据格式错误"));
}

// Code 10 makes the caller hear first and the token-error notification follow on the main thread.
TEST_F(BLAPICoreManagerTest, CodeTenAnswersTheCallerFirstThenPostsTokenErrorOnTheMainThread)
{
    server.setHandler([](const RecordedRequest&) { return CannedReply::envelope(10, "token expired"); });
    QStringList events;
    bool postedOnMain = false;
    const platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLAPICoreManager::kTokenErrorNotification), [&](const platform::Notification&) {
            events << QStringLiteral("token_error");
            postedOnMain = platform::dispatch::isMainThread();
        }));
    BLAPIManager::fetchWalletBalanceWithCallback([&](const BLAPIResult& result) {
        events << QStringLiteral("answer %1").arg(result.code());
    });
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    // Extra events are run after both are seen, so a duplicate or late event would break the exact
    // list check.
    processEvents();
    EXPECT_EQ(events, (QStringList{"answer 10", "token_error"}));
    EXPECT_TRUE(postedOnMain);
}

TEST_F(BLAPICoreManagerTest, TokenErrorIsPostedAlsoWithoutACallback)
{
    server.setHandler([](const RecordedRequest&) { return CannedReply::envelope(10); });
    int posts = 0;
    const platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLAPICoreManager::kTokenErrorNotification), [&](const platform::Notification&) { ++posts; }));
    // With a null callback, the notification must still be posted once.
    BLAPIManager::fetchWalletBalanceWithCallback(nullptr);
    ASSERT_TRUE(waitUntil([&] { return posts == 1; }));
}

// Each failure reaches the caller as a result rather than being dropped. An HTTP 500 gives
// BadServerResponse even though its body is JSON.
TEST_F(BLAPICoreManagerTest, NetworkAndShapeFailuresArriveAsResults)
{
    const struct {
        const char* name;
        CannedReply reply;
        qint64 code;
    } cases[] = {
        {"not JSON", CannedReply::json("<html>"), -1001},
        {"JSON array", CannedReply::json("[1]"), -1001},
        {"no header", CannedReply::json(R"({"b":{}})"), -1001},
        {"server failure", CannedReply::envelope(1001, "失败"), 1001},
        {"HTTP 500", CannedReply::json("{}", 500), BLHttpError::BadServerResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // c is captured by reference, which holds because the loop waits for the answer before
        // moving on.
        server.setHandler([&c](const RecordedRequest&) { return c.reply; });
        ApiAnswers answers;
        BLAPIManager::fetchWalletBalanceWithCallback(answers.block());
        ASSERT_TRUE(waitUntil([&] { return answers.count == 1; }));
        EXPECT_EQ(answers.last.code(), c.code);
        EXPECT_FALSE(answers.last.isSucceeded());
        if (c.code == 1001) {
            EXPECT_EQ(answers.last.message(), QStringLiteral("失败"));
        }
    }
}

TEST_F(BLAPICoreManagerTest, TimeOutAndRefusedConnectionArriveAsResultsWithTheirCodes)
{
    // The request hangs, and only advancing the manual clock by 10 s produces the timeout. The
    // wait at 913 makes sure the request is already running when time moves.
    platform::ManualTime time;
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply;
        reply.hang = true;
        return reply;
    });
    ApiAnswers slow;
    BLAPIManager::queryRoomWithID(9, slow.block());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    time.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return slow.count == 1; }));
    EXPECT_EQ(slow.last.code(), BLHttpError::TimedOut);
    EXPECT_EQ(slow.last.message(), BLHttpError::timedOut().localizedDescription);

    // Binding a free local port and then closing it leaves a port that refuses connections.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    BLHttpSettings::setApiRoot(QStringLiteral("http://127.0.0.1:%1/api/").arg(probe.serverPort()));
    probe.close();
    ApiAnswers refused;
    BLAPIManager::queryRoomWithID(9, refused.block());
    ASSERT_TRUE(waitUntil([&] { return refused.count == 1; }));
    // Events run after the first answer so that a second answer to the same refused request would
    // show in the count.
    processEvents();
    EXPECT_EQ(refused.count, 1);
    EXPECT_EQ(refused.last.code(), BLHttpError::CannotConnectToHost);
}

// Version 3 is both configured and recorded as succeeded, so the filter holds the goods list back.
// Although called from a worker thread, the caller is answered synchronously on that thread with
// -1000 and an empty message, gets an empty id, and nothing reaches the server.
TEST_F(BLAPICoreManagerTest, AHeldBackRequestIsAnsweredAtOnceOnTheCallingThread)
{
    BLAPIFilter::instance().updatePassKeyDicOfVersionLimited(
        QJsonObject{{"configversion", QJsonArray{QJsonObject{{"url", "goods/list"}, {"version", 3}}}}});
    BLAPIFilter::instance().setRequestSucceedVersion(QStringLiteral("3"), QStringLiteral("/goods/list"));
    std::thread::id answeredOn;
    QString id = QStringLiteral("unset");
    std::thread worker([&] {
        id = BLAPIManager::fetchGoodsListWithType(1, false, [&](const BLAPIResult& result) {
            EXPECT_EQ(result.code(), -1000);
            EXPECT_EQ(result.message(), QStringLiteral(""));
            answeredOn = std::this_thread::get_id();
        });
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(answeredOn, workerId);
    EXPECT_TRUE(id.isEmpty());
    processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

// The table entry "goods" maps "/goods/list" to the key "/goods", and the empty entry is skipped.
// The table is also saved under api_version_config. A request goes when nothing is recorded, when
// it is forced, or when the recorded version is older than the table's. It is held back when the
// versions match. cleanupAPILimitedData clears both tables and the saved copy.
TEST(BLAPIFilterTest, RulesOfTheVersionTable)
{
    resetSession();
    BLAPIFilter& filter = BLAPIFilter::instance();
    EXPECT_TRUE(filter.checkIfNeedStartRequestWithPassKey(QStringLiteral("/goods/list"), false)) << "empty tables";

    filter.updatePassKeyDicOfVersionLimited(QJsonObject{{"configversion",
        QJsonArray{QJsonObject{{"url", "goods"}, {"version", 3}}, QJsonObject{}}}});
    EXPECT_EQ(filter.keyInVersionControlledWithPassKey(QStringLiteral("/goods/list")), QStringLiteral("/goods"));
    EXPECT_TRUE(filter.keyInVersionControlledWithPassKey(QStringLiteral("/room/list")).isEmpty());
    ASSERT_TRUE(BLUserDefaultsUtil::dictionaryForKey(QStringLiteral("api_version_config")).has_value());

    EXPECT_TRUE(filter.checkIfNeedStartRequestWithPassKey(QStringLiteral("/goods/list"), false)) << "never succeeded";
    filter.checkAndSaveLoacalDataWithPassKey(QStringLiteral("/goods/list"));
    EXPECT_EQ(filter.lastRequestSucceedVersionForPassKey(QStringLiteral("/goods")), QStringLiteral("3"));
    EXPECT_FALSE(filter.checkIfNeedStartRequestWithPassKey(QStringLiteral("/goods/list"), false)) << "same version";
    EXPECT_TRUE(filter.checkIfNeedStartRequestWithPassKey(QStringLiteral("/goods/list"), true)) << "forced";
    filter.setRequestSucceedVersion(QStringLiteral("2"), QStringLiteral("/goods"));
    EXPECT_TRUE(filter.checkIfNeedStartRequestWithPassKey(QStringLiteral("/goods/list"), false)) << "older version";

    filter.cleanupAPILimitedData();
    EXPECT_TRUE(filter.keyInVersionControlledWithPassKey(QStringLiteral("/goods/list")).isEmpty());
    EXPECT_TRUE(filter.lastRequestSucceedVersionForPassKey(QStringLiteral("/goods")).isEmpty());
    EXPECT_FALSE(BLUserDefaultsUtil::dictionaryForKey(QStringLiteral("api_version_config")).has_value());
}

// The first request goes, and its success records version 1. The second, unforced, is then held
// back with -1000 and an empty id, so the server sees one request.
TEST_F(BLAPICoreManagerTest, ASuccessRecordsTheVersionSoTheNextUnforcedRequestIsHeldBack)
{
    BLAPIFilter::instance().updatePassKeyDicOfVersionLimited(
        QJsonObject{{"configversion", QJsonArray{QJsonObject{{"url", "goods/list"}, {"version", 1}}}}});
    ApiAnswers first;
    EXPECT_FALSE(BLAPIManager::fetchGoodsListWithType(1, false, first.block()).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return first.count == 1; }));
    ApiAnswers second;
    EXPECT_TRUE(BLAPIManager::fetchGoodsListWithType(1, false, second.block()).isEmpty());
    EXPECT_EQ(second.last.code(), -1000);
    EXPECT_EQ(server.requests().size(), 1);
}

// An empty id stops nothing. Stopping the real id ends the running request without answering it,
// and the 100 ms wait gives a late answer time to show.
TEST_F(BLAPICoreManagerTest, AServiceStopsItsRequestsAndIgnoresAnEmptyId)
{
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply;
        reply.hang = true;
        return reply;
    });
    BLCoreService service;
    ApiAnswers answers;
    const QString id = BLAPIManager::queryRoomWithID(9, answers.block());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    service.stopRequestWithRequestId(QString());
    EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 1);
    service.stopRequestWithRequestId(id);
    EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 0);
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(answers.count, 0);
}

// Rooms 1 to 3 are answered, and room 9 hangs because its query has roomId 9. Destroying the
// service stops only that one: one stop line, nothing running, no answer.
TEST_F(BLAPICoreManagerTest, AServiceGoingStopsOnlyTheRequestsStillWaiting)
{
    server.setHandler([](const RecordedRequest& request) {
        CannedReply reply = CannedReply::envelope(200);
        reply.hang = request.query.contains({QStringLiteral("roomId"), QStringLiteral("9")});
        return reply;
    });
    auto service = std::make_unique<OwningService>();
    ApiAnswers answered;
    for (int room = 1; room <= 3; ++room)
        service->own(BLAPIManager::queryRoomWithID(room, answered.block()));
    ASSERT_TRUE(waitUntil([&] { return answered.count == 3; }));
    ApiAnswers waiting;
    service->own(BLAPIManager::queryRoomWithID(9, waiting.block()));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 4; }));

    LogCapture log;
    service.reset();
    EXPECT_EQ(stopLines(log), 1) << "the answered ones have nothing to stop";
    EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 0);
    EXPECT_EQ(waiting.count, 0);
}

TEST_F(BLAPICoreManagerTest, AKeptCallKeepsItsOwnRequestNotOneItsAnswerStarted)
{
    // The kept call is held back and answered at once; its callback starts
    // another request on the same service, which stays the service's own.
    BLAPIFilter::instance().updatePassKeyDicOfVersionLimited(
        QJsonObject{{"configversion", QJsonArray{QJsonObject{{"url", "goods/list"}, {"version", 3}}}}});
    BLAPIFilter::instance().setRequestSucceedVersion(QStringLiteral("3"), QStringLiteral("/goods/list"));
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply;
        reply.hang = true;
        return reply;
    });
    auto service = std::make_unique<TwoReadsService>();
    ApiAnswers started;
    // The held-back fetchGoods answers inside the call itself. Its callback starts queryRoom, and
    // the service must end up owning that room request (count 1) rather than losing it to the
    // empty id of the held-back call.
    keepAlive(service.get())->fetchGoods([&](const BLAPIResult&) { service->queryRoom(9, started.block()); });
    EXPECT_EQ(service->ownedRequestCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // Destroying the service must stop the room request, which hangs on the server, and its caller
    // must never hear.
    service.reset();
    EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 0) << "the request started in the answer went on";
    EXPECT_EQ(started.count, 0);
}

// Two callers of one answer: the first one's callback closes the page of
// the second, which then must not hear it.
TEST_F(BLAPICoreManagerTest, AServiceGoneWhileItsAnswerGoesOutToAnotherCallerNeverHearsIt)
{
    server.setHandler([](const RecordedRequest&) { return CannedReply::envelope(200); });
    auto service = std::make_unique<OwningService>();
    ApiAnswers first;
    // The first caller's callback destroys the service while the shared answer is still being
    // handed out.
    BLAPIManager::queryRoomWithID(5, [&](const BLAPIResult& result) {
        first.block()(result);
        service.reset();
    });
    ApiAnswers second;
    service->own(BLAPIManager::queryRoomWithID(5, second.block()));
    ASSERT_TRUE(waitUntil([&] { return first.count == 1; }));
    processEvents();
    EXPECT_FALSE(service);
    EXPECT_EQ(second.count, 0);
    // A single server request for both calls shows that the second joined the first.
    EXPECT_EQ(server.requests().size(), 1);
}

// A large answer is read by its caller's reader on a worker: an event the
// main thread was given meanwhile runs before the caller hears, and the
// caller hears what the reader made of it. A small one is read on the main
// thread, as it comes.
TEST_F(BLAPICoreManagerTest, ALargeAnswerIsReadInPlaceOffTheMainThread)
{
    // The pad alone is kMainThreadParseBytes long, so with the envelope the large body is just
    // over the limit; the small one is far under it.
    const QByteArray large = R"({"h":{"code":200},"b":{"data":[],"pad":")"
        + QByteArray(BLHttpRequest::kMainThreadParseBytes, 'x') + R"("}})";
    const QByteArray small = R"({"h":{"code":200},"b":{"data":[]}})";
    for (const QByteArray& body : {large, small}) {
        SCOPED_TRACE(body.size());
        server.setHandler([&body](const RecordedRequest&) { return CannedReply::json(body); });
        std::atomic<bool> readOnMain = false;
        bool posted = false;
        bool postedBeforeHeard = false;
        ApiAnswers answers;
        const BLAPIManager::Callback note = answers.block();
        BLAPIManager::fetchDiscoveryListWithPage(
            1,
            [&](const BLAPIResult& result) {
                postedBeforeHeard = posted;
                note(result);
            },
            [&](const QByteArray& answer) {
                readOnMain = platform::dispatch::isMainThread();
                platform::dispatch::mainAsync([&posted] { posted = true; });
                BLAPIResult result(BLAPIResult::kCodeSuccess, {});
                result.setReadValue(answer.size());
                return result;
            });
        ASSERT_TRUE(waitUntil([&] { return answers.count == 1; }));
        processEvents();
        const bool isLarge = body.size() > BLHttpRequest::kMainThreadParseBytes;
        // A large body is read off the main thread and a small one on it. For the large one, the
        // posted event running before the caller hears shows that the answer comes back through
        // the main queue.
        EXPECT_EQ(readOnMain, !isLarge);
        if (isLarge)
            EXPECT_TRUE(postedBeforeHeard);
        // The caller's result carries the reader's value, equal to the body size.
        ASSERT_TRUE(answers.last.readValue<qsizetype>());
        EXPECT_EQ(*answers.last.readValue<qsizetype>(), body.size());
    }
}
