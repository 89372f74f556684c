// The stand-in bridges: what they record, how scripted answers come back
// through a return URL that carries no secret, and what they answer when
// the outside app is missing.
#include "platform/Profile.h"
#include "sdk/social/FakeQQBridge.h"
#include "sdk/social/FakeWechatBridge.h"
#include "sdk/social/FakeWeiboBridge.h"

#include "support/LiveObjects.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace sdk::social;

namespace {

// Keeps the return URLs the bridge sends.
template <class Bridge>
QList<QUrl>* collectUrls(Bridge& bridge)
{
    // The list is made on the heap and returned as a raw pointer, and each caller takes ownership
    // in a unique_ptr. The sink appends every URL the bridge sends, so the list must live as long
    // as the bridge may still send.
    auto* urls = new QList<QUrl>;
    bridge.channel().setSink([urls](const QUrl& url) { urls->append(url); });
    return urls;
}

// Keeps each response the bridge hands to its delegate, in arrival order, for the test to inspect.
struct WeiboRecorder : WeiboDelegate {
    QList<WeiboResponse> responses;
    void didReceiveWeiboResponse(const WeiboResponse& response) override { responses << response; }
};

// Keeps each WeChat response passed to onResp, in order.
struct WechatRecorder : WechatDelegate {
    QList<WechatResponse> responses;
    void onResp(const WechatResponse& response) override { responses << response; }
};

// Keeps each QQ share response passed to onResp, in order.
struct QQRecorder : QQDelegate {
    QList<QQShareResponse> responses;
    void onResp(const QQShareResponse& response) override { responses << response; }
};

// Encodes a solid red image of the given size as PNG bytes. The records describe such bytes by
// their width and format instead of their content.
QByteArray pngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(WeiboStandIn, AnAuthorisationAnswersThroughAUrlThatCarriesNoToken)
{
    FakeWeiboBridge bridge;
    std::unique_ptr<QList<QUrl>> urls(collectUrls(bridge));
    // Registering the app id makes wb3172604851 the scheme of the return URLs.
    ASSERT_TRUE(bridge.registerApp(QStringLiteral("3172604851")));
    LocalWeiboBridge::Answer answer;
    answer.weiboUid = QStringLiteral("5550123");
    answer.gender = QStringLiteral("m");
    // The scripted uid and gender come back later through handleOpenURL and the profile request,
    // never inside the URL.
    bridge.scriptNextAnswer(answer);
    ASSERT_TRUE(bridge.sendAuthorizeRequest({QStringLiteral("https://x.example/down/index.html"),
                                             QStringLiteral("all"), {{QStringLiteral("request_from"), QStringLiteral("share_auth")}},
                                             true, false}));
    // The return URL reaches the sink asynchronously, so the test waits for it.
    ASSERT_TRUE(bltest::waitUntil([&] { return !urls->isEmpty(); }));
    const QUrl url = urls->first();
    EXPECT_EQ(url.scheme(), QStringLiteral("wb3172604851"));
    EXPECT_FALSE(url.toString().contains(QStringLiteral("token")));
    EXPECT_FALSE(url.toString().contains(QStringLiteral("5550123")));

    WeiboRecorder delegate;
    // handleOpenURL claims the URL and gives the delegate one Authorize response that carries the
    // uid and a freshly issued token.
    ASSERT_TRUE(bridge.handleOpenURL(url, &delegate));
    ASSERT_EQ(delegate.responses.size(), 1);
    const WeiboResponse& response = delegate.responses.first();
    EXPECT_EQ(response.kind, WeiboResponse::Kind::Authorize);
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_EQ(response.userID, QStringLiteral("5550123"));
    EXPECT_FALSE(response.accessToken.isEmpty());
    EXPECT_FALSE(url.toString().contains(response.accessToken));
    EXPECT_FALSE(bridge.handleOpenURL(url, &delegate)) << "answered once";

    WeiboUserProfile profile;
    // The profile is looked up with the issued token, and the scripted gender comes back. The loop
    // waits until the callback fills in the uid.
    bridge.requestUserProfile(response.userID, response.accessToken, [&](const WeiboUserProfile& p, bool) { profile = p; });
    ASSERT_TRUE(bltest::waitUntil([&] { return !profile.userID.isEmpty(); }));
    EXPECT_EQ(profile.gender, QStringLiteral("m"));

    // The whole serialised record array must not contain the token. The second record must be the
    // authorize call with its scope.
    const QJsonArray records = bridge.recorder().recordsJson();
    const QByteArray recorded = QJsonDocument(records).toJson();
    EXPECT_FALSE(recorded.contains(response.accessToken.toUtf8())) << "no token in the records";
    EXPECT_EQ(records[1].toObject().value(QStringLiteral("operation")).toString(), QStringLiteral("authorize"));
    EXPECT_EQ(records[1].toObject().value(QStringLiteral("scope")).toString(), QStringLiteral("all"));
}

TEST(WeiboStandIn, ScriptedAnswersLeaveOutWhatTheyAreToldTo)
{
    // A non-zero status, such as -1 or -3, drops both the user id and the token whatever the with
    // flags say. With status 0, each flag alone decides whether its field is present.
    const struct {
        const char* name;
        int status;
        bool withUserId;
        bool withToken;
        bool expectUserId;
        bool expectToken;
    } cases[] = {
        {"cancelled", -1, true, true, false, false},
        {"refused", -3, true, true, false, false},
        {"no user id", 0, false, true, false, true},
        {"no token", 0, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWeiboBridge bridge;
        std::unique_ptr<QList<QUrl>> urls(collectUrls(bridge));
        bridge.registerApp(QStringLiteral("3172604851"));
        LocalWeiboBridge::Answer answer;
        answer.status = c.status;
        answer.withUserId = c.withUserId;
        answer.withToken = c.withToken;
        bridge.scriptNextAnswer(answer);
        // Default request fields are enough here, because only the scripted answer shapes the
        // response.
        bridge.sendAuthorizeRequest({});
        ASSERT_TRUE(bltest::waitUntil([&] { return !urls->isEmpty(); }));
        WeiboRecorder delegate;
        ASSERT_TRUE(bridge.handleOpenURL(urls->first(), &delegate));
        EXPECT_EQ(delegate.responses.first().statusCode, c.status);
        EXPECT_EQ(!delegate.responses.first().userID.isEmpty(), c.expectUserId);
        EXPECT_EQ(!delegate.responses.first().accessToken.isEmpty(), c.expectToken);
    }
}

TEST(WeiboStandIn, ProfilesWithMissingOrWronglyTypedFieldsReadAsEmpty)
{
    // Only string fields count. A numeric uid, an array or null nickname, a uid with a letter, and
    // a 21-digit uid each read as empty, and a missing field reads as empty too.
    const struct {
        const char* json;
        const char* uid;
        const char* nick;
    } cases[] = {
        {R"({"weiboUid":"42","nickname":"甲","avatarUrl":"http://127.0.0.1/a.png","gender":"f"})", "42", "甲"},
        {R"({"nickname":"乙"})", "", "乙"},
        {R"({"weiboUid":42,"nickname":["x"]})", "", ""},
        {R"({"weiboUid":"4x2","nickname":null})", "", ""},
        {R"({"weiboUid":"123456789012345678901"})", "", ""},
        {R"({})", "", ""},
    };
    for (const auto& c : cases) {
        const WeiboUserProfile profile = weiboUserProfileFromJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(profile.userID, QString::fromUtf8(c.uid)) << c.json;
        EXPECT_EQ(profile.screenName, QString::fromUtf8(c.nick)) << c.json;
    }
}

TEST(WeiboStandIn, AProfileOfATokenItNeverIssuedFails)
{
    FakeWeiboBridge bridge;
    bool answered = false;
    bool succeeded = true;
    // forged was never issued by this bridge, so the callback must report failure with an empty
    // profile.
    bridge.requestUserProfile(QStringLiteral("1"), QStringLiteral("forged"), [&](const WeiboUserProfile& profile, bool ok) {
        answered = true;
        succeeded = ok;
        EXPECT_TRUE(profile.userID.isEmpty());
    });
    ASSERT_TRUE(bltest::waitUntil([&] { return answered; }));
    EXPECT_FALSE(succeeded);
}

// A profile request still on its way when the application quits ends
// while the application exists: nothing made for it outlives it (Qt leaves
// an exchange under way behind when its manager goes with the application).
TEST(WeiboStandIn, AProfileRequestOnItsWayAtQuitLeavesNoObjectBehind)
{
    bltest::LoopbackHttpServer server;
    // Only a request whose fields include accessToken=slow hangs. Any other request gets a body
    // whose data carries idstr 1.
    server.setHandler([](const bltest::RecordedRequest& request) {
        bltest::CannedReply reply;
        reply.hang = request.fields().contains({QStringLiteral("accessToken"), QStringLiteral("slow")});
        reply.body = R"({"code":0,"data":{"idstr":"1"}})";
        return reply;
    });
    LocalWeiboBridge bridge(QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(server.port())), false);
    // The network manager and its thread, made for the first request, are
    // not counted.
    int answers = 0;
    // This fast request creates the network machinery, which the later object count does not
    // include.
    bridge.requestUserProfile(QStringLiteral("1"), QStringLiteral("fast"), [&](auto&&...) { ++answers; });
    ASSERT_TRUE(bltest::waitUntil([&] { return answers == 1; }));
    bltest::processEvents();

    // Counting starts here, so only objects made for the slow request are tracked.
    bltest::LiveObjects objects;
    bridge.requestUserProfile(QStringLiteral("1"), QStringLiteral("slow"), [&](auto&&...) { ++answers; });
    ASSERT_TRUE(bltest::waitUntil([&] { return server.requests().size() == 2; }));
    ASSERT_GT(objects.count(), 0);
    // aboutToQuit is emitted directly, without quitting. Everything made for the slow request must
    // be gone within three seconds.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    bltest::waitUntil([&] { return objects.count() == 0; }, std::chrono::seconds(3));
    EXPECT_EQ(objects.count(), 0) << objects.classNames().join(QStringLiteral(", ")).toStdString();
    // Only the fast request's callback ran.
    EXPECT_EQ(answers, 1);
}

TEST(WechatStandIn, NotInstalledRefusesToSendAndScriptedCodesComeBack)
{
    FakeWechatBridge bridge;
    std::unique_ptr<QList<QUrl>> urls(collectUrls(bridge));
    bridge.registerApp(QStringLiteral("wx5e1f3a7c9b2d4e60"));
    bridge.setInstalled(false);
    // While the app is marked not installed, sendReq returns false and no URL is sent.
    EXPECT_FALSE(bridge.sendReq({}));
    EXPECT_TRUE(urls->isEmpty());

    bridge.setInstalled(true);
    // The scripted errCode must reach the delegate unchanged.
    bridge.scriptNextAnswer({-2, {}});
    WechatShareRequest request;
    request.scene = WechatSceneSession;
    WechatMediaMessage media;
    media.title = QStringLiteral("标题");
    // A 240×240 PNG is recorded by its width and format, not as raw bytes.
    media.thumbData = pngOfSize(240, 240);
    request.message = media;
    ASSERT_TRUE(bridge.sendReq(request));
    ASSERT_TRUE(bltest::waitUntil([&] { return !urls->isEmpty(); }));
    EXPECT_EQ(urls->first().scheme(), QStringLiteral("wx5e1f3a7c9b2d4e60"));
    WechatRecorder delegate;
    ASSERT_TRUE(bridge.handleOpenURL(urls->first(), &delegate));
    EXPECT_EQ(delegate.responses.first().errCode, -2);

    const QList<BridgeRecord> records = bridge.recorder().records();
    ASSERT_EQ(records.size(), 4) << "register, the refused share, the share, its response";
    const BridgeRecord share = records.at(2);
    EXPECT_EQ(share.operation, QStringLiteral("share"));
    // WechatSceneSession is recorded as scene 0.
    EXPECT_EQ(share.fields.value(QStringLiteral("scene")).toInt(), 0);
    const QJsonObject thumb = share.toJson().value(QStringLiteral("thumbData")).toObject();
    EXPECT_EQ(thumb.value(QStringLiteral("width")).toInt(), 240);
    EXPECT_EQ(thumb.value(QStringLiteral("format")).toString(), QStringLiteral("png"));
}

TEST(QQStandIn, SendCodesAnswerAtOnceAndErrorDescriptionsStayInTheBridge)
{
    FakeQQBridge bridge;
    std::unique_ptr<QList<QUrl>> urls(collectUrls(bridge));
    QQContent content;
    // Before createAuthorization, sending returns QQSendAppNotRegisted.
    EXPECT_EQ(bridge.sendReq(content), QQSendAppNotRegisted) << "before registration";
    bridge.createAuthorization(QStringLiteral("1105627493"), nullptr);
    bridge.setInstalled(false);
    EXPECT_EQ(bridge.sendReq(content), QQSendQQNotInstalled);
    bridge.setInstalled(true);
    // A scripted code other than success is returned by the send call itself, and no URL goes out.
    bridge.scriptNextAnswer({QQSendApiNotSupport, std::nullopt});
    EXPECT_EQ(bridge.sendReq(content), QQSendApiNotSupport);
    EXPECT_TRUE(urls->isEmpty());

    // A success carrying an error description returns success at once. The description reaches the
    // delegate through handleOpenURL but never appears in the URL text.
    bridge.scriptNextAnswer({QQSendSuccess, QString::fromLatin1(LocalQQBridge::kUserGaveUp)});
    EXPECT_EQ(bridge.sendReqToQZone(content), QQSendSuccess);
    ASSERT_TRUE(bltest::waitUntil([&] { return !urls->isEmpty(); }));
    EXPECT_EQ(urls->first().scheme(), QStringLiteral("tencent1105627493"));
    EXPECT_FALSE(urls->first().toString().contains(QStringLiteral("give")));
    QQRecorder delegate;
    ASSERT_TRUE(bridge.handleOpenURL(urls->first(), &delegate));
    ASSERT_EQ(delegate.responses.size(), 1);
    EXPECT_TRUE(delegate.responses.first().hasErrorDescription);
    EXPECT_EQ(delegate.responses.first().errorDescription, QString::fromLatin1(LocalQQBridge::kUserGaveUp));
    // The same URL is refused by handleAuthOpenURL. The last record is the response.
    EXPECT_FALSE(bridge.handleAuthOpenURL(urls->first()));
    EXPECT_EQ(bridge.recorder().records().last().operation, QStringLiteral("response"));
}

TEST(BridgeRecords, GoToTheProfileAsJsonLinesWithBytesDescribed)
{
    // The records file is removed first so that afterwards it holds only this test's line.
    QFile::remove(platform::Profile::filePath(QString::fromLatin1(BridgeRecorder::kFileName)));
    BridgeRecorder recorder(QStringLiteral("qq"), true);
    recorder.record(QStringLiteral("share"), {{QStringLiteral("title"), QStringLiteral("标题")}},
                    {{QStringLiteral("previewData"), pngOfSize(12, 7)}, {QStringLiteral("data"), QByteArray("not a picture")}});
    QFile file(platform::Profile::filePath(QString::fromLatin1(BridgeRecorder::kFileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // One JSON line, plus the empty piece after its trailing newline, splits into two parts.
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject line = QJsonDocument::fromJson(lines.first()).object();
    EXPECT_EQ(line.value(QStringLiteral("service")).toString(), QStringLiteral("qq"));
    EXPECT_EQ(line.value(QStringLiteral("title")).toString(), QStringLiteral("标题"));
    // Bytes that decode as an image are described with their width. The other 13 bytes get only
    // their size and a 64-character SHA-256, with no width.
    EXPECT_EQ(line.value(QStringLiteral("previewData")).toObject().value(QStringLiteral("width")).toInt(), 12);
    const QJsonObject data = line.value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("size")).toInt(), 13);
    EXPECT_FALSE(data.contains(QStringLiteral("width")));
    EXPECT_EQ(data.value(QStringLiteral("sha256")).toString().size(), 64);
}
