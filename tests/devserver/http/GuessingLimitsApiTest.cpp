// Guessing an SMS code or an invite code is bounded: codes per number and
// per client address, wrong tries per number across its codes, failed
// invite-code checks per user.
// The fixed test code does not lift the limits; a development control does.
#include "devserver/SmsCodes.h"
#include "devserver/UserEndpoints.h"
#include "devserver/support/DevServerProcess.h"
#include "devserver/support/SharedServer.h"

#include <gtest/gtest.h>

using namespace devservertest;
using devserver::SmsCodes;

namespace {

const QString kWrongCode = QStringLiteral("0000");

Answer askCode(const QString& mobile)
{
    return api().post("/user/sendValidateCode", {{"mobile", mobile}});
}

Answer login(const QString& mobile, const QString& code)
{
    return api().post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", code}});
}

// As if a minute had passed since the last code.
void aMinuteLater()
{
    ASSERT_EQ(api().post("/dev/limits/reset", {{"resendOnly", "1"}}).code, 200);
}

// Asks for codes and tries wrong ones until the number's allowance of wrong
// tries is spent: the last answer.
Answer spendWrongTries(const QString& mobile)
{
    int wrongTries = 0;
    Answer last;
    while (wrongTries < SmsCodes::kWrongTriesPerNumber) {
        aMinuteLater();
        EXPECT_EQ(askCode(mobile).code, 200) << "after " << wrongTries << " wrong tries";
        for (int i = 0; i < SmsCodes::kMaxWrongTries && wrongTries < SmsCodes::kWrongTriesPerNumber; ++i, ++wrongTries)
            last = login(mobile, kWrongCode);
    }
    return last;
}

// Every client of the tests shares one address: the limits per address
// start afresh for each test.
class GuessingLimits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(api().post("/dev/limits/reset").code, 200); }
    void TearDown() override { api().post("/dev/limits/reset"); }
};

} // namespace

TEST_F(GuessingLimits, ANewCodeComesOnceAMinuteUnlessTheLastOneSignedIn)
{
    const QString mobile = SharedServer::get().nextMobile();
    ASSERT_EQ(askCode(mobile).code, 200);
    const Answer again = askCode(mobile);
    EXPECT_EQ(again.code, 429);
    EXPECT_EQ(again.msg, QString::fromUtf8("验证码发送太频繁，请一分钟后再试"));
    ASSERT_EQ(login(mobile, SharedServer::kSmsCode).code, 200) << "the first code still works";
    EXPECT_EQ(askCode(mobile).code, 200) << "a code that signed in does not hold the next one back";
}

TEST_F(GuessingLimits, NumbersGetAFewCodesThatDoNotSignIn)
{
    const QString mobile = SharedServer::get().nextMobile();
    for (int i = 0; i < SmsCodes::kCodesPerNumber; ++i) {
        aMinuteLater();
        ASSERT_EQ(askCode(mobile).code, 200) << i;
    }
    aMinuteLater();
    const Answer refused = askCode(mobile);
    EXPECT_EQ(refused.code, 429);
    EXPECT_EQ(refused.msg, QString::fromUtf8("获取验证码次数过多，请60分钟后再试")) << "a number is locked out for an hour";
    EXPECT_EQ(askCode(SharedServer::get().nextMobile()).code, 200) << "other numbers are not held back";
}

// The attack: ask for a code, try five wrong ones, ask again, for as long as
// it takes. Before the limits an account fell after about 2,000 rounds.
TEST_F(GuessingLimits, WrongTriesAcrossCodesLockTheNumberEvenForTheRightCode)
{
    const QString mobile = SharedServer::get().nextMobile();
    Answer last;
    ASSERT_NO_FATAL_FAILURE(last = spendWrongTries(mobile));
    EXPECT_EQ(last.code, 429);
    EXPECT_EQ(last.msg, QString::fromUtf8("验证码错误次数过多，请60分钟后再试"));

    aMinuteLater();
    ASSERT_EQ(askCode(mobile).code, 200);
    const Answer right = login(mobile, SharedServer::kSmsCode);
    EXPECT_EQ(right.code, 429) << "locked: the right code does not sign in either";
    EXPECT_TRUE(right.header("x-auth-token").isEmpty());

    ASSERT_EQ(api().post("/dev/limits/reset").code, 200);
    ASSERT_EQ(askCode(mobile).code, 200);
    EXPECT_EQ(login(mobile, SharedServer::kSmsCode).code, 200) << "a day later";
}

TEST_F(GuessingLimits, CodesThatDoNotSignInAreCappedPerClientAddressOverAllNumbers)
{
    for (int i = 0; i < SmsCodes::kCodesPerAddress; ++i)
        ASSERT_EQ(askCode(SharedServer::get().nextMobile()).code, 200) << i;
    const Answer refused = askCode(SharedServer::get().nextMobile());
    EXPECT_EQ(refused.code, 429);
    EXPECT_EQ(refused.msg, QString::fromUtf8("获取验证码次数过多，请15分钟后再试"));
}

