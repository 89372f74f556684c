// What goes over the wire: address, query, form and multipart bodies, the
// client headers, token adoption, and the transport policy.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <QUrl>

#include "BLCore/BLDeviceInfo.h"
#include "BLCore/BLHttpRequest.h"
#include "BLCore/http/HttpTestSupport.h"
#include "support/BusyPool.h"
#include "support/HostileHttpPeer.h"

using namespace bltest;

namespace {

class BLHttpRequestTest : public HttpTest {};

// Bytes with a zero byte inside them, so the multipart comparison shows binary content arrives
// whole and is not cut at the zero.
const QByteArray kJpegLike = QByteArray::fromHex("ffd8") + QByteArray("jpeg") + QByteArray(1, '\0') + "bytes";

// The ids of the requests answered and the codes of those that failed.
struct RecordingDelegate : BLHttpRequestDelegate {
    // Ids of the requests that reached httpRequestFinishWithData, in the order they arrived; the
    // budget tests wait on its size.
    QStringList answered;
    // Error codes of failed requests; the tests add this size to the size of answered to tell when
    // a request has finished either way.
    QList<int> failures;
    void httpRequestFinishWithData(BLHttpRequest&, const QByteArray&, const QString& id) override { answered << id; }
    void httpRequestFailedWithError(BLHttpRequest&, const BLHttpError& error, const QString&) override
    {
        failures << error.code;
    }

    // A GET of the home page, started; it goes with what is returned.
    std::unique_ptr<BLHttpRequest> start(const QString& root, const QString& id)
    {
        // The request is owned by the caller and reports to this delegate, so the delegate must
        // outlive every request it starts; resetting the returned pointer ends the request, which
        // is how the budget tests give bytes back.
        auto request = std::make_unique<BLHttpRequest>(root, QString(), BLHttpMethod::GET, QStringLiteral("/room/homepage"),
                                                       BLHttpRequestData(), id, this);
        request->startAsyncRequest();
        return request;
    }
};

} // namespace

// The server's root ends in "/api/", so the path "/room/create" must arrive as
// "/api/v2/room/create": root, then "v2", then the path.
TEST_F(BLHttpRequestTest, AddressIsRootThenVersionThenPath)
{
    Answers answers;
    start(BLHttpMethod::POST, QStringLiteral("/room/create"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    // Exactly one request recorded: the exchange is neither retried nor sent twice.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/api/v2/room/create"));
    EXPECT_EQ(server.requests()[0].method, QByteArray("POST"));
}

TEST_F(BLHttpRequestTest, GetQueryKeepsNonEmptyStringsAndNumbersEscapedAndDropsTheRest)
{
    Answers answers;
    // Mixed fields: empty string, array and null must be dropped; the bool, the numbers and the
    // text kept. The id is 2^53 + 1, which a double cannot hold exactly, so its exact text shows
    // the integer is not passed through a double.
    QJsonObject fields{{"pageNo", 12}, {"empty", ""}, {"list", QJsonArray{1, 2}}, {"nothing", QJsonValue()},
                       {"text", "a b&c=d/e?"}, {"flag", true}, {"id", qint64(9007199254740993LL)}};
    start(BLHttpMethod::GET, QStringLiteral("/room/liveList"), BLHttpRequestData(fields), answers);
    ASSERT_TRUE(waitForAnswer(answers));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, QByteArray("GET"));
    QStringList keys;
    // Keys are collected and sorted, because the test does not fix the order of the query pairs.
    for (const auto& [key, value] : request.query)
        keys << key;
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"flag", "id", "pageNo", "text"}));
    EXPECT_EQ(request.field("pageNo"), QStringLiteral("12"));
    EXPECT_EQ(request.field("flag"), QStringLiteral("1"));
    EXPECT_EQ(request.field("id"), QStringLiteral("9007199254740993"));
    // field gives the value after the server has decoded it, so reserved characters come back as
    // sent; the escaped form itself is checked in GetEscapesValuesButNotKeys.
    EXPECT_EQ(request.field("text"), QStringLiteral("a b&c=d/e?"));
}

TEST_F(BLHttpRequestTest, GetWithoutUsableParametersHasNoQuestionMark)
{
    // Built with no delegate and never started: only address building runs. The two fields are
    // both unusable, so nothing is left to put after the path.
    BLHttpRequest request(QStringLiteral("https://h.example/api/"), {}, BLHttpMethod::GET, QStringLiteral("/room/homepage"),
                          BLHttpRequestData(QJsonObject{{"empty", ""}, {"list", QJsonArray{}}}), QStringLiteral("id"),
                          nullptr);
    EXPECT_EQ(request.buildGetURLStr(), QStringLiteral("https://h.example/api/v2/room/homepage"));
}

