// The envelope, the path table and the access rule, across every path.
#include "devserver/support/SharedServer.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// One catalogue row. needsUser says the path must answer code 10 when no valid session is given.
struct Endpoint {
    const char* method;
    const char* path;
    bool needsUser;
};

// The catalogue: 41 paths.
const Endpoint kCatalogue[] = {
    {"GET", "/goods/list", false},           {"GET", "/account/balance", true},
    {"GET", "/room/liveList", true},         {"POST", "/user/queryUserInfo", true},
    {"POST", "/room/delete", true},          {"POST", "/user/setUserInfo", true},
    {"GET", "/user/bindGt", true},           {"POST", "/user/queryInviteCodes", true},
    {"POST", "/user/checkInviteCode", true}, {"POST", "/user/report", true},
    {"POST", "/user/sendValidateCode", false}, {"POST", "/user/cellPhoneLogin", false},
    {"POST", "/user/microblogLogin", false}, {"POST", "/user/logout", false},
    {"POST", "/order/create", true},         {"POST", "/room/create", true},
    {"POST", "/room/pubPic", true},          {"POST", "/room/start", true},
    {"POST", "/room/countwatcher", true},    {"POST", "/room/update", true},
    {"GET", "/room/queryById", true},        {"POST", "/room/end", true},
    {"GET", "/room/audienceEnd", true},      {"GET", "/room/pubPicList", true},
    {"POST", "/room/uploadBackgroundPics", true}, {"GET", "/room/queryBackgroundPics", true},
    {"POST", "/room/deleteBackgroundPics", true}, {"POST", "/room/countlikes", true},
    {"GET", "/userrelation/getfollows", true}, {"POST", "/userrelation/follow", true},
    {"POST", "/userrelation/unfollow", true}, {"POST", "/userrelation/isfollow", true},
    {"GET", "/userrelation/getfollowers", true}, {"GET", "/room/homeTimeline", true},
    {"GET", "/room/globalTimeline", true},   {"POST", "/user/queryAnchors", true},
    {"GET", "/room/preview_timeline", true}, {"POST", "/configuration/query", false},
    {"GET", "/room/homepage", false},        {"POST", "/message/writeMsg", true},
    {"GET", "/message/readMsg", true},
};

// Sends no parameters, with the token as given, which may be empty. The method string picks GET or
// POST.
Answer call(const Endpoint& endpoint, const QByteArray& token)
{
    ApiClient& api = SharedServer::get().api();
    return QByteArray(endpoint.method) == "GET" ? api.get(endpoint.path, {}, token) : api.post(endpoint.path, {}, token);
}

} // namespace

// Counts distinct paths, so a duplicated row would show as fewer than 41.
TEST(Protocol, TheCatalogueHasFortyOnePaths)
{
    QSet<QString> paths;
    for (const Endpoint& endpoint : kCatalogue)
        paths.insert(endpoint.path);
    EXPECT_EQ(paths.size(), 41);
}

class ProtocolEndpoint : public ::testing::TestWithParam<Endpoint> {};

TEST_P(ProtocolEndpoint, AnswersAnEnvelopeAndAsksForAUserWhereItNeedsOne)
{
    const Endpoint& endpoint = GetParam();
    // No token at all and a token no session was issued for must be treated the same way.
    for (const QByteArray& token : {QByteArray(), QByteArray("not-a-session-token")}) {
        const Answer answer = call(endpoint, token);
        // A refusal still comes with HTTP 200. The reason is carried in the envelope's code.
        ASSERT_EQ(answer.http, 200) << endpoint.path;
        ASSERT_TRUE(answer.hasEnvelope()) << endpoint.path << answer.raw.toStdString();
        if (endpoint.needsUser) {
            EXPECT_EQ(answer.code, 10) << endpoint.path;
            EXPECT_EQ(answer.msg, QString::fromUtf8("登录已过期，请重新登录"));
        } else {
            // Public paths may refuse for other reasons, such as missing parameters, but never
            // with code 10.
            EXPECT_NE(answer.code, 10) << endpoint.path;
        }
    }
}

TEST_P(ProtocolEndpoint, RefusesTheOtherMethodWithAnEnvelope)
{
    const Endpoint& endpoint = GetParam();
    ApiClient& api = SharedServer::get().api();
    // Uses the method the catalogue does not list. Both the HTTP status and the envelope code must
    // be 405.
    const Answer answer = QByteArray(endpoint.method) == "GET" ? api.post(endpoint.path) : api.get(endpoint.path);
    EXPECT_EQ(answer.http, 405) << endpoint.path;
    EXPECT_EQ(answer.code, 405) << endpoint.path;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ProtocolEndpoint, ::testing::ValuesIn(kCatalogue));

