// Signing in to either hub with the user id and the "txSign" of the HTTP login.
#include "HubClient.h"

#include "devserver/TxSign.h"

#include <QDateTime>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

devserver::TxSign serverSigner()
{
    // The shared server runs with the development secret.
    return devserver::TxSign(devservertest::DevServerProcess::kSignSecret);
}

// The second argument is the expiry moment, as the test signing with now + 1 shows by being
// accepted; here it lies a minute in the past.
QByteArray expiredSignature(qint64 uid)
{
    return serverSigner().sign(uid, QDateTime::currentSecsSinceEpoch() - 60);
}

QByteArray tampered(QByteArray signature)
{
    // Flips the last character between '0' and '1', so the result always differs: "...0" becomes
    // "...1" and any other ending becomes "0".
    signature[signature.size() - 1] = signature.endsWith('0') ? '1' : '0';
    return signature;
}

class HubSignIn : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(HubSignIn, AcceptsTheSignatureOfTheHttpLogin)
{
    // The HTTP login issues "txSign"; the assertion makes sure login(user) sends that issued value
    // and not one made locally.
    const Session user = SharedServer::get().signIn(SharedServer::get().nextMobile());
    ASSERT_FALSE(user.user.value("txSign").toString().isEmpty());
    HubClient hub(GetParam());
    ASSERT_TRUE(hub.isOpen());
    EXPECT_EQ(hub.login(user), 0);
}

TEST_P(HubSignIn, RefusesForgedAndMismatchedSignatures)
{
    const Session user = SharedServer::get().signUp();
    const Session other = SharedServer::get().signUp();
    const QByteArray signature = signatureOf(user);
    const devserver::TxSign wrongSecret("not-the-server-secret");
    struct Case {
        const char* name;
        qint64 uid;
        QByteArray signature;
    };
    // "another user's signature" pairs the first user's signature with the second user's id;
    // "signed with another secret" is well formed but made with the wrong key.
    const Case cases[] = {
        {"tampered mac", user.uid, tampered(signature)},
        {"another user's signature", other.uid, signature},
        {"signed with another secret", user.uid, wrongSecret.signForNow(user.uid)},
        {"empty", user.uid, QByteArray()},
        {"garbage", user.uid, "abc.def"},
    };
    for (const Case& c : cases) {
        // A fresh link per case, so one refusal cannot affect the next case.
        HubClient hub(GetParam());
        EXPECT_EQ(hub.login(c.uid, c.signature), 70003) << c.name;
    }
}

TEST_P(HubSignIn, AnswersAnExpiredSignatureWith70001)
{
    const Session user = SharedServer::get().signUp();
    HubClient hub(GetParam());
    // Expiry gets its own code, 70001, apart from the 70003 for a bad signature.
    EXPECT_EQ(hub.login(user.uid, expiredSignature(user.uid)), 70001);
}

TEST_P(HubSignIn, ASecondLoginOfTheSameUserOnOneLinkAnswers1003)
{
    const Session user = SharedServer::get().signUp();
    HubClient hub(GetParam());
    ASSERT_EQ(hub.login(user), 0);
    // The same user signing in twice on one link is answered 1003 and not 0.
    EXPECT_EQ(hub.login(user), 1003);
}

TEST_P(HubSignIn, ALaterLoginElsewhereClosesTheOlderLink)
{
    const Session user = SharedServer::get().signUp();
    HubClient first(GetParam());
    // Both links are open before either signs in; the later login wins, the first link is closed
    // with 4001, and the second keeps answering.
    HubClient second(GetParam());
    ASSERT_EQ(first.login(user), 0);
    ASSERT_EQ(second.login(user), 0);
    EXPECT_EQ(first.waitClosed(), 4001);
    EXPECT_EQ(second.code("ping"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothHubs, HubSignIn, ::testing::Values("/ws/im", "/ws/audio"),
                         [](const auto& info) { return std::string(info.param).substr(4); });

TEST(ImSignIn, AnnouncesAnExpiredSignatureAsAnEvent)
{
    const Session user = SharedServer::get().signUp();
    HubClient hub("/ws/im");
    // The IM hub both answers 70001 and pushes a "sigExpired" event.
    EXPECT_EQ(hub.login(user.uid, expiredSignature(user.uid)), 70001);
    EXPECT_FALSE(hub.waitEvent("sigExpired").isEmpty());
}

TEST(ImSignIn, ASignatureThatRunsOutWhileOnlineSignsTheLinkOut)
{
    const Session user = SharedServer::get().signUp();
    HubClient hub("/ws/im");
    // Expires one second after signing, so the login is accepted and the signature runs out while
    // the link is online.
    ASSERT_EQ(hub.login(user.uid, serverSigner().sign(user.uid, QDateTime::currentSecsSinceEpoch() + 1)), 0);
    EXPECT_FALSE(hub.waitEvent("sigExpired").isEmpty());
    // After expiry the link counts as signed out: 6014 is the same answer as before any login.
    EXPECT_EQ(hub.code("groupInfo", {{"groupIds", QJsonArray()}}), 6014);
}

TEST(ImSignIn, TheOlderLinkHearsForceOffline)
{
    const Session user = SharedServer::get().signUp();
    HubClient first("/ws/im");
    HubClient second("/ws/im");
    ASSERT_EQ(first.login(user), 0);
    ASSERT_EQ(second.login(user), 0);
    EXPECT_FALSE(first.waitEvent("forceOffline").isEmpty());
}

TEST(ImSignIn, TheDevControlRunsOutTheSignatureOfAnOnlineAccount)
{
    const Session user = SharedServer::get().signUp();
    const auto expire = [&] {
        return api().post(QStringLiteral("/dev/im/signature/expire"), {{QStringLiteral("uid"), QString::number(user.uid)}});
    };
    // 404 while the user has no IM link signed in.
    EXPECT_EQ(expire().code, 404); // not online yet
    HubClient hub("/ws/im");
    ASSERT_EQ(hub.login(user), 0);
    const Answer answer = expire();
    EXPECT_EQ(answer.code, 200);
    EXPECT_FALSE(hub.waitEvent("sigExpired").isEmpty());
    EXPECT_EQ(hub.code("groupInfo", {{"groupIds", QJsonArray()}}), 6014);
    // Once the signature has run out, the account no longer counts as online, so the control
    // answers 404 again.
    EXPECT_EQ(expire().code, 404);
}

TEST(HubSignInRequired, OperationsBeforeLoginAreRefused)
{
    HubClient im("/ws/im");
    // The IM hub refuses both operations with 6014 before login.
    EXPECT_EQ(im.code("joinGroup", {{"groupId", "1"}}), 6014);
    EXPECT_EQ(im.code("send", {{"groupId", "1"}}), 6014);
    HubClient audio("/ws/audio");
    // The audio hub refuses enter with 1001 but answers ping without a login.
    EXPECT_EQ(audio.code("enter", {{"roomId", 100001}, {"authBits", "10"}}), 1001);
    EXPECT_EQ(audio.code("ping"), 0);
}
