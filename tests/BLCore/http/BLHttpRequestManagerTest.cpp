// Request ids, replacement and stop, failures and time-outs, JSON decoding
// and the thread the caller hears on.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QCoreApplication>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>

#include <any>
#include <atomic>
#include <chrono>
#include <thread>

#include "BLCore/http/HttpTestSupport.h"
#include "platform/ManualTime.h"

using namespace bltest;
using namespace std::chrono_literals;

namespace {

class BLHttpRequestManagerTest : public HttpTest {
protected:
    // A reply with hang set, used wherever a request must stay unanswered until a time-out or a
    // stop.
    static CannedReply hang()
    {
        CannedReply reply;
        reply.hang = true;
        return reply;
    }
};

// Lower-case hex MD5 digest of the bytes, used to build the expected request ids.
QString md5Hex(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

} // namespace

TEST(BLHttpRequestIdTest, IdIsThePathOrThePathWithTheDigestOfStringAndNumberParameters)
{
    // The id is the path alone when there are no string or number fields, since arrays and null
    // are skipped. Otherwise it is the path, "_", and the MD5 of the compact JSON of those fields
    // with keys sorted. For example, {b:"x",a:1,parts:[..]} hashes {"a":1,"b":"x"}, and 2^53 + 1
    // is written exactly.
    const struct {
        QJsonObject fields;
        QString expected;
    } cases[] = {
        {{}, "/room/homepage"},
        {{{"list", QJsonArray{1}}, {"none", QJsonValue()}}, "/room/homepage"},
        {{{"roomId", 7}}, "/room/homepage_" + md5Hex(R"({"roomId":7})")},
        {{{"roomId", "7"}}, "/room/homepage_" + md5Hex(R"({"roomId":"7"})")},
        {{{"b", "x"}, {"a", 1}, {"parts", QJsonArray{"p"}}}, "/room/homepage_" + md5Hex(R"({"a":1,"b":"x"})")},
        {{{"id", qint64(9007199254740993LL)}}, "/room/homepage_" + md5Hex(R"({"id":9007199254740993})")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLHttpRequestManager::generateRequestIDWithPassKey(QStringLiteral("/room/homepage"), c.fields),
                  c.expected);
}

TEST(BLHttpRequestIdTest, NumberAndTextOfTheSameValueGiveDifferentIds)
{
    // A number and a string with the same text hash differently, because the JSON keeps the
    // quotes.
    EXPECT_NE(BLHttpRequestManager::generateRequestIDWithPassKey("/p", {{"n", 1}}),
              BLHttpRequestManager::generateRequestIDWithPassKey("/p", {{"n", "1"}}));
    EXPECT_NE(BLHttpRequestManager::generateRequestIDWithPassKey("/p", {{"pageNo", 1}}),
              BLHttpRequestManager::generateRequestIDWithPassKey("/p", {{"pageNo", 2}}));
}

TEST(BLHttpRequestIdTest, AnswersThatAreNotANonEmptyJsonObjectAreNotJson)
{
    // Empty bodies, {}, arrays, scalars and truncated or plain text give no object; an object with
    // at least one key does.
    for (const QByteArray& body : {QByteArray(), QByteArray("{}"), QByteArray("[1,2]"), QByteArray("plain text"),
                                  QByteArray("{\"h\":"), QByteArray("null"), QByteArray("12")})
        EXPECT_FALSE(BLHttpRequestManager::jsonObjectFromData(body).has_value()) << body.constData();
    EXPECT_TRUE(BLHttpRequestManager::jsonObjectFromData(R"({"h":{}})").has_value());
}

TEST_F(BLHttpRequestManagerTest, NotJsonAnswersReachTheCallerAsMinus1001)
{
    // Each body fails with code -1001 and no JSON. The expected description text must match
    // exactly.
    for (const QByteArray& body : {QByteArray(), QByteArray("{}"), QByteArray("[]"), QByteArray("<html>")}) {
        server.setHandler([body](const RecordedRequest&) { return CannedReply::json(body); });
        Answers answers;
        start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
        ASSERT_TRUE(waitForAnswer(answers));
        ASSERT_TRUE(answers.last.error.has_value());
        EXPECT_EQ(answers.last.error->code, -1001);
        EXPECT_EQ(answers.last.error->localizedDescription, QStringLiteral("请求返回的数据不是json数据"));
        EXPECT_FALSE(answers.last.json.has_value());
    }
}

TEST_F(BLHttpRequestManagerTest, AJsonObjectAnswerReachesTheCallerOnce)
{
    server.setHandler([](const RecordedRequest&) { return CannedReply::json(R"({"h":{"code":200},"b":[1]})"); });
    Answers answers;
    const QString id = start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    // The ticket returned by start differs from the request id but maps back to it, here the bare
    // path.
    EXPECT_EQ(BLHttpRequestManager::requestIdOfTicket(id), QStringLiteral("/room/homepage"));
    ASSERT_TRUE(waitForAnswer(answers));
    // Running events after the answer lets any second delivery show up before the count is
    // checked.
    processEvents();
    EXPECT_EQ(answers.count, 1);
    ASSERT_TRUE(answers.last.json.has_value());
    EXPECT_FALSE(answers.last.error.has_value());
    EXPECT_EQ(answers.last.json->value("b").toArray().size(), 1);
}

TEST_F(BLHttpRequestManagerTest, ACallerThatReadsTheBodyGetsItsBytesAsTheyCame)
{
    BLHttpStartOptions options;
    // With readsBody set, the caller gets the raw bytes and no JSON, and even non-JSON or empty
    // bodies are not errors.
    options.readsBody = true;
    for (const QByteArray& body : {QByteArray(R"({"h":{"code":200},"b":[1]})"), QByteArray("<html>"), QByteArray()}) {
        server.setHandler([body](const RecordedRequest&) { return CannedReply::json(body); });
        Answers answers;
        start(BLHttpMethod::GET, QStringLiteral("/room/homeTimeline"), {}, answers, options);
        ASSERT_TRUE(waitForAnswer(answers));
        EXPECT_FALSE(answers.last.error.has_value()) << body.constData();
        EXPECT_FALSE(answers.last.json.has_value());
        EXPECT_EQ(answers.last.body, body);
    }
    // Failures are failures for it too.
    server.setHandler([](const RecordedRequest&) { return CannedReply::json("{}", 500); });
    Answers failed;
    start(BLHttpMethod::GET, QStringLiteral("/room/homeTimeline"), {}, failed, options);
    ASSERT_TRUE(waitForAnswer(failed));
    EXPECT_TRUE(failed.last.error.has_value());
    EXPECT_TRUE(failed.last.body.isEmpty());
}

// A large answer that its callers read in place is handed on as it came,
// not parsed ahead: it arrives while every worker that could parse it is held.
TEST_F(BLHttpRequestManagerTest, ALargeAnswerEveryCallerReadsInPlaceIsNotParsedAhead)
{
    // Every thread of the global pool is taken by a task blocked on release. The body is larger
    // than kMainThreadParseBytes, so if the manager waited on a worker to parse it, no answer
    // could come during the wait.
    QThreadPool& pool = *QThreadPool::globalInstance();
    QSemaphore release;
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([&release] { release.acquire(); });
    const QByteArray body = R"({"h":{"code":200},"b":")" + QByteArray(BLHttpRequest::kMainThreadParseBytes, 'x') + R"("})";
    server.setHandler([body](const RecordedRequest&) { return CannedReply::json(body); });
    BLHttpStartOptions options;
    options.readsBody = true;
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/room/homeTimeline"), {}, answers, options);
    const bool answered = waitForAnswer(answers);
    // Releasing after the wait and waiting for the pool before asserting keeps a failed run from
    // leaving the pool blocked for later tests.
    release.release(pool.maxThreadCount());
    pool.waitForDone();
    ASSERT_TRUE(answered) << "answered with no worker free";
    EXPECT_EQ(answers.last.body, body);
}

// A caller's reader reads a large answer on a worker, before the caller
// hears: the main thread runs what came meanwhile (here an event the reader
// posts to it) before the caller hears what the reader made of it. A small
// answer is read on the main thread, with no hop.
TEST_F(BLHttpRequestManagerTest, ALargeAnswerIsReadOffTheMainThreadBeforeItsCallerHears)
{
    const QByteArray large = R"({"h":{"code":200},"b":")" + QByteArray(BLHttpRequest::kMainThreadParseBytes, 'x') + R"("})";
    const QByteArray small = R"({"h":{"code":200},"b":"x"})";
    const struct {
        QByteArray body;
        bool readsBody;
        bool readOnMain;
    } cases[] = {{large, true, false}, {large, false, false}, {small, true, true}, {small, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body.size() << (c.readsBody ? " bytes read as bytes" : " bytes read as json"));
        server.setHandler([&c](const RecordedRequest&) { return CannedReply::json(c.body); });
        std::atomic<bool> readOnMain = false;
        std::atomic<int> reads = 0;
        bool posted = false;
        BLHttpStartOptions options;
        options.readsBody = c.readsBody;
        // The reader counts its runs, records its thread, posts an event to the main thread, and
        // returns the body's byte count or the JSON object's key count, which is 2 here (h and b).
        options.read = [&](const BLHttpResponse& response) {
            ++reads;
            readOnMain = platform::dispatch::isMainThread();
            platform::dispatch::mainAsync([&posted] { posted = true; });
            return std::any(c.readsBody ? response.body.size() : response.json->size());
        };
        bool postedBeforeHeard = false;
        std::any heard;
        Answers answers;
        const BLHttpRequestManager::ResultBlock note = answers.block();
        BLHttpRequestManager::instance().startWithHttpMethod(
            BLHttpMethod::GET, QStringLiteral("/room/homeTimeline"), {},
            [&](const BLHttpResponse& response) {
                // This records whether the reader's posted event had already run when the caller
                // heard.
                postedBeforeHeard = posted;
                heard = response.read;
                note(response);
            },
            options);
        ASSERT_TRUE(waitForAnswer(answers));
        processEvents();
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(readOnMain, c.readOnMain);
        if (!c.readOnMain)
            EXPECT_TRUE(postedBeforeHeard);
        ASSERT_TRUE(std::any_cast<qsizetype>(&heard));
        // The result arrives as a std::any holding a qsizetype; any_cast to a pointer checks the
        // type without throwing.
        EXPECT_EQ(std::any_cast<qsizetype>(heard), c.readsBody ? c.body.size() : 2);
    }
}

// Who hears a large answer read ahead is decided when it is heard: a caller
// stopped while the answer is read never hears, the other caller of the
// same request does.
TEST_F(BLHttpRequestManagerTest, ACallerStoppedWhileItsLargeAnswerIsReadNeverHears)
{
    const QByteArray body = R"({"h":{"code":200},"b":")" + QByteArray(BLHttpRequest::kMainThreadParseBytes, 'x') + R"("})";
    server.setHandler([&body](const RecordedRequest&) { return CannedReply::json(body); });
    // reading signals that the reader has begun, and goOn holds it there until the stop has been
    // issued.
    QSemaphore reading;
    QSemaphore goOn;
    BLHttpStartOptions options;
    options.read = [&](const BLHttpResponse&) {
        reading.release();
        goOn.acquire();
        return std::any(1);
    };
    Answers stopped;
    Answers kept;
    // Both callers share one request id. The first is stopped while the reader is blocked.
    const QString ticket = start(BLHttpMethod::GET, QStringLiteral("/user/queryUserInfo"), {}, stopped, options);
    start(BLHttpMethod::GET, QStringLiteral("/user/queryUserInfo"), {}, kept, options);
    ASSERT_TRUE(waitUntil([&] { return reading.available() > 0; }));
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(ticket);
    // Two releases let the reader go on whether it runs once for the request or once per caller.
    goOn.release(2);
    ASSERT_TRUE(waitForAnswer(kept));
    processEvents();
    EXPECT_EQ(stopped.count, 0);
    EXPECT_EQ(kept.count, 1);
    // Only the kept caller hears, and it carries the int the reader returned.
    EXPECT_TRUE(std::any_cast<int>(&kept.last.read));
}

TEST_F(BLHttpRequestManagerTest, NonSuccessStatusIsOneFailureWithoutLookingAtTheBody)
{
    // The body claims code 200, but any non-success status, 302 included, gives BadServerResponse
    // with the status recorded. The redirect is not followed.
    for (int status : {404, 500, 302}) {
        server.setHandler([status](const RecordedRequest&) {
            return CannedReply::json(R"({"h":{"code":200}})", status);
        });
        Answers answers;
        start(BLHttpMethod::POST, QStringLiteral("/room/start"), {}, answers);
        ASSERT_TRUE(waitForAnswer(answers));
        processEvents();
        EXPECT_EQ(answers.count, 1);
        ASSERT_TRUE(answers.last.error.has_value());
        EXPECT_EQ(answers.last.error->code, BLHttpError::BadServerResponse) << status;
        EXPECT_EQ(answers.last.error->httpStatus, status);
        EXPECT_FALSE(answers.last.json.has_value());
    }
}

TEST_F(BLHttpRequestManagerTest, RefusedConnectionIsOneFailure)
{
    // Listening on port 0 and closing again yields a local port that nothing listens on any more,
    // so the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    Answers answers;
    BLHttpRequestManager::instance().startWithHttpServer(QStringLiteral("http://127.0.0.1:%1/api/").arg(port), {},
                                                         BLHttpMethod::GET, QStringLiteral("/room/homepage"), {},
                                                         answers.block());
    ASSERT_TRUE(waitForAnswer(answers));
    processEvents();
    EXPECT_EQ(answers.count, 1);
    ASSERT_TRUE(answers.last.error.has_value());
    EXPECT_EQ(answers.last.error->code, BLHttpError::CannotConnectToHost);
}

TEST_F(BLHttpRequestManagerTest, ConnectionClosedWithoutAnswerIsOneFailure)
{
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply;
        reply.closeWithoutReply = true;
        return reply;
    });
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    processEvents();
    EXPECT_EQ(answers.count, 1);
    EXPECT_TRUE(answers.last.error.has_value());
}

