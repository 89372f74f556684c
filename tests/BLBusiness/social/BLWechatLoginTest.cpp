// The WeChat login past its authorisation: the code traded for a token and
// the token for the profile, over the login web API on a loopback server.
#include "BLBusiness/Social/BLWechatProxy.h"

#include "BLBusiness/social/SocialTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedEnv.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace socialtest;

namespace {

// Test secret given to the login config; the token request must send it as the "secret" field.
constexpr const char* kWechatLoginSecret = "0123456789abcdef0123456789abcdef";

// Fixture whose loopback server answers each request by path from answers, or with 404 when the
// path is missing. The WeChat API root points at that server under "/sns". server is declared
// before apiRoot, so its port exists when apiRoot is initialised.
class WechatLogin : public SocialTest {
protected:
    bltest::LoopbackHttpServer server;
    bltest::ScopedEnv apiRoot{"BL_WECHAT_API_ROOT", QStringLiteral("http://127.0.0.1:%1/sns").arg(server.port()).toUtf8()};
    QHash<QString, bltest::CannedReply> answers;

    WechatLogin()
    {
        server.setHandler([this](const bltest::RecordedRequest& request) {
            return answers.value(request.path, bltest::CannedReply{404});
        });
        BLSocialConfig config = BLWechatProxy::wechatConfig();
        // wechatConfig() on its own has an empty secret, so the fixture sets one before
        // registering.
        config.appSecret = QString::fromLatin1(kWechatLoginSecret);
        proxy().registerWithConfiguration(config);
    }

    // Dereferences the cast without a check, so it relies on the manager holding a BLWechatProxy
    // for WeChat.
    BLWechatProxy& proxy() { return *dynamic_cast<BLWechatProxy*>(manager.proxyForType(BLSocialManager::Wechat)); }

    // Scripts a successful authorisation that returns the code, runs auth and waits for one
    // answer. It uses EXPECT rather than ASSERT because the helper returns a value.
    LoginAnswers logIn(const QString& code = QStringLiteral("CODE1"))
    {
        bridges.wechat->scriptNextAnswer({sdk::social::WechatSuccess, code});
        LoginAnswers login;
        proxy().auth(login.block());
        EXPECT_TRUE(login.waitForOne());
        return login;
    }

    static bltest::CannedReply json(const char* body) { return bltest::CannedReply::json(body); }
};

} // namespace

