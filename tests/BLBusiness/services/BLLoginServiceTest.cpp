// The login service keeps the session store current: the SMS code, phone
// and Weibo logins, and the logout that ends the session it was started in.
#include <memory>

#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Session/BLDeviceKeys.h"
#include "BLBusiness/services/ServiceTestSupport.h"
#include "support/LogCapture.h"

using namespace bltest;

namespace {

using UserCalls = Calls<const BLAnswer<BLUser>&>;

// The uid 31 here is what the login tests expect BLUserInfo to hold after a success, and the
// nickname is what BLUserInfo::user().name() must then return; no test checks the txSign value.
const QByteArray kUserBody = R"({"id": 31, "nickname": "晨间电台", "txSign": "sig-31"})";

// Wraps a body in a code-200 envelope and adds the x-auth-token header, whose value a login is
// expected to store as the access token; the logout test passes "late" here to show that a logout
// answer stores nothing.
CannedReply loginAnswer(const QByteArray& body, const QByteArray& token = "tok-31")
{
    CannedReply reply = CannedReply::envelope(200, QStringLiteral("登录成功"), body);
    reply.headers.append({QByteArray("x-auth-token"), token});
    return reply;
}

// Each test gets a fresh BLLoginService; the scripted server, the session helpers and the waits
// come from ServiceTest.
class BLLoginServiceTest : public ServiceTest {
protected:
    BLLoginService service;
};

} // namespace

TEST_F(BLLoginServiceTest, SmsCodeIsAskedForThePhoneAndReportsTheServerAnswer)
{
    answer(200, QStringLiteral("验证码已发送"), "null");
    Calls<const BLAnswer<void>&> calls;
    // The returned string is non-empty when a request was started; an empty one means nothing was
    // sent, as the Weibo test without a token checks.
    EXPECT_FALSE(service.fetchSMSAuthCodeWithPhone(QStringLiteral("13800000001"), calls.block()).isEmpty());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().message, QStringLiteral("验证码已发送"));
    // The phone number reaches the server in the "mobile" field.
    EXPECT_EQ(lastRequest().field("mobile"), QStringLiteral("13800000001"));
}