TEST_F(GuessingLimits, CodesThatSignedInDoNotCountAgainstTheAddress)
{
    for (int i = 0; i < 2 * SmsCodes::kCodesPerAddress; ++i) {
        const QString mobile = SharedServer::get().nextMobile();
        ASSERT_EQ(askCode(mobile).code, 200) << i;
        ASSERT_EQ(login(mobile, SharedServer::kSmsCode).code, 200) << i;
    }
}

// What a phone that keeps its device key sends: the key as "x-device-key".
Answer postWithKey(const QString& path, const QString& mobile, const QString& code, const QByteArray& deviceKey)
{
    QByteArray form = "mobile=" + mobile.toLatin1();
    if (!code.isEmpty())
        form += "&code=" + code.toLatin1();
    return api().send("POST", path, form, "application/x-www-form-urlencoded", {}, {{"x-device-key", deviceKey}});
}

// Every client of these tests is at 127.0.0.1, the owner's own address: a
// guesser there without the owner's device key locks the number, the right
// code included, while the owner's device, sending its key, still gets a
// code and signs in.
TEST_F(GuessingLimits, AGuesserAtTheOwnersAddressDoesNotLockOutTheOwnersDevice)
{
    const QString mobile = SharedServer::get().nextMobile();
    ASSERT_EQ(askCode(mobile).code, 200);
    const Answer first = login(mobile, SharedServer::kSmsCode);
    ASSERT_EQ(first.code, 200);
    const QByteArray deviceKey = first.header("x-device-key");
    EXPECT_EQ(deviceKey.size(), 32) << "128 bits in hex";

    Answer last;
    ASSERT_NO_FATAL_FAILURE(last = spendWrongTries(mobile));
    EXPECT_EQ(last.msg, QString::fromUtf8("验证码错误次数过多，请60分钟后再试"));
    // And on past the number's lock-out, where only known clients get.
    for (int round = 0; round < SmsCodes::kKnownWrongTriesPerNumber + 1; ++round) {
        aMinuteLater();
        if (askCode(mobile).code == 200)
            login(mobile, kWrongCode);
    }
    aMinuteLater();
    const Answer sent = askCode(mobile);
    const Answer guesser = sent.code == 200 ? login(mobile, SharedServer::kSmsCode) : sent;
    EXPECT_EQ(guesser.code, 429) << "the guesser stays refused";
    EXPECT_TRUE(guesser.header("x-auth-token").isEmpty());

    aMinuteLater();
    ASSERT_EQ(postWithKey("/user/sendValidateCode", mobile, {}, deviceKey).code, 200);
    const Answer owner = postWithKey("/user/cellPhoneLogin", mobile, SharedServer::kSmsCode, deviceKey);
    EXPECT_EQ(owner.code, 200) << qPrintable(owner.msg);
    EXPECT_FALSE(owner.header("x-device-key").isEmpty());
}