TEST_F(BLHttpRequestManagerTest, TimeOutsAreTenTwentyAndThirtySecondsByKind)
{
    // GET, POST and UPLOAD time out after 10, 20 and 30 seconds of the manual clock.
    const struct {
        BLHttpMethod method;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {BLHttpMethod::GET, 10s},
        {BLHttpMethod::POST, 20s},
        {BLHttpMethod::UPLOAD, 30s},
    };
    server.setHandler([](const RecordedRequest&) { return hang(); });
    for (const auto& c : cases) {
        // Each case gets a fresh clock and a cleared list of recorded requests.
        platform::ManualTime time;
        server.clear();
        Answers answers;
        BLHttpRequestData data(QJsonObject{{"roomId", 1}});
        // An upload needs at least one file part for the multipart body.
        if (c.method == BLHttpMethod::UPLOAD)
            data.multipartFile.append(BLHttpUploadModel::initWithData("bytes", "picFiles", "living.png", "image/jpeg"));
        start(c.method, QStringLiteral("/room/slow"), data, answers);
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        processEvents();
        // One millisecond short of the limit nothing may have answered; the next millisecond
        // crosses it.
        time.advance(c.timeout - 1ms);
        processEvents();
        EXPECT_EQ(answers.count, 0);
        time.advance(1ms);
        ASSERT_TRUE(waitForAnswer(answers));
        processEvents();
        EXPECT_EQ(answers.count, 1);
        ASSERT_TRUE(answers.last.error.has_value());
        EXPECT_EQ(answers.last.error->code, BLHttpError::TimedOut);
    }
}