TEST_F(BLHttpRequestTest, GetEscapesValuesButNotKeys)
{
    BLHttpRequest request(QStringLiteral("https://h.example/api/"), {}, BLHttpMethod::GET, QStringLiteral("/p"),
                          BLHttpRequestData(QJsonObject{{"k", "a b&c=d/e"}}), QStringLiteral("id"), nullptr);
    // Worked example: "a b&c=d/e" escapes space to %20, & to %26, = to %3D and / to %2F, while the
    // key "k" is written as it is.
    EXPECT_EQ(request.buildGetURLStr(), QStringLiteral("https://h.example/api/v2/p?k=a%20b%26c%3Dd%2Fe"));
}

TEST_F(BLHttpRequestTest, ClientHeadersCarryTokenClientMarkAndUaPiecesInOrder)
{
    // A stored token goes out as the x-auth-token header of each later request.
    BLHttpAccessToken::saveAccessToken(QStringLiteral("tok-1"));
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/goods/list"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    const RecordedRequest& request = server.requests().at(0);
    EXPECT_EQ(request.header("x-auth-token"), QByteArray("tok-1"));
    EXPECT_EQ(request.header("_c"), QByteArray("1"));
    const QString ua = QString::fromUtf8(request.header("ua"));
    EXPECT_EQ(ua, BLHttpRequest::getUA());
    // The pattern fixes the order of the ua pieces: os, imei, m, s as digits x digits, c fixed at
    // 1, then vc, vn and n. Each capture stops at '&', so a piece that contains '&' would break
    // the match.
    const QRegularExpression shape(QStringLiteral("^os=([^&]*)&imei=([^&]*)&m=([^&]*)&s=(\\d+x\\d+)&c=1&vc=([^&]*)&vn=([^&]*)&n=([^&]*)$"));
    const QRegularExpressionMatch match = shape.match(ua);
    ASSERT_TRUE(match.hasMatch()) << ua.toStdString();
    // Captures 5 and 6, vc and vn, are checked in
    // UaCarriesTheBuildVersionAsVcAndTheShortVersionAsVn.
    EXPECT_EQ(match.captured(1), BLDeviceInfo::getOSVersionString());
    EXPECT_EQ(match.captured(2), BLDeviceInfo::openUDID());
    EXPECT_EQ(match.captured(3), BLDeviceInfo::getDeviceModel());
    EXPECT_EQ(match.captured(4), BLDeviceInfo::getScreenSize());
    EXPECT_EQ(match.captured(7), BLHttpSettings::bundleDisplayName());
}

TEST_F(BLHttpRequestTest, UaCarriesTheBuildVersionAsVcAndTheShortVersionAsVn)
{
    // The application version is process-wide. It is saved and put back before any expectation, so
    // a failing check cannot leave it changed for later tests.
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
    const QString ua = BLHttpRequest::getUA();
    QCoreApplication::setApplicationVersion(before);
    // vn must be the application version, 2.3.1, and vc must be bundleVersion. The next check
    // makes sure the two differ, so the test can tell which went where.
    EXPECT_TRUE(ua.contains(QStringLiteral("&vc=%1&vn=2.3.1&").arg(BLHttpSettings::bundleVersion()))) << ua.toStdString();
    EXPECT_NE(BLHttpSettings::bundleVersion(), QStringLiteral("2.3.1"));
    EXPECT_FALSE(BLHttpSettings::bundleVersion().isEmpty());
}

TEST_F(BLHttpRequestTest, NoTokenHeaderWithoutAStoredToken)
{
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/goods/list"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    // Without a stored token the header is left out altogether, not sent empty.
    EXPECT_FALSE(server.requests().at(0).hasHeader("x-auth-token"));
}

TEST_F(BLHttpRequestTest, FormPostSendsFieldsAsTheirTexts)
{
    Answers answers;
    start(BLHttpMethod::POST, QStringLiteral("/user/cellPhoneLogin"),
          BLHttpRequestData(QJsonObject{{"mobile", "138 0013&8000"}, {"code", "1234"}, {"type", 1}}), answers);
    ASSERT_TRUE(waitForAnswer(answers));
    const RecordedRequest& request = server.requests().at(0);
    EXPECT_TRUE(request.header("content-type").startsWith("application/x-www-form-urlencoded"));
    // A form POST carries its fields in the body, so the address has no query.
    EXPECT_TRUE(request.query.isEmpty());
    EXPECT_EQ(request.field("mobile"), QStringLiteral("138 0013&8000"));
    EXPECT_EQ(request.field("code"), QStringLiteral("1234"));
    EXPECT_EQ(request.field("type"), QStringLiteral("1"));
}