TEST(Protocol, UnknownPathsAnswerAnEnvelope)
{
    ApiClient& api = SharedServer::get().api();
    // Includes a versioned prefix in front of a real path and an unknown development path. Each
    // must get the same 404 envelope and message.
    for (const QString& path : {QString("/room/nothing"), QString("/api/v1/room/homepage"), QString("/api/v2"),
                                QString("/dev/unknown")}) {
        const Answer answer = api.get(path);
        EXPECT_EQ(answer.http, 404) << path.toStdString();
        EXPECT_EQ(answer.code, 404) << path.toStdString();
        EXPECT_EQ(answer.msg, QString::fromUtf8("接口不存在"));
    }
    // The bare root path, sent with an empty body and no content type, is also unknown.
    const Answer root = api.send("GET", "/", {}, {});
    EXPECT_EQ(root.code, 404);
}

TEST(Protocol, EnvelopeCarriesServerTimeAndBody)
{
    const Answer answer = SharedServer::get().api().post("/configuration/query");
    ASSERT_EQ(answer.code, 200);
    const QJsonObject header = QJsonDocument::fromJson(answer.raw).object().value("h").toObject();
    // The bound is in milliseconds, so a server time given in seconds would fail it.
    EXPECT_GT(header.value("time").toInteger(), 1600000000000LL);
    EXPECT_TRUE(answer.body.isObject());
    EXPECT_TRUE(answer.header("content-type").startsWith("application/json"));
}

// One malformed body: a label for failures, the raw bytes, their content type and the envelope
// code expected.
struct BadRequest {
    const char* what;
    QByteArray body;
    QByteArray contentType;
    int code;
};

class ProtocolBadRequest : public ::testing::TestWithParam<BadRequest> {};

// A fresh user with a known nickname sends the bad body. The nickname is then read back unchanged,
// so a refused request changes no field at all.
TEST_P(ProtocolBadRequest, IsAnsweredWithAnEnvelopeAndChangesNothing)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp(QStringLiteral("原名"));
    const Answer answer = server.api().send("POST", "/user/setUserInfo", GetParam().body, GetParam().contentType, user.token);
    EXPECT_EQ(answer.http, 200) << GetParam().what;
    EXPECT_EQ(answer.code, GetParam().code) << GetParam().what << answer.raw.toStdString();
    EXPECT_FALSE(answer.msg.isEmpty());
    const Answer profile = server.api().post("/user/queryUserInfo", {{"uid", QString::number(user.uid)}}, user.token);
    EXPECT_EQ(profile.object().value("nickname").toString(), QString::fromUtf8("原名")) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ProtocolBadRequest,
    ::testing::Values(
        BadRequest{"a bad escape", "nickname=%zz", "application/x-www-form-urlencoded", 400},
        BadRequest{"text outside UTF-8", "nickname=%ff%fe", "application/x-www-form-urlencoded", 400},
        BadRequest{"a field given twice", "nickname=a&nickname=b", "application/x-www-form-urlencoded", 400},
        BadRequest{"an unsupported content type", "{\"nickname\":\"x\"}", "application/json", 415},
        BadRequest{"multipart without a boundary", "--a\r\n", "multipart/form-data", 400},
        BadRequest{"multipart without its closing delimiter",
                   "--b\r\nContent-Disposition: form-data; name=\"nickname\"\r\n\r\nnew", "multipart/form-data; boundary=b",
                   400},
        BadRequest{"a multipart field outside UTF-8",
                   "--b\r\nContent-Disposition: form-data; name=\"nickname\"\r\n\r\n\xff\xfe\r\n--b--",
                   "multipart/form-data; boundary=b", 400}));

TEST(Protocol, OversizedBodiesAreRefusedWithAnEnvelopeBeforeTheyAreRead)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp();
    // A 13 MiB body. The answer carries Connection: close, so the unread rest of the body is never
    // taken for a next request on the same link.
    const Answer answer = server.api().send("POST", "/user/setUserInfo", "nickname=" + QByteArray(13 * 1024 * 1024, 'a'),
                                            "application/x-www-form-urlencoded", user.token);
    EXPECT_EQ(answer.http, 413);
    EXPECT_EQ(answer.code, 413);
    EXPECT_EQ(answer.header("connection"), "close");
}

TEST(Protocol, WrongTypesAreRefusedAsBadInput)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp();
    // Letters, a fraction, an empty value, a number past the 64-bit range and hexadecimal each
    // give 400 with a message naming roomId. A missing roomId gives 400 too.
    for (const QString& id : {QString("abc"), QString("1.5"), QString(""), QString("99999999999999999999"), QString("0x10")}) {
        const Answer answer = server.api().get("/room/queryById", {{"roomId", id}}, user.token);
        EXPECT_EQ(answer.code, 400) << id.toStdString();
        EXPECT_TRUE(answer.msg.contains("roomId")) << answer.msg.toStdString();
    }
    const Answer missing = server.api().get("/room/queryById", {}, user.token);
    EXPECT_EQ(missing.code, 400);
}