TEST_F(BLHttpRequestManagerTest, TimeOutsCanBeSetForTests)
{
    platform::ManualTime time;
    // The GET request below times out after exactly the first of these values, 50 ms.
    BLHttpSettings::setTimeouts({50ms, 60ms, 70ms});
    server.setHandler([](const RecordedRequest&) { return hang(); });
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/room/slow"), {}, answers);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    time.advance(50ms);
    ASSERT_TRUE(waitForAnswer(answers));
    EXPECT_EQ(answers.last.error->code, BLHttpError::TimedOut);
}

TEST_F(BLHttpRequestManagerTest, ALaterStartUnderTheSameIdReplacesTheEarlierAndBothCallersHearItsAnswer)
{
    Answers first, second;
    const QString a = start(BLHttpMethod::GET, QStringLiteral("/room/queryById"), BLHttpRequestData({{"roomId", 5}}), first);
    // Equal path and fields give the same request id, so the second start joins the first: two
    // tickets, one exchange on the server.
    const QString b = start(BLHttpMethod::GET, QStringLiteral("/room/queryById"), BLHttpRequestData({{"roomId", 5}}), second);
    EXPECT_NE(a, b);
    EXPECT_EQ(BLHttpRequestManager::requestIdOfTicket(a), BLHttpRequestManager::requestIdOfTicket(b));
    ASSERT_TRUE(waitUntil([&] { return first.count == 1 && second.count == 1; }));
    processEvents();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(BLHttpRequestManagerTest, ReplacingARequestInFlightCancelsItsExchangeAndAnswersBothCallers)
{
    int seen = 0;
    // The first exchange hangs and the second answers. Replacing cancels the first, and both
    // callers hear the second's success.
    server.setHandler([&seen](const RecordedRequest&) {
        return ++seen == 1 ? hang() : CannedReply::envelope(200);
    });
    Answers first, second;
    start(BLHttpMethod::GET, QStringLiteral("/room/queryById"), BLHttpRequestData({{"roomId", 5}}), first);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    start(BLHttpMethod::GET, QStringLiteral("/room/queryById"), BLHttpRequestData({{"roomId", 5}}), second);
    ASSERT_TRUE(waitUntil([&] { return first.count == 1 && second.count == 1; }));
    processEvents();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_FALSE(first.last.error);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(BLHttpRequestManagerTest, StoppingOneCallerOfASharedRequestLeavesTheOtherItsAnswer)
{
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply = CannedReply::envelope(200);
        // The delay keeps the shared exchange in flight while one caller is stopped.
        reply.delayMs = 100;
        return reply;
    });
    Answers stopped, kept;
    const QString a = start(BLHttpMethod::GET, QStringLiteral("/user/queryUserInfo"), BLHttpRequestData({{"uid", 7}}), stopped);
    start(BLHttpMethod::GET, QStringLiteral("/user/queryUserInfo"), BLHttpRequestData({{"uid", 7}}), kept);
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(a);
    // The stop takes effect at once, before any event runs.
    EXPECT_FALSE(BLHttpRequestManager::instance().isWaiting(a));
    ASSERT_TRUE(waitForAnswer(kept));
    // Waiting on a condition that is never true just runs events for 100 ms, giving a late answer
    // time to arrive.
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(stopped.count, 0);
    EXPECT_EQ(kept.count, 1);
}