TEST_F(BLHttpRequestTest, UploadSendsFieldsAndFilePartsButNoMultipartFileField)
{
    QTemporaryDir dir;
    const QString localPath = dir.filePath(QStringLiteral("cover.png"));
    QFile file(localPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG-local");
    file.close();

    // The JSON key "multipartFile" is expected to be dropped from the form fields; the files
    // travel only as the parts appended below.
    BLHttpRequestData data(QJsonObject{{"roomId", 7}, {"multipartFile", "must not be a field"}});
    // An in-memory part: its name, file name and content type are expected to arrive exactly as
    // given, even a content type of "multipart/form-data".
    data.multipartFile.append(BLHttpUploadModel::initWithData(kJpegLike, "picFiles",
                                                              "living.png", "multipart/form-data"));
    // A part read from disk: name "extra". The file name is expected to be the last piece of the
    // path, and the content type image/png, as follows from the .png suffix.
    data.multipartFile.append(BLHttpUploadModel::initWithLocalPostFile(localPath, "extra"));
    Answers answers;
    start(BLHttpMethod::UPLOAD, QStringLiteral("/room/uploadBackgroundPics"), data, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    const RecordedRequest& request = server.requests().at(0);
    EXPECT_TRUE(request.header("content-type").startsWith("multipart/form-data"));
    EXPECT_EQ(request.field("roomId"), QStringLiteral("7"));
    EXPECT_FALSE(request.field("multipartFile").has_value());
    const QList<MultipartPart> files = request.fileParts();
    // Parts are expected in the order they were appended.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].name, QStringLiteral("picFiles"));
    EXPECT_EQ(files[0].fileName, QStringLiteral("living.png"));
    EXPECT_EQ(files[0].contentType, QByteArray("multipart/form-data"));
    EXPECT_EQ(files[0].body, kJpegLike);
    EXPECT_EQ(files[1].name, QStringLiteral("extra"));
    EXPECT_EQ(files[1].fileName, QStringLiteral("cover.png"));
    EXPECT_EQ(files[1].contentType, QByteArray("image/png"));
    EXPECT_EQ(files[1].body, QByteArray("\x89PNG-local"));
}

TEST_F(BLHttpRequestTest, FirstAnswerTokenIsStoredAndNeverReplacedByALaterOne)
{
    QByteArray token = "first";
    // The handler captures token by reference, so changing token later changes the header of each
    // later reply.
    server.setHandler([&token](const RecordedRequest&) {
        CannedReply reply = CannedReply::envelope(200);
        reply.headers.append(qMakePair(QByteArray("x-auth-token"), token));
        return reply;
    });
    Answers first;
    start(BLHttpMethod::POST, QStringLiteral("/user/sendValidateCode"), {}, first);
    ASSERT_TRUE(waitForAnswer(first));
    EXPECT_EQ(BLHttpAccessToken::accessToken(), QStringLiteral("first"));
    // answerAccessToken on the recorded answer reports the token that came with that answer.
    EXPECT_EQ(first.last.answerAccessToken, QStringLiteral("first"));

    // The second reply offers another token; the stored one must still be "first" afterwards.
    token = "second";
    Answers second;
    start(BLHttpMethod::POST, QStringLiteral("/user/logout"), {}, second);
    ASSERT_TRUE(waitForAnswer(second));
    EXPECT_EQ(BLHttpAccessToken::accessToken(), QStringLiteral("first"));
}

TEST_F(BLHttpRequestTest, AnswerToARequestOfAnEarlierSessionStoresNoToken)
{
    // Stored before sending, so the request goes out with "session-a", as the check below shows.
    BLHttpAccessToken::saveAccessToken(QStringLiteral("session-a"));
    server.setHandler([](const RecordedRequest&) {
        // The session ends while the answer is on its way.
        BLHttpAccessToken::saveAccessToken(QString());
        CannedReply reply = CannedReply::envelope(200);
        reply.headers.append(qMakePair(QByteArray("x-auth-token"), QByteArray("late")));
        return reply;
    });
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    EXPECT_EQ(server.requests().at(0).header("x-auth-token"), QByteArray("session-a"));
    // The "late" token is not adopted: the store stays empty.
    EXPECT_EQ(BLHttpAccessToken::accessToken(), QString());
}

TEST(BLHttpSettingsTest, AddressPolicyAllowsHttpsAnywhereAndHttpOnlyOnLoopback)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://api.example.com/api/", true},
        {"http://127.0.0.1:8080/api/", true},
        {"http://127.45.6.7/api/", true},
        {"http://[::1]:9000/api/", true},
        {"http://localhost:9000/api/", true},
        {"http://LOCALHOST/api/", true},
        {"http://10.0.0.1/api/", false},
        {"http://192.168.1.2/api/", false},
        {"http://example.com/api/", false},
        {"http://127.0.0.1.example.com/api/", false},
        {"ftp://127.0.0.1/api/", false},
        {"/api/", false},
    };
    // Streaming c.url names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(BLHttpSettings::isAllowedAddress(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST(BLHttpSettingsTest, ApiRootComesFromTheEnvironmentElseTheBuildDefault)
{
    // The environment value is saved and written back at the end; setApiRoot with an empty string
    // clears the override, so apiRoot falls back to the environment and then to the default.
    const QByteArray given = qgetenv("BL_API_ROOT");
    BLHttpSettings::setApiRoot(QString());
    qunsetenv("BL_API_ROOT");
    EXPECT_TRUE(BLHttpSettings::apiRoot().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(BLHttpSettings::apiRoot().endsWith(QStringLiteral("/api/")));
    EXPECT_EQ(BLHttpSettings::apiRoot(), BLHttpSettings::defaultApiRoot());
    // Set after apiRoot was already read once, yet picked up at the next call: the variable is
    // read again on each call.
    qputenv("BL_API_ROOT", "http://127.0.0.1:1234/api/");
    EXPECT_EQ(BLHttpSettings::apiRoot(), QStringLiteral("http://127.0.0.1:1234/api/"));
    qputenv("BL_API_ROOT", given);
}

TEST_F(BLHttpRequestTest, PlainHttpToAnotherHostIsRefusedWithAnErrorAndNotSent)
{
    // Plain http to a name or to a non-loopback address must fail with SecureConnectionRequired;
    // the ftp root fails with UnsupportedURL.
    for (const char* root : {"http://example.com/api/", "http://10.1.2.3:80/api/", "ftp://127.0.0.1/api/"}) {
        Answers answers;
        // The manager reports through the block from answers rather than through a delegate.
        BLHttpRequestManager::instance().startWithHttpServer(QString::fromLatin1(root), {}, BLHttpMethod::GET,
                                                             QStringLiteral("/room/homepage"), {}, answers.block());
        ASSERT_TRUE(waitForAnswer(answers)) << root;
        ASSERT_TRUE(answers.last.error.has_value());
        const int expected = QByteArray(root).startsWith("http:") ? BLHttpError::SecureConnectionRequired
                                                                  : BLHttpError::UnsupportedURL;
        EXPECT_EQ(answers.last.error->code, expected) << root;
        // Events are run once more, so a second report, such as a later network failure, would
        // raise the count above 1.
        processEvents();
        EXPECT_EQ(answers.count, 1);
    }
}

TEST_F(BLHttpRequestTest, UntrustedCertificateFailsTheExchange)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // Skipped, not failed, when openssl is not on the path.
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is needed to make a test certificate";
    QTemporaryDir dir;
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    // The key generation is given up to 30 seconds.
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0);
    QFile certFile(dir.filePath("cert.pem")), keyFile(dir.filePath("key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));

    QSslServer tls;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certFile.readAll()));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setSslConfiguration(configuration);
    ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
    int handshakes = 0;
    // Counting handshakes shows the client did connect, so the failure comes from the certificate
    // check and not from a refusal to connect.
    QObject::connect(&tls, &QSslServer::startedEncryptionHandshake, [&handshakes](QSslSocket*) { ++handshakes; });

    Answers answers;
    BLHttpRequestManager::instance().startWithHttpServer(QStringLiteral("https://127.0.0.1:%1/api/").arg(tls.serverPort()),
                                                         {}, BLHttpMethod::GET, QStringLiteral("/room/homepage"), {},
                                                         answers.block());
    ASSERT_TRUE(waitForAnswer(answers));
    EXPECT_GE(handshakes, 1);
    ASSERT_TRUE(answers.last.error.has_value());
    EXPECT_EQ(answers.last.error->code, BLHttpError::SecureConnectionFailed);
    EXPECT_FALSE(answers.last.json.has_value());
}