// A spray locks out the addresses it came from, for minutes (the message
// says how many), and nobody else: a client at another address still asks
// for a code and signs in. The right code from a locked-out address is
// refused like a wrong one.
TEST_F(GuessingLimits, ASprayLocksOutItsOwnAddressesForMinutesNotOthers)
{
    SharedServer& server = SharedServer::get();
    const QString victim = server.nextMobile();
    struct Case {
        const char* what;
        QStringList attackers;
        bool oneNumber;
        const char* lastMessage;
    };
    const Case cases[] = {
        {"over many numbers from one address", {"127.0.0.1"}, false, "验证码错误次数过多，请15分钟后再试"},
        {"over many numbers from two addresses", {"127.0.0.1", "127.0.0.2"}, false, "验证码登录繁忙，请15分钟后再试"},
        {"on one number", {"127.0.0.1"}, true, "验证码错误次数过多，请60分钟后再试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(api().post("/dev/limits/reset").code, 200);
        const auto numberToTry = [&] { return c.oneNumber ? victim : server.nextMobile(); };
        Answer last;
        for (int round = 0; round < 100 && last.code != 429; ++round) {
            const QString& from = c.attackers.at(round % c.attackers.size());
            const QString mobile = numberToTry();
            aMinuteLater();
            ASSERT_EQ(api().postFrom(from, "/user/sendValidateCode", {{"mobile", mobile}}).code, 200) << round;
            for (int i = 0; i < SmsCodes::kMaxWrongTries && last.code != 429; ++i)
                last = api().postFrom(from, "/user/cellPhoneLogin", {{"mobile", mobile}, {"code", kWrongCode}});
            const bool codeVoided = last.msg == QString::fromUtf8("验证码错误次数过多，请重新获取");
            const bool addressSpent = last.msg == QString::fromUtf8("验证码错误次数过多，请15分钟后再试") && from != c.attackers.last();
            if (codeVoided || addressSpent)
                last = Answer(); // the next code, or the next address, goes on
        }
        EXPECT_EQ(last.code, 429);
        EXPECT_EQ(last.msg, QString::fromUtf8(c.lastMessage));

        aMinuteLater();
        for (const QString& from : c.attackers) {
            const QString mobile = numberToTry();
            const Answer sent = api().postFrom(from, "/user/sendValidateCode", {{"mobile", mobile}});
            const Answer right = sent.code == 200
                ? api().postFrom(from, "/user/cellPhoneLogin", {{"mobile", mobile}, {"code", SharedServer::kSmsCode}})
                : sent;
            EXPECT_EQ(right.code, 429) << qPrintable(from);
            EXPECT_TRUE(right.header("x-auth-token").isEmpty());
        }
        const QString mobile = numberToTry();
        ASSERT_EQ(api().postFrom("127.0.0.9", "/user/sendValidateCode", {{"mobile", mobile}}).code, 200);
        const Answer clean = api().postFrom("127.0.0.9", "/user/cellPhoneLogin", {{"mobile", mobile}, {"code", SharedServer::kSmsCode}});
        EXPECT_EQ(clean.code, 200) << "another address signs in: " << qPrintable(clean.msg);
        EXPECT_FALSE(clean.header("x-auth-token").isEmpty());
    }
}

// The odds PROTOCOL.md states hold at an address that many users share,
// day after day of the stand-in's own clock: a guesser at 127.0.0.1, where
// every user of these tests signs in, gets no more wrong codes judged a day
// than they allow, over all those users or on one whose owner signs in
// there every hour. Counted here are the answers that say a code was wrong,
// so the judged guesses are at least as many.
TEST(GuessingOdds, HoldAtAnAddressItsUsersShare)
{
    constexpr int kUsers = 40;
    constexpr qint64 kPassMs = 8 * SmsCodes::kMinuteMs;
    struct Case {
        const char* what;
        bool oneNumber;
        int maxADay; // as PROTOCOL.md works it out
    };
    const Case cases[] = {
        {"over numbers signed in at the guesser's address", false, 117},
        {"on one number whose owner signs in there every hour", true, 31},
    };
    const QString wrong = QString::fromUtf8("验证码错误");
    const QString voided = QString::fromUtf8("验证码错误次数过多，请重新获取");
    // A server of its own: its clock moves days ahead.
    DevServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "empty", "--sms-code", DevServerProcess::kSmsCode, "--dev-controls"}));
    ApiClient client(server.baseUrl());
    int firstUser = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(client.post("/dev/limits/reset").code, 200);
        const int users = c.oneNumber ? 1 : kUsers;
        const auto mobile = [&](int i) { return QString::number(13600000000LL + firstUser + i); };
        for (int i = 0; i < users; ++i)
            ASSERT_EQ(client.login(mobile(i), DevServerProcess::kSmsCode).code, 200) << i;
        int pass = 0;
        for (int day = 0; day < 2; ++day) {
            SCOPED_TRACE(day);
            int judged = 0;
            for (qint64 t = 0; t < SmsCodes::kDayMs; t += kPassMs, ++pass) {
                ASSERT_EQ(client.post("/dev/clock/advance", {{"ms", QString::number(kPassMs)}}).code, 200);
                if (c.oneNumber && t % SmsCodes::kHourMs == 0)
                    client.login(mobile(0), DevServerProcess::kSmsCode); // the owner, refused or not
                const QString number = mobile(pass % users);
                if (client.post("/user/sendValidateCode", {{"mobile", number}}).code != 200)
                    continue;
                for (int i = 0; i < SmsCodes::kMaxWrongTries; ++i) {
                    const Answer answer = client.post("/user/cellPhoneLogin", {{"mobile", number}, {"code", kWrongCode}});
                    if (answer.msg == wrong || answer.msg == voided)
                        ++judged;
                    if (answer.msg != wrong)
                        break;
                }
            }
            EXPECT_LE(judged, c.maxADay);
            EXPECT_GT(judged, 0);
        }
        firstUser += users;
    }
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(GuessingLimits, FailedInviteCodeChecksAreCappedPerUser)
{
    SharedServer& server = SharedServer::get();
    const Session owner = server.makeHost();
    const QString realCode =
        api().post("/user/queryInviteCodes", {}, owner.token).list("data").first().toObject().value("inviteCode").toString();
    const Session guesser = server.signUp();
    auto check = [&](const Session& user, const QString& code) {
        return api().post("/user/checkInviteCode", {{"inviteCode", code}}, user.token);
    };
    // Codes are never made with 0 or 1 in them, so these are all wrong.
    for (int i = 0; i < devserver::UserEndpoints::kMaxInviteTriesPerHour; ++i)
        ASSERT_EQ(check(guesser, QStringLiteral("Q00%1").arg(i)).code, 404) << i;
    const Answer capped = check(guesser, realCode);
    EXPECT_EQ(capped.code, 429);
    EXPECT_EQ(capped.msg, QString::fromUtf8("邀请码错误次数过多，请一小时后再试"));
    EXPECT_FALSE(capped.object().value("isAnchor").toBool());

    const Session other = server.signUp();
    EXPECT_EQ(check(other, QStringLiteral("Q100")).code, 404) << "the cap is per user";
    ASSERT_EQ(api().post("/dev/limits/reset").code, 200);
    EXPECT_EQ(check(guesser, realCode).code, 200) << "an hour later";
}