TEST_F(BLHttpRequestManagerTest, AStoppedWriteGoesOnToItsEndUnheard)
{
    Answers answers;
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply = CannedReply::envelope(200);
        reply.delayMs = 50;
        return reply;
    });
    const QString id = start(BLHttpMethod::POST, QStringLiteral("/follow/add"), BLHttpRequestData({{"uid", 7}}), answers);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // A stopped POST keeps running until the server replies, as the running count falling to 0
    // shows, but its caller is never called.
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(id);
    ASSERT_TRUE(waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; }));
    EXPECT_EQ(answers.count, 0);
}

TEST_F(BLHttpRequestManagerTest, QuittingTheApplicationStopsEveryRequestAndReleasesItsCallback)
{
    server.setHandler([](const RecordedRequest&) { return hang(); });
    Answers answers;
    // The shared pointer is moved into the callback, so watch expires only once the manager lets
    // go of that callback.
    auto released = std::make_shared<int>(0);
    std::weak_ptr<int> watch = released;
    BLHttpRequestManager::instance().startWithHttpMethod(
        BLHttpMethod::GET, QStringLiteral("/room/queryById"), BLHttpRequestData({{"roomId", 9}}),
        [&answers, held = std::move(released)](const BLHttpResponse& response) { answers.block()(response); });
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // aboutToQuit is emitted directly, so the checks that follow run before any event loop turn.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 0);
    EXPECT_TRUE(watch.expired());
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(answers.count, 0);
}