TEST_F(BLLoginServiceTest, BothLoginsStoreTheAnsweredUserAndTokenBeforeTheCallerHears)
{
    // One table drives both logins through the same checks. Each start lambda adapts its login
    // call to the shared UserCalls::Block signature, and path and fields are what the recorded
    // request must show.
    const struct {
        const char* name;
        std::function<QString(BLLoginService&, UserCalls::Block)> start;
        const char* path;
        QList<QPair<QString, QString>> fields;
    } cases[] = {
        {"phone",
         [](BLLoginService& s, auto b) { return s.loginWithPhone("13800000001", "1234", b); },
         "/user/cellPhoneLogin",
         {{"code", "1234"}, {"mobile", "13800000001"}}},
        {"weibo",
         [](BLLoginService& s, auto b) { return s.loginWithThirdUser("weibo-token", b); },
         "/user/microblogLogin",
         {{"accessToken", "weibo-token"}, {"type", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The session is reset and the recorded requests cleared for each case, so the Weibo case
        // cannot pass on the user or request that the phone case left behind.
        resetSession();
        server.clear();
        server.setHandler([](const RecordedRequest&) { return loginAnswer(kUserBody); });
        bool storedWhenAnswered = false;
        UserCalls calls;
        auto record = calls.block();
        // The completion is wrapped so the session store is sampled at the moment the caller
        // hears. storedWhenAnswered is true only if uid 31 was already stored before the
        // completion ran, not after it.
        c.start(service, [&](const BLAnswer<BLUser>& answer) {
            storedWhenAnswered = BLUserInfo::isLogined() && BLUserInfo::uid() == 31;
            record(answer);
        });
        ASSERT_TRUE(waitFor(calls));
        // Calls turns onMainThread false as soon as any call arrives off the main thread.
        EXPECT_TRUE(calls.onMainThread);
        EXPECT_TRUE(storedWhenAnswered);
        EXPECT_TRUE(calls.arg<0>().succeeded());
        EXPECT_EQ(calls.arg<0>().message, QStringLiteral("登录成功"));
        ASSERT_TRUE(calls.arg<0>().value.has_value());
        EXPECT_EQ(calls.arg<0>().value->uid(), 31);
        EXPECT_EQ(BLUserInfo::user().name(), QStringLiteral("晨间电台"));
        EXPECT_EQ(BLUserInfo::accessToken(), QStringLiteral("tok-31"));
        EXPECT_EQ(lastRequest().path, apiPath(c.path));
        // Only the listed fields are compared; other fields in the request are not checked.
        for (const auto& [key, value] : c.fields)
            EXPECT_EQ(lastRequest().field(key), value) << key.toStdString();
    }
}

TEST_F(BLLoginServiceTest, AWrongCodeRemovesTheStoredUserButKeepsTheToken)
{
    // The test starts from a stored user 12 with "old-token" so it can show what a failed code
    // (1003) removes: the uid drops to 0 while the token stays.
    signIn(12, QStringLiteral("old-token"));
    answer(1003, QStringLiteral("验证码错误"), "null");
    UserCalls calls;
    service.loginWithPhone(QStringLiteral("13800000001"), QStringLiteral("0000"), calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_FALSE(calls.arg<0>().value.has_value());
    EXPECT_FALSE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().message, QStringLiteral("验证码错误"));
    EXPECT_EQ(BLUserInfo::uid(), 0);
    EXPECT_EQ(BLUserInfo::accessToken(), QStringLiteral("old-token"));
}

TEST_F(BLLoginServiceTest, ASuccessWithoutAUsableUserIsAFailedLogin)
{
    // Six code-200 bodies without a usable user: null, an empty object, an array, an object
    // without an id, and the ids 0 and -4. Each body runs for both logins, twelve runs in all.
    const char* bodies[] = {"null", "{}", "[]", R"({"nickname": "无号"})", R"({"id": 0})", R"({"id": -4})"};
    for (const bool weibo : {false, true}) {
        for (const char* body : bodies) {
            SCOPED_TRACE(std::string(weibo ? "weibo " : "phone ") + body);
            // Signing in again before each run means every run must prove on its own that the
            // stored user 12 is removed.
            signIn(12, QStringLiteral("old-token"));
            // The answer still carries an x-auth-token header, so these checks also show that a
            // token alone does not make a login succeed.
            server.setHandler([body](const RecordedRequest&) { return loginAnswer(body); });
            UserCalls calls;
            if (weibo)
                service.loginWithThirdUser(QStringLiteral("weibo-token"), calls.block());
            else
                service.loginWithPhone(QStringLiteral("13800000001"), QStringLiteral("1234"), calls.block());
            ASSERT_TRUE(waitFor(calls));
            EXPECT_FALSE(calls.arg<0>().value.has_value());
            EXPECT_FALSE(calls.arg<0>().succeeded());
            EXPECT_EQ(calls.arg<0>().message, QStringLiteral("数据格式错误"));
            EXPECT_FALSE(BLUserInfo::isLogined());
            EXPECT_EQ(BLUserInfo::uid(), 0);
        }
    }
}

TEST_F(BLLoginServiceTest, AWeiboLoginWithoutTokenSendsNothing)
{
    UserCalls calls;
    EXPECT_TRUE(service.loginWithThirdUser(QString(), calls.block()).isEmpty());
    // Processing events lets any queued completion run, so a deferred callback would show up in
    // calls.count.
    processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(calls.count, 0);
}

TEST_F(BLLoginServiceTest, ALoginAnsweredAfterThePageLeftStillKeepsTheSessionStoreCurrent)
{
    server.setHandler([](const RecordedRequest&) { return loginAnswer(kUserBody); });
    UserCalls calls;
    // The service is owned the way a page would own it, and it is dropped right after the login
    // starts.
    auto page = std::make_unique<BLLoginService>();
    page->loginWithPhone(QStringLiteral("13800000001"), QStringLiteral("1234"), calls.block());
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // settle waits until no request is running and the queued work has run, so a late callback or
    // store would already have happened.
    settle();
    EXPECT_EQ(calls.count, 0);
    // The callback is never heard, yet the session store holds uid 31, so storing the answered
    // user does not depend on the service still being alive.
    EXPECT_TRUE(BLUserInfo::isLogined());
    EXPECT_EQ(BLUserInfo::uid(), 31);
}

TEST_F(BLLoginServiceTest, LogoutCarriesTheTokenItWasStartedWithAndOutlivesItsService)
{
    // The session holds tok-31 when the logout starts; the server will answer with a different
    // token, "late".
    signIn(31, QStringLiteral("tok-31"));
    server.setHandler([](const RecordedRequest&) { return loginAnswer("null", "late"); });
    int called = 0;
    auto owner = std::make_unique<BLLoginService>();
    const QString id = owner->logoutWithCallback([&](const BLAnswer<>&) { ++called; });
    EXPECT_FALSE(id.isEmpty());
    // The application clears the session and drops the service at once.
    owner.reset();
    // The session is cleared after the logout started, so a tok-31 header on the request can only
    // come from the token taken at the start.
    resetSession();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    settle();
    EXPECT_EQ(lastRequest().path, apiPath("/user/logout"));
    EXPECT_EQ(lastRequest().method, QByteArray("POST"));
    EXPECT_EQ(lastRequest().header("x-auth-token"), QByteArray("tok-31"));
    // With its service gone the callback is not run, and the "late" token in the answer is not
    // stored either.
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(BLUserInfo::accessToken().isEmpty()) << "a logout answer never signs in again";
}

TEST_F(BLLoginServiceTest, LogoutWithoutASessionSendsNoToken)
{
    service.logoutWithCallback();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    settle();
    // hasHeader being false means the header is absent altogether, not sent empty.
    EXPECT_FALSE(lastRequest().hasHeader("x-auth-token"));
}

// The device key a phone sign-in answers is this device's proof that it
// signed in to the number: kept as a secret, never logged, and sent with
// that number's next code request and sign-in, not with another number's.
TEST_F(BLLoginServiceTest, APhoneSignInKeepsItsDeviceKeyAndSendsItWithThatNumbersNextRequests)
{
    // The two numbers differ only in their last digit, so the key must be tied to the exact
    // number.
    const QString phone = QStringLiteral("13800000077");
    const QString other = QStringLiteral("13800000078");
    const QByteArray key = "6f1c0e2a9b8d4f7e3a5c1b0d9e8f7a6b";
    // Only the phone login answer carries the x-device-key header; every other path gets a plain
    // code-200 reply with a null body.
    server.setHandler([key](const RecordedRequest& request) {
        if (!request.path.endsWith(QStringLiteral("/user/cellPhoneLogin")))
            return CannedReply::envelope(200, QStringLiteral("验证码已发送"), "null");
        CannedReply reply = loginAnswer(kUserBody);
        reply.headers.append({QByteArray("x-device-key"), key});
        return reply;
    });
    // Starts one call, waits for its completion and returns the last recorded request. The
    // lambda's deduced return type makes that a copy, so it stays valid after later requests are
    // recorded.
    const auto request = [&](const std::function<void(UserCalls::Block)>& start) {
        UserCalls calls;
        start(calls.block());
        EXPECT_TRUE(waitFor(calls));
        return lastRequest();
    };
    const auto askCode = [&](const QString& number) {
        return request([&](UserCalls::Block done) {
            // The SMS completion takes BLAnswer<void>, so an empty BLAnswer<BLUser> is passed on
            // to adapt it to the UserCalls block; only the call count matters here.
            service.fetchSMSAuthCodeWithPhone(number, [done](const BLAnswer<void>&) { done(BLAnswer<BLUser>()); });
        });
    };
    // This local lambda hides the fixture's signIn(uid, token) for the rest of the test.
    const auto signIn = [&](const QString& number) {
        return request([&](UserCalls::Block done) { service.loginWithPhone(number, QStringLiteral("1234"), done); });
    };
    // The capture spans every request below, and the last check searches its text for the key.
    LogCapture log;
    EXPECT_FALSE(askCode(phone).hasHeader("x-device-key")) << "a new device is a stranger";
    EXPECT_FALSE(signIn(phone).hasHeader("x-device-key"));
    // After the first sign-in the key is stored under that exact number.
    EXPECT_EQ(BLDeviceKeys::keyFor(phone), key);

    EXPECT_EQ(askCode(phone).header("x-device-key"), key);
    EXPECT_EQ(signIn(phone).header("x-device-key"), key);
    EXPECT_FALSE(askCode(other).hasHeader("x-device-key")) << "the key is the number's own";
    EXPECT_FALSE(log.text().contains(QString::fromLatin1(key)));
}