TEST_F(BLHttpRequestTest, RedirectToAnotherOriginIsNotFollowed)
{
    // A second loopback server on its own port: a different origin from server.
    LoopbackHttpServer elsewhere;
    server.setHandler([&elsewhere](const RecordedRequest&) {
        CannedReply reply;
        reply.status = 302;
        reply.reason = "Found";
        // Location points at the other server's root plus "v2/steal".
        reply.headers.append(qMakePair(QByteArray("Location"), (elsewhere.apiRoot() + QStringLiteral("v2/steal")).toUtf8()));
        return reply;
    });
    // A stored token means that following the redirect would carry it to the other server.
    BLHttpAccessToken::saveAccessToken(QStringLiteral("secret-token"));
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    ASSERT_TRUE(answers.last.error.has_value());
    // Events are run so that a followed redirect would have had time to reach elsewhere.
    processEvents();
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(BLHttpRequestTest, AnswerLargerThanTheLimitIsRefused)
{
    // The limit is 1000 bytes; the 5000 'x' body plus quotes and envelope is well past it.
    BLHttpSettings::setMaxAnswerBytes(1000);
    server.setHandler([](const RecordedRequest&) {
        return CannedReply::envelope(200, "ok", "\"" + QByteArray(5000, 'x') + "\"");
    });
    Answers answers;
    start(BLHttpMethod::GET, QStringLiteral("/room/homepage"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    ASSERT_TRUE(answers.last.error.has_value());
    EXPECT_EQ(answers.last.error->code, BLHttpError::DataLengthExceedsMaximum);
    processEvents();
    // Refused once: the too-large answer is not also reported as another error.
    EXPECT_EQ(answers.count, 1);
}

TEST_F(BLHttpRequestTest, AnEndlessAnswerCostsTheLimitWhateverTheMethodAndHoweverBusyTheMainThread)
{
    // A peer that keeps sending answer bytes without end.
    HostileHttpPeer peer;
    peer.setEndless(true);
    const quint16 port = peer.start();
    ASSERT_NE(port, 0);
    BLHttpSettings::setMaxAnswerBytes(1024 * 1024);
    // Plain http is allowed here because the host is loopback.
    const QString root = QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
    for (const BLHttpMethod method : {BLHttpMethod::GET, BLHttpMethod::POST}) {
        SCOPED_TRACE(int(method));
        // endlessBytesSent counts across both methods, so each pass measures only the difference
        // from its own start.
        const qint64 sentBefore = peer.endlessBytesSent();
        Answers answers;
        BLHttpRequestManager::instance().startWithHttpServer(root, {}, method, QStringLiteral("/room/homepage"), {},
                                                             answers.block());
        // The main thread busy, as while it lays out a screen: the network
        // thread must not read on meanwhile.
        waitUntil([] { return false; }, std::chrono::milliseconds(50));
        // waitUntil with a predicate that is never true only runs the event loop for 50 ms; msleep
        // then blocks the main thread 400 ms with no events at all.
        QThread::msleep(400);
        ASSERT_TRUE(waitForAnswer(answers));
        ASSERT_TRUE(answers.last.error.has_value());
        EXPECT_EQ(answers.last.error->code, BLHttpError::DataLengthExceedsMaximum);
        // The limit, the read-ahead, what the loopback sockets hold and what
        // comes before the stop reaches the network thread: some megabytes.
        // Read on without a bound, it is hundreds while the main thread is
        // held, and the main thread is then too flooded to answer in time.
        EXPECT_LE(peer.endlessBytesSent() - sentBefore, 64LL * 1024 * 1024);
    }
}

TEST_F(BLHttpRequestTest, AnswersKeptAtOnceHoldNoMoreThanTheirBudgetInAll)
{
    // Each answer within its own bound, two of them past the bound in all.
    BLHttpSettings::setMaxAnswerBytes(4000);
    // Each 3000-byte body fits the 4000-byte bound, but two held at once pass the 6000-byte total.
    BLHttpSettings::setMaxAnswerBytesHeld(6000);
    server.setHandler([](const RecordedRequest&) {
        return CannedReply::envelope(200, "ok", "\"" + QByteArray(3000, 'x') + "\"");
    });
    RecordingDelegate delegate;
    // Each call starts a GET against the loopback server and returns its owner; keeping that owner
    // alive keeps its answer held.
    const auto request = [&](const char* id) { return delegate.start(server.apiRoot(), QString::fromLatin1(id)); };
    auto first = request("first");
    // Waits for one outcome of either kind, then requires it to be a success.
    ASSERT_TRUE(waitUntil([&] { return delegate.answered.size() + delegate.failures.size() == 1; }));
    EXPECT_EQ(delegate.answered, QStringList{"first"});

    // The first request keeps its answer: the second's would pass the budget,
    // and it says so, not that its answer, within its bound, is too large.
    auto second = request("second");
    ASSERT_TRUE(waitUntil([&] { return delegate.failures.size() == 1; }));
    // The failure is ResourceUnavailable, and answerNotHeld's text must differ from the too-large
    // text, so the user is not told the answer was too big.
    EXPECT_EQ(delegate.failures, QList<int>{BLHttpError::ResourceUnavailable});
    EXPECT_NE(BLHttpError::answerNotHeld().localizedDescription,
              BLHttpError::make(BLHttpError::DataLengthExceedsMaximum).localizedDescription);

    // Gone, it gives its bytes back.
    first.reset();
    second.reset();
    // Once both owners are reset, nothing is held.
    EXPECT_EQ(BLHttpAnswerBudget::bytesHeld(), 0);
    auto third = request("third");
    // With the budget free again, a third request of the same size succeeds.
    ASSERT_TRUE(waitUntil([&] { return delegate.answered.size() == 2; }));
    EXPECT_EQ(delegate.answered.last(), QStringLiteral("third"));
    third.reset();
    EXPECT_EQ(BLHttpAnswerBudget::bytesHeld(), 0);
}

// A slow network, or a hostile service, that announces large answers and
// sends them a byte at a time costs what came: the budget stays for others.
TEST_F(BLHttpRequestTest, AnswersThatAnnounceMuchAndSendLittleLeaveTheBudgetToOthers)
{
    constexpr int kHeldBack = 4;
    HostileHttpPeer peer;
    // The peer is set to hold back answers of the full per-answer bound. The next assertion makes
    // sure four such lengths together pass the total budget, so the test would fail if an
    // announced length were reserved in advance.
    peer.setHeldBack(BLHttpSettings::maxAnswerBytes());
    const quint16 port = peer.start();
    ASSERT_NE(port, 0);
    ASSERT_GT(kHeldBack * BLHttpSettings::maxAnswerBytes(), BLHttpSettings::maxAnswerBytesHeld());
    server.setHandler([](const RecordedRequest&) { return CannedReply::envelope(200); });
    RecordingDelegate delegate;
    std::vector<std::unique_ptr<BLHttpRequest>> held;
    for (int i = 0; i < kHeldBack; ++i)
        held.push_back(delegate.start(QStringLiteral("http://127.0.0.1:%1/api/").arg(port), QStringLiteral("held %1").arg(i)));
    // Four bytes held in all for four requests, as when each has received one byte; the wait also
    // ends early on any failure.
    ASSERT_TRUE(waitUntil([&] { return BLHttpAnswerBudget::bytesHeld() == kHeldBack || !delegate.failures.isEmpty(); }));
    EXPECT_TRUE(delegate.failures.isEmpty()) << "an announced length takes nothing of the budget";

    // A small request to the ordinary server must still be answered while the four slow ones are
    // pending.
    auto small = delegate.start(server.apiRoot(), QStringLiteral("small"));
    ASSERT_TRUE(waitUntil([&] { return !delegate.answered.isEmpty() || !delegate.failures.isEmpty(); }));
    EXPECT_EQ(delegate.answered, QStringList{QStringLiteral("small")});
    EXPECT_TRUE(delegate.failures.isEmpty());
    // Destroying the slow requests and the small one must return every byte.
    held.clear();
    small.reset();
    EXPECT_EQ(BLHttpAnswerBudget::bytesHeld(), 0);
}

TEST(BLHttpRequestUnitTest, StringFromObjGivesStringsAndNumberTextsOnly)
{
    // Strings pass as they are, numbers as their text and true as "1". An array or null gives a
    // null QString, not an empty one, which isNull tells apart.
    EXPECT_EQ(BLHttpRequest::stringFromObj(QJsonValue("abc")), QStringLiteral("abc"));
    EXPECT_EQ(BLHttpRequest::stringFromObj(QJsonValue(12)), QStringLiteral("12"));
    EXPECT_EQ(BLHttpRequest::stringFromObj(QJsonValue(true)), QStringLiteral("1"));
    EXPECT_TRUE(BLHttpRequest::stringFromObj(QJsonValue(QJsonArray{1})).isNull());
    EXPECT_TRUE(BLHttpRequest::stringFromObj(QJsonValue()).isNull());
}

TEST(BLHttpRequestUnitTest, NoRootGivesAnEmptyAddressAndAFailure)
{
    // Counts failures and keeps the last code.
    struct Delegate : BLHttpRequestDelegate {
        int failures = 0;
        int code = 0;
        void httpRequestFailedWithError(BLHttpRequest&, const BLHttpError& error, const QString&) override
        {
            ++failures;
            code = error.code;
        }
    } delegate;
    // An empty root: the common head is empty, and the failure is expected right after
    // startAsyncRequest, before any event loop runs.
    BLHttpRequest request(QString(), {}, BLHttpMethod::GET, QStringLiteral("/p"), {}, QStringLiteral("/p"), &delegate);
    EXPECT_TRUE(request.getCommonHttpHead().isEmpty());
    request.startAsyncRequest();
    EXPECT_EQ(delegate.failures, 1);
    EXPECT_EQ(delegate.code, BLHttpError::UnsupportedURL);
}

TEST(BLHttpErrorTest, BadStatusKeepsTheServersReasonPhraseAsText)
{
    // The third reason holds %-placeholders that must appear as written, so the reason is not run
    // through argument substitution; an empty reason is shown as "-".
    const struct {
        QString reason;
        QString expected;
    } cases[] = {
        {QStringLiteral("Not Found"), QStringLiteral("请求失败：Not Found (404)")},
        {QString(), QStringLiteral("请求失败：- (404)")},
        {QStringLiteral("odd %2 %1 %9"), QStringLiteral("请求失败：odd %2 %1 %9 (404)")},
    };
    for (const auto& c : cases) {
        const BLHttpError error = BLHttpError::badStatus(404, c.reason);
        EXPECT_EQ(error.code, BLHttpError::BadServerResponse);
        EXPECT_EQ(error.httpStatus, 404);
        EXPECT_EQ(error.localizedDescription, c.expected) << c.reason.toStdString();
    }
}

TEST_F(BLHttpRequestTest, TheNetworkManagerLetGoAtTheEndIsMadeAgainForALaterRequest)
{
    // QPointer makes the deletion visible: releasing the manager must delete it and null the
    // pointer.
    QPointer<QNetworkAccessManager> before = &BLHttpRequest::networkAccessManager();
    BLHttpRequest::releaseNetworkAccessManager();
    EXPECT_TRUE(before.isNull());

    server.setHandler([](const RecordedRequest&) { return CannedReply::envelope(200); });
    Answers answers;
    // A later request still succeeds, so a new manager is made on demand.
    start(BLHttpMethod::POST, QStringLiteral("/user/sendValidateCode"), {}, answers);
    ASSERT_TRUE(waitForAnswer(answers));
    EXPECT_FALSE(answers.last.error.has_value());
}

namespace {

// A delegate that notes how the answer came.
struct AnswerNotes : BLHttpRequestDelegate {
    int answers = 0;
    // Whether the callback ran on the main thread.
    bool onMainThread = false;
    QByteArray body;
    QJsonObject document;
    void httpRequestFinishWithData(BLHttpRequest& request, const QByteArray& data, const QString&) override
    {
        ++answers;
        onMainThread = platform::dispatch::isMainThread();
        body = data;
        // The document is read inside the callback, so it must already be parsed when the delegate
        // hears the answer.
        document = request.answerDocument().object();
    }
    void httpRequestFailedWithError(BLHttpRequest&, const BLHttpError&, const QString&) override { ++answers; }
};

// A reply marked application/json; its other fields keep CannedReply's defaults.
CannedReply jsonReply(const QByteArray& body)
{
    CannedReply reply;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    reply.body = body;
    return reply;
}

QByteArray largeAnswer()
{
    QJsonArray entries;
    // The array grows by 1000 entries at a time until its compact JSON passes
    // kMainThreadParseBytes, so the answer is always above the threshold. The name is non-ASCII,
    // so it takes several bytes in UTF-8.
    while (QJsonDocument(entries).toJson(QJsonDocument::Compact).size() <= BLHttpRequest::kMainThreadParseBytes)
        for (int i = 0; i < 1000; ++i)
            entries.append(QJsonObject{{"id", i}, {"name", QStringLiteral("一个名字")}});
    return "{\"list\":" + QJsonDocument(entries).toJson(QJsonDocument::Compact) + "}";
}

} // namespace

// A large answer is parsed off the main thread: the delegate hears it once,
// on the main thread, with its document ready; small answers as before.
TEST_F(BLHttpRequestTest, ALargeAnswerReachesTheDelegateParsedOnTheMainThread)
{
    // Three bodies: JSON above the threshold, small JSON, and 300 KiB of 'x', which is not JSON,
    // so both documents compared are empty objects.
    for (const QByteArray& body : {largeAnswer(), QByteArray(R"({"list":[1,2]})"), QByteArray(300 * 1024, 'x')}) {
        SCOPED_TRACE(body.size());
        // body is captured by reference and lives for the pass of the loop, which outlasts the
        // exchange.
        server.setHandler([&body](const RecordedRequest&) { return jsonReply(body); });
        AnswerNotes notes;
        BLHttpRequest request(server.apiRoot(), {}, BLHttpMethod::GET, QStringLiteral("/user/list"), {},
                              QStringLiteral("/user/list"), &notes);
        request.startAsyncRequest();
        ASSERT_TRUE(waitUntil([&] { return notes.answers > 0; }));
        // Events are run after the first answer, so a second delivery would be counted.
        processEvents();
        EXPECT_EQ(notes.answers, 1);
        EXPECT_TRUE(notes.onMainThread);
        EXPECT_EQ(notes.body, body);
        EXPECT_EQ(notes.document, QJsonDocument::fromJson(body).object());
    }
}

// A large answer that nobody reads as a document (every caller reads the
// body in place) is handed on as it came, never parsed ahead: it reaches the
// delegate while every worker that could parse it is busy.
TEST_F(BLHttpRequestTest, ALargeAnswerNobodyReadsAsADocumentIsNotParsedAhead)
{
    struct ReadsInPlace : AnswerNotes {
        // The delegate declines document reading and never calls answerDocument, so nothing needs
        // the answer parsed.
        bool httpRequestReadsDocument(const BLHttpRequest&, const QString&) const override { return false; }
        void httpRequestFinishWithData(BLHttpRequest&, const QByteArray& data, const QString&) override
        {
            ++answers;
            body = data;
        }
    };
    const QByteArray body = largeAnswer();
    server.setHandler([&body](const RecordedRequest&) { return jsonReply(body); });
    // The busy pool occupies the workers, so the answer can arrive only if no parse is waited on.
    BusyPool pool;
    ReadsInPlace notes;
    BLHttpRequest request(server.apiRoot(), {}, BLHttpMethod::GET, QStringLiteral("/user/list"), {},
                          QStringLiteral("/user/list"), &notes);
    request.startAsyncRequest();
    EXPECT_TRUE(waitUntil([&] { return notes.answers > 0; })) << "answered with no worker free";
    EXPECT_EQ(notes.body, body);
    // Releases the pool's workers before the test ends.
    pool.letGo();
}

// A request stopped, or gone, while its answer is parsed is never answered.
TEST_F(BLHttpRequestTest, ARequestStoppedWhileItsAnswerIsParsedIsNeverAnswered)
{
    const QByteArray body = largeAnswer();
    server.setHandler([&body](const RecordedRequest&) { return jsonReply(body); });
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "gone" : "stopped");
        AnswerNotes notes;
        auto request = std::make_unique<BLHttpRequest>(server.apiRoot(), QString(), BLHttpMethod::GET,
                                                       QStringLiteral("/user/list"), BLHttpRequestData(),
                                                       QStringLiteral("/user/list"), &notes);
        // The parse is queued behind the busy workers, which leaves a window to stop or destroy
        // the request.
        BusyPool pool; // the parse waits behind it
        request->startAsyncRequest();
        // endRequestTime above zero marks the answer as received, while its parse is still queued.
        ASSERT_TRUE(waitUntil([&] { return request->endRequestTime() > 0; })) << "the answer has arrived";
        if (destroy)
            request.reset();
        else
            request->stopAsyncRequest();
        // The pool is released so the parse can finish and try to deliver; running events and
        // waiting 100 ms gives that delivery time to show.
        pool.letGo();
        processEvents();
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        // Neither a success nor a failure may reach the delegate.
        EXPECT_EQ(notes.answers, 0);
    }
}