TEST_F(BLHttpRequestManagerTest, DifferentParametersRunSideBySide)
{
    Answers page1, page2;
    const QString a = start(BLHttpMethod::GET, QStringLiteral("/room/liveList"), BLHttpRequestData({{"pageNo", 1}}), page1);
    const QString b = start(BLHttpMethod::GET, QStringLiteral("/room/liveList"), BLHttpRequestData({{"pageNo", 2}}), page2);
    EXPECT_NE(a, b);
    ASSERT_TRUE(waitUntil([&] { return page1.count == 1 && page2.count == 1; }));
}

TEST_F(BLHttpRequestManagerTest, IdenticalWritesRunApartAndEachCallerHearsItsOwnAnswer)
{
    // The server names what it received: the picture of an upload, the
    // order number of a form.
    server.setHandler([](const RecordedRequest& request) {
        // The server echoes the first file part of an upload, or else the form body.
        const QByteArray what = request.fileParts().isEmpty() ? request.body : request.fileParts().first().body;
        CannedReply reply = CannedReply::json(R"({"got":")" + what + R"("})");
        reply.delayMs = 50;
        return reply;
    });
    const auto picture = [](const QByteArray& bytes) {
        return BLHttpRequestData({{"roomId", 5}}, {BLHttpUploadModel::initWithData(bytes, "picFiles", "p.png", "image/jpeg")});
    };
    const struct {
        BLHttpMethod method;
        BLHttpRequestData first, second;
        QString firstGot, secondGot;
    } cases[] = {
        {BLHttpMethod::UPLOAD, picture("left"), picture("right"), "left", "right"},
        {BLHttpMethod::POST, BLHttpRequestData({{"goodsId", 3}}), BLHttpRequestData({{"goodsId", 3}}), "goodsId=3",
         "goodsId=3"},
    };
    for (const auto& c : cases) {
        server.clear();
        Answers first, second;
        const QString a = start(c.method, QStringLiteral("/room/pubPic"), c.first, first);
        const QString b = start(c.method, QStringLiteral("/room/pubPic"), c.second, second);
        // Unlike reads, identical writes get different request ids, so they are neither merged nor
        // replaced.
        EXPECT_NE(BLHttpRequestManager::requestIdOfTicket(a), BLHttpRequestManager::requestIdOfTicket(b));
        ASSERT_TRUE(waitUntil([&] { return first.count == 1 && second.count == 1; }));
        ASSERT_TRUE(first.last.json && second.last.json);
        EXPECT_EQ(first.last.json->value("got").toString(), c.firstGot);
        EXPECT_EQ(second.last.json->value("got").toString(), c.secondGot);
        EXPECT_EQ(server.requests().size(), 2);
    }
}