// The token answer gives the openid and access token, then the profile call uses both. The user's
// uid is the unionid, not the openid, and sex 1 becomes "male".
TEST_F(WechatLogin, TradesTheCodeForATokenAndTheTokenForTheProfile)
{
    answers.insert(QStringLiteral("/sns/oauth2/access_token"), json(R"({"openid":"o1","access_token":"t1"})"));
    answers.insert(QStringLiteral("/sns/userinfo"),
                   json(R"({"unionid":"u1","sex":1,"nickname":"微信用户","headimgurl":"https://a.example/h.png"})"));
    const LoginAnswers login = logIn();

    ASSERT_EQ(login.users.size(), 1);
    ASSERT_TRUE(login.users.first().has_value());
    const BLSocialUser& user = *login.users.first();
    EXPECT_EQ(user.uid, QStringLiteral("u1"));
    EXPECT_EQ(user.gender, QStringLiteral("male"));
    EXPECT_EQ(user.nick, QStringLiteral("微信用户"));
    EXPECT_EQ(user.avatar, QStringLiteral("https://a.example/h.png"));
    EXPECT_EQ(user.provider, QStringLiteral("wechat"));
    EXPECT_EQ(user.accessToken, QStringLiteral("t1"));
    EXPECT_EQ(user.rawData.value(QStringLiteral("unionid")).toString(), QStringLiteral("u1"));
    EXPECT_TRUE(login.results.first().isSucceeded());

    // Exactly two requests, in order. The token request is a GET carrying the app ID, secret, code
    // and grant type, with the JSON Accept header.
    const QList<bltest::RecordedRequest>& requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArray("GET"));
    EXPECT_EQ(requests[0].field(QStringLiteral("appid")), BLWechatProxy::wechatConfig().appID);
    EXPECT_EQ(requests[0].field(QStringLiteral("secret")), QString::fromLatin1(kWechatLoginSecret));
    EXPECT_EQ(requests[0].field(QStringLiteral("code")), QStringLiteral("CODE1"));
    EXPECT_EQ(requests[0].field(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    EXPECT_EQ(requests[0].header("Accept"), QByteArray("application/json; charset=utf8"));
    EXPECT_EQ(requests[1].path, QStringLiteral("/sns/userinfo"));
    EXPECT_EQ(requests[1].field(QStringLiteral("access_token")), QStringLiteral("t1"));
    EXPECT_EQ(requests[1].field(QStringLiteral("openid")), QStringLiteral("o1"));
}

// Any answer that lacks what the next step needs still gives exactly one answer, with no user. Bad
// or unusable JSON gives -1, and a connection closed without a reply gives kNoAnswerCode. A
// profile with no unionid fails even though the token step worked.
TEST_F(WechatLogin, AnswerWithoutWhatTheNextStepNeedsIsAFailureWithoutAUser)
{
    bltest::CannedReply closed;
    // The server closes the connection without writing any reply.
    closed.closeWithoutReply = true;
    const struct {
        const char* what;
        bltest::CannedReply token;
        bltest::CannedReply profile;
        int code;
    } cases[] = {
        {"token answer without an open id", json(R"({"access_token":"t1"})"), json("{}"), -1},
        {"the service's error", json(R"({"errcode":40029,"errmsg":"invalid code"})"), json("{}"), -1},
        {"token answer not JSON", json("<html>"), json("{}"), -1},
        {"no token answer", closed, json("{}"), BLWechatProxy::kNoAnswerCode},
        {"profile without a union id", json(R"({"openid":"o1","access_token":"t1"})"), json(R"({"nickname":"x"})"), -1},
        {"no profile answer", json(R"({"openid":"o1","access_token":"t1"})"), closed, BLWechatProxy::kNoAnswerCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Inserting under the same paths replaces the previous case's replies.
        answers.insert(QStringLiteral("/sns/oauth2/access_token"), c.token);
        answers.insert(QStringLiteral("/sns/userinfo"), c.profile);
        const LoginAnswers login = logIn();
        ASSERT_EQ(login.users.size(), 1);
        EXPECT_FALSE(login.users.first().has_value());
        EXPECT_EQ(login.results.first().code(), c.code);
        EXPECT_FALSE(login.results.first().isSucceeded());
    }
}

// A denied authorisation gives code -4 and no user, and the loopback server gets no request at
// all.
TEST_F(WechatLogin, AnAuthorisationWithoutACodeAsksNothingMore)
{
    bridges.wechat->scriptNextAnswer({sdk::social::WechatErrCodeAuthDeny, {}});
    LoginAnswers login;
    proxy().auth(login.block());
    ASSERT_TRUE(login.waitForOne());
    EXPECT_FALSE(login.users.first().has_value());
    EXPECT_EQ(login.results.first().code(), -4);
    EXPECT_TRUE(server.requests().isEmpty());
}

// requestWithUrl sends a POST's parameters as a JSON body with no query. A GET appends them after
// the address's own query. Any JSON value, here the number 42, comes back with code 0.
TEST_F(WechatLogin, WebRequestsSendParametersByMethodAndReadAnyJsonValue)
{
    answers.insert(QStringLiteral("/sns/count"), json("42"));
    QList<QPair<QJsonValue, int>> got;
    const auto record = [&got](const QJsonValue& answer, int code) { got.append({answer, code}); };
    const QVariantMap params{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x y&z")}};
    const QString address = QStringLiteral("http://127.0.0.1:%1/sns/count").arg(server.port());
    proxy().requestWithUrl(address, "POST", params, record);
    proxy().requestWithUrl(address + QStringLiteral("?k=v"), "GET", params, record);
    // The two answers may arrive in either order, so the requests are found by method rather than
    // by position.
    ASSERT_TRUE(bltest::waitUntil([&got] { return got.size() == 2; }));
    for (const auto& [answer, code] : got) {
        EXPECT_EQ(answer, QJsonValue(42));
        EXPECT_EQ(code, 0);
    }
    const QList<bltest::RecordedRequest>& requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const auto posted = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "POST"; });
    ASSERT_NE(posted, requests.end());
    EXPECT_EQ(QJsonDocument::fromJson(posted->body).object(), QJsonObject::fromVariantMap(params));
    EXPECT_TRUE(posted->query.isEmpty());
    const auto asked = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "GET"; });
    ASSERT_NE(asked, requests.end());
    // The existing pair k=v stays first, then the parameters in key order. "x y&z" decodes back
    // unchanged.
    EXPECT_EQ(asked->query, (QList<QPair<QString, QString>>{{"k", "v"}, {"a", "1"}, {"b", "x y&z"}}));
}

// url() leaves the address as it is when there are no parameters. Otherwise it joins key=value
// pairs in key order with "&" and puts them after "?", or after the existing query. Values are
// percent-encoded (space %20, "&" %26, "=" %3D) and non-ASCII keys and values use UTF-8. For
// example, openid and access_token come out with access_token first.
TEST(WechatLoginAddress, QueryPairsAreEscapedAndJoinedToTheAddress)
{
    const struct {
        const char* address;
        QVariantMap params;
        const char* expected;
    } cases[] = {
        {"https://a.example/sns/userinfo", {}, "https://a.example/sns/userinfo"},
        {"https://a.example/sns/userinfo", {{"openid", "o1"}, {"access_token", "t 1"}},
         "https://a.example/sns/userinfo?access_token=t%201&openid=o1"},
        {"https://a.example/sns?x=1", {{"code", "a&b=c"}}, "https://a.example/sns?x=1&code=a%26b%3Dc"},
        {"https://a.example/sns", {{"名", "微信"}}, "https://a.example/sns?%E5%90%8D=%E5%BE%AE%E4%BF%A1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLWechatProxy::url(QString::fromUtf8(c.address), c.params), QString::fromUtf8(c.expected)) << c.address;
}
