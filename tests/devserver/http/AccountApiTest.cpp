// Sign-in by SMS code and by Weibo, sessions and logout.
#include "devserver/Sessions.h"
#include "devserver/TxSign.h"
#include "devserver/support/SharedServer.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace devservertest;

class AccountBadMobile : public ::testing::TestWithParam<const char*> {};

// Each parameter must be refused with 400 and the one format message, before any code is sent.
TEST_P(AccountBadMobile, IsRefusedWhenAskingForACode)
{
    const Answer answer = api().post("/user/sendValidateCode", {{"mobile", GetParam()}});
    EXPECT_EQ(answer.code, 400);
    EXPECT_EQ(answer.msg, QString::fromUtf8("手机号码格式错误"));
}

// The refused values are: empty, three digits, a letter in the last place, a leading 2, twelve
// digits, and a +86 prefix.
INSTANTIATE_TEST_SUITE_P(Numbers, AccountBadMobile,
                         ::testing::Values("", "123", "1380000000a", "23800000000", "138000000012", "+8613800000000"));

TEST(Account, PhoneLoginIssuesAStoredHashedTokenAndASignedUser)
{
    SharedServer& server = SharedServer::get();
    const QString mobile = server.nextMobile();
    // A code has to be requested first; the test relies on the server then taking 1234 as that
    // code.
    ASSERT_EQ(api().post("/user/sendValidateCode", {{"mobile", mobile}}).code, 200);
    const Answer login = api().post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", "1234"}});
    ASSERT_EQ(login.code, 200) << login.raw.toStdString();
    const QByteArray token = login.header("x-auth-token");
    // Only a lower bound on the token's length is checked, so its exact format may change without
    // breaking this test.
    EXPECT_GE(token.size(), 40);
    const qint64 uid = login.object().value("id").toInteger();
    EXPECT_GT(uid, 0);
    EXPECT_EQ(login.object().value("cellphone").toString(), mobile);
    // A first sign-in makes a new user with no nickname, so isNicknameSet must be false.
    EXPECT_EQ(login.object().value("nickname").toString(), QString());
    EXPECT_FALSE(login.object().value("isNicknameSet").toBool());
    EXPECT_TRUE(login.object().value("statisticInfo").isObject());

    // txSign must verify under the shared sign secret at the current time and name the same uid
    // the login answer carries.
    const devserver::TxSign signer(devservertest::DevServerProcess::kSignSecret);
    const auto signedUid = signer.verify(login.object().value("txSign").toString().toLatin1(),
                                         QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(signedUid, uid);

    // The sessions table keeps only a digest of the token: the raw token matches no row, while
    // Sessions::digest of it finds this uid's row. The balance call then shows that the raw token
    // still authenticates.
    EXPECT_EQ(server.databaseInteger("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {QString::fromLatin1(token)}), 0);
    EXPECT_EQ(server.databaseInteger("SELECT uid FROM sessions WHERE token_hash = ?",
                                     {QString::fromLatin1(devserver::Sessions::digest(token))}),
              uid);
    EXPECT_EQ(api().get("/account/balance", {}, token).code, 200);
}

TEST(Account, TheSameNumberSignsInToTheSameUserWithANewToken)
{
    SharedServer& server = SharedServer::get();
    const QString mobile = server.nextMobile();
    const Session first = server.signIn(mobile);
    // Each signIn asks for a fresh code, so the second login is allowed. It must reuse the uid,
    // issue a different token, and leave the first token working.
    const Session second = server.signIn(mobile);
    EXPECT_EQ(first.uid, second.uid);
    EXPECT_NE(first.token, second.token);
    EXPECT_EQ(api().get("/account/balance", {}, first.token).code, 200) << "both sessions live";
}

TEST(Account, CodesAreSingleUseAndNeededFirst)
{
    SharedServer& server = SharedServer::get();
    const QString mobile = server.nextMobile();
    // No code was requested for this fresh number, so even the right digits are refused with the
    // ask-first message and no token.
    const Answer withoutCode = api().post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", "1234"}});
    EXPECT_EQ(withoutCode.code, 400);
    EXPECT_EQ(withoutCode.msg, QString::fromUtf8("请先获取验证码"));
    EXPECT_TRUE(withoutCode.header("x-auth-token").isEmpty());
    // signIn uses up the code, so sending the same 1234 again is refused.
    server.signIn(mobile);
    const Answer again = api().post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", "1234"}});
    EXPECT_EQ(again.code, 400);
    EXPECT_TRUE(again.header("x-auth-token").isEmpty());
}

TEST(Account, FiveWrongCodesVoidTheCode)
{
    SharedServer& server = SharedServer::get();
    const QString mobile = server.nextMobile();
    ASSERT_EQ(api().post("/user/sendValidateCode", {{"mobile", mobile}}).code, 200);
    // Four wrong codes each get the wrong-code message. The fifth gets 429, and after that even
    // the right code is refused and issues no token.
    for (int i = 0; i < 4; ++i) {
        const Answer wrong = api().post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", "9999"}});
        EXPECT_EQ(wrong.code, 400);
        EXPECT_EQ(wrong.msg, QString::fromUtf8("验证码错误"));
    }
    EXPECT_EQ(api().post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", "9999"}}).code, 429);
    const Answer right = api().post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", "1234"}});
    EXPECT_EQ(right.code, 429);
    EXPECT_TRUE(right.header("x-auth-token").isEmpty());
    // A new code, a minute later, starts afresh.
    ASSERT_EQ(api().post("/dev/limits/reset", {{"resendOnly", "1"}}).code, 200);
    // resendOnly clears only the wait before a new code may be sent. signIn then gets a new code,
    // and its success shows that the lockout held only the voided code.
    EXPECT_GT(server.signIn(mobile).uid, 0);
}

class AccountBadCode : public ::testing::TestWithParam<const char*> {};

TEST_P(AccountBadCode, IsRefusedAsMalformed)
{
    // The mobile is well formed, so each refusal comes from the code alone: empty, two digits,
    // five digits, letters, or a space.
    const Answer answer = api().post("/user/cellPhoneLogin", {{"mobile", "13800000005"}, {"code", GetParam()}});
    EXPECT_EQ(answer.code, 400);
    EXPECT_EQ(answer.msg, QString::fromUtf8("手机号或者验证码格式错误"));
}

INSTANTIATE_TEST_SUITE_P(Codes, AccountBadCode, ::testing::Values("", "12", "12345", "abcd", "12 4"));

TEST(Account, WeiboLoginAcceptsOnlyIssuedTokens)
{
    // /dev/weibo/token records the given Weibo uid, nickname and avatar and returns an access
    // token bound to them.
    const Answer issued = api().post("/dev/weibo/token", {{"weiboUid", "5550001"}, {"nickname", QString::fromUtf8("微博小王")},
                                                          {"avatarUrl", "http://127.0.0.1:1/a.png"}});
    ASSERT_EQ(issued.code, 200) << issued.raw.toStdString();
    const QString accessToken = issued.object().value("accessToken").toString();

    // The answer copies those values into outerId, nickname and thirdHeadPortraitUrl, with source
    // 1 matching type 1.
    const Answer login = api().post("/user/microblogLogin", {{"accessToken", accessToken}, {"type", "1"}});
    ASSERT_EQ(login.code, 200) << login.raw.toStdString();
    EXPECT_FALSE(login.header("x-auth-token").isEmpty());
    EXPECT_EQ(login.object().value("nickname").toString(), QString::fromUtf8("微博小王"));
    EXPECT_EQ(login.object().value("outerId").toString(), "5550001");
    EXPECT_EQ(login.object().value("source").toInt(), 1);
    EXPECT_EQ(login.object().value("thirdHeadPortraitUrl").toString(), "http://127.0.0.1:1/a.png");
    EXPECT_FALSE(login.object().value("txSign").toString().isEmpty());

    const Answer again = api().post("/user/microblogLogin", {{"accessToken", accessToken}, {"type", "1"}});
    // A second login with the same token returns the same user, not a new one.
    EXPECT_EQ(again.object().value("id").toInteger(), login.object().value("id").toInteger());

    // One extra character gives 403 and no token. Type 2 and a missing accessToken are each
    // refused with 400.
    const Answer forged = api().post("/user/microblogLogin", {{"accessToken", accessToken + "x"}, {"type", "1"}});
    EXPECT_EQ(forged.code, 403);
    EXPECT_TRUE(forged.header("x-auth-token").isEmpty());
    EXPECT_EQ(api().post("/user/microblogLogin", {{"accessToken", accessToken}, {"type", "2"}}).code, 400);
    EXPECT_EQ(api().post("/user/microblogLogin", {{"type", "1"}}).code, 400);
}

TEST(Account, LogoutEndsTheSessionAndMayBeRepeated)
{
    const Session user = SharedServer::get().signUp();
    // Logout answers 200 whether the session is live, already ended, or no token is sent. Once the
    // session has ended, the balance call on that token must get API code 10.
    EXPECT_EQ(api().post("/user/logout", {}, user.token).code, 200);
    EXPECT_EQ(api().get("/account/balance", {}, user.token).code, 10);
    EXPECT_EQ(api().post("/user/logout", {}, user.token).code, 200);
    EXPECT_EQ(api().post("/user/logout").code, 200);
}