TEST_F(BLHttpRequestManagerTest, AStoppedWriteIsNotCutByALaterIdenticalOne)
{
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply = CannedReply::envelope(200);
        reply.delayMs = 100;
        return reply;
    });
    Answers stopped, later;
    const BLHttpRequestData data({{"uid", 7}});
    const QString id = start(BLHttpMethod::POST, QStringLiteral("/follow/add"), data, stopped);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(id);
    start(BLHttpMethod::POST, QStringLiteral("/follow/add"), data, later);
    // Right after the new start two requests run: the stopped write and the later one.
    EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 2) << "the stopped write was cut";
    ASSERT_TRUE(waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; }));
    EXPECT_EQ(stopped.count, 0);
    EXPECT_EQ(later.count, 1);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(BLHttpRequestManagerTest, ACallerStoppedWhileTheAnswerGoesOutNeverHearsAlsoWhenTheRequestStartsAgain)
{
    // The first caller's callback starts the same read again, then stops the
    // second caller and lets go of what the second caller's callback uses,
    // as a screen that closes does.
    server.setHandler([](const RecordedRequest&) { return CannedReply::envelope(200); });
    // The second callback points at secondsScreen, which the first callback destroys after
    // stopping the second caller, so the test requires that the second callback never runs.
    auto& manager = BLHttpRequestManager::instance();
    const BLHttpRequestData data({{"uid", 7}});
    auto secondsScreen = std::make_unique<Answers>();
    Answers again;
    QString second;
    bool secondWaitedUntilStopped = false;
    int firstHeard = 0;
    manager.startWithHttpMethod(BLHttpMethod::GET, QStringLiteral("/user/queryUserInfo"), data,
                                [&](const BLHttpResponse&) {
                                    ++firstHeard;
                                    start(BLHttpMethod::GET, QStringLiteral("/user/queryUserInfo"), data, again);
                                    // This records whether the second caller was still waiting at
                                    // the moment it was stopped.
                                    secondWaitedUntilStopped = manager.isWaiting(second);
                                    manager.stopHttpRequestWithRequestId(second);
                                    secondsScreen.reset();
                                });
    Answers* screen = secondsScreen.get();
    int secondHeard = 0;
    second = manager.startWithHttpMethod(BLHttpMethod::GET, QStringLiteral("/user/queryUserInfo"), data,
                                         [screen, &secondHeard](const BLHttpResponse& response) {
                                             ++secondHeard;
                                             screen->block()(response);
                                         });
    // The restarted request's answer comes only after the first callback has finished.
    ASSERT_TRUE(waitUntil([&] { return again.count == 1; }));
    EXPECT_EQ(firstHeard, 1);
    EXPECT_TRUE(secondWaitedUntilStopped);
    EXPECT_EQ(secondHeard, 0);
    EXPECT_FALSE(manager.isWaiting(second));
}

TEST_F(BLHttpRequestManagerTest, AStoppedRequestNeverAnswers)
{
    Answers answers;
    const QString id = start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(id);
    // The server records no request, so the stop came before anything was sent.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(answers.count, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BLHttpRequestManagerTest, AStoppedRequestNeverAnswersAlsoWhenItsAnswerIsOnTheWay)
{
    Answers answers;
    QString id;
    // id is captured by reference and is set only after start returns, before the server runs
    // afterWrite.
    server.setHandler([&id](const RecordedRequest&) {
        CannedReply reply = CannedReply::envelope(200);
        // The answer is written; the stop comes before the client reads it.
        reply.afterWrite = [&id] { BLHttpRequestManager::instance().stopHttpRequestWithRequestId(id); };
        return reply;
    });
    id = start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(answers.count, 0);
}

TEST_F(BLHttpRequestManagerTest, StoppingTwiceOrAnAnsweredOrUnknownIdChangesNothing)
{
    Answers answers;
    const QString id = start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    // Stopping an answered ticket, stopping it again, stopping an unknown id and stopping an empty
    // id must not call the caller a second time.
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(id);
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(id);
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(QStringLiteral("/never/started"));
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(QString());
    processEvents();
    EXPECT_EQ(answers.count, 1);
}

TEST_F(BLHttpRequestManagerTest, AnEmptyPathStartsNothing)
{
    Answers answers;
    // An empty path gives an empty ticket and sends nothing.
    EXPECT_TRUE(start(BLHttpMethod::GET, QString(), {}, answers).isEmpty());
    processEvents();
    EXPECT_EQ(answers.count, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BLHttpRequestManagerTest, RequestsStartedOnOtherThreadsAreAnsweredOnTheMainThread)
{
    // Four threads each start a POST with their own n, so the requests are separate writes.
    constexpr int kThreads = 4;
    Answers answers[kThreads];
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&answers, i] {
            BLHttpRequestManager::instance().startWithHttpMethod(BLHttpMethod::POST, QStringLiteral("/order/create"),
                                                                 BLHttpRequestData({{"n", i}}), answers[i].block());
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(waitUntil([&] {
        for (const Answers& a : answers) {
            if (a.count != 1)
                return false;
        }
        return true;
    }));
    // Each caller must have been answered on the main thread, not on the thread that started it.
    for (const Answers& a : answers)
        EXPECT_TRUE(a.allOnMainThread);
}

TEST_F(BLHttpRequestManagerTest, AStopFromAnotherThreadBeforeTheStartIsHonoured)
{
    Answers answers;
    // Start and stop both happen on a worker thread that then ends. No request may reach the
    // server, and no answer may come.
    std::thread worker([&answers] {
        auto& manager = BLHttpRequestManager::instance();
        const QString id = manager.startWithHttpMethod(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {},
                                                       answers.block());
        manager.stopHttpRequestWithRequestId(id);
    });
    worker.join();
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(answers.count, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}
