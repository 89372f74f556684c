// The development controls.
#include "devserver/support/SharedServer.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include <gtest/gtest.h>

using namespace devservertest;

TEST(DevControls, ReadTheLastSmsCodeOfANumber)
{
    // A fresh number from nextMobile keeps codes sent by other tests on the shared server out of
    // this check, so the read before any code is sent must answer 404.
    const QString mobile = SharedServer::get().nextMobile();
    EXPECT_EQ(api().get("/dev/sms/last", {{"mobile", mobile}}).code, 404);
    // Sending the code is what lets the next read find one, so the 200 below depends on this call
    // coming first.
    api().post("/user/sendValidateCode", {{"mobile", mobile}});
    const Answer answer = api().get("/dev/sms/last", {{"mobile", mobile}});
    ASSERT_EQ(answer.code, 200);
    EXPECT_EQ(answer.object().value("code").toString(), "1234");
}

TEST(DevControls, AnArmedFaultAnswersThePathsNextRequests)
{
    // With count 2 the fault answers exactly the next two requests to the path with the given code
    // and message, and the request after them reaches the real handler again.
    ASSERT_EQ(api().post("/dev/fault", {{"path", "/room/homepage"}, {"code", "500"}, {"msg", "坏了"}, {"count", "2"}}).code, 200);
    for (int i = 0; i < 2; ++i) {
        const Answer faulty = api().get("/room/homepage");
        EXPECT_EQ(faulty.code, 500);
        EXPECT_EQ(faulty.msg, QString::fromUtf8("坏了"));
    }
    EXPECT_EQ(api().get("/room/homepage").code, 200);

    // Without a count the fault answers a single request. It is armed under the /api/v2 form of
    // the path and still catches the call to /user/checkInviteCode, so the second call gets the
    // handler's own 404 for the unknown invite code.
    ASSERT_EQ(api().post("/dev/fault", {{"path", "/api/v2/user/checkInviteCode"}, {"code", "1025"}}).code, 200);
    const Session user = SharedServer::get().signUp();
    EXPECT_EQ(api().post("/user/checkInviteCode", {{"inviteCode", "ZZZZ"}}, user.token).code, 1025);
    EXPECT_EQ(api().post("/user/checkInviteCode", {{"inviteCode", "ZZZZ"}}, user.token).code, 404);

    // Arming a fault on a path the server does not serve answers 404, and a code that is not a
    // number answers 400.
    EXPECT_EQ(api().post("/dev/fault", {{"path", "/room/nothing"}, {"code", "500"}}).code, 404);
    EXPECT_EQ(api().post("/dev/fault", {{"path", "/room/homepage"}, {"code", "x"}}).code, 400);
}

TEST(DevControls, ADelayHoldsThePathsNextAnswersBackWhileOtherPathsAnswer)
{
    // Alone, the delay lets the request run and holds its real answer back;
    // with a code, the fault's answer is held back.
    ASSERT_EQ(api().post("/dev/fault", {{"path", "/room/homepage"}, {"delay", "5000"}}).code, 200);
    // A delay together with a code holds back the fault's answer, so this call returns 500 after 1
    // ms instead of running the handler.
    ASSERT_EQ(api().post("/dev/fault", {{"path", "/configuration/query"}, {"delay", "1"}, {"code", "500"}}).code, 200);
    QNetworkAccessManager manager;
    // The request goes through its own manager rather than api(), so it stays open while the test
    // sends other requests. held is declared after manager, so it is destroyed first.
    std::unique_ptr<QNetworkReply> held(manager.get(QNetworkRequest(api().url("/room/homepage"))));

    // Other paths answer at once while the homepage answer is held for 5000 ms, and the held reply
    // is still unfinished after both of them.
    EXPECT_EQ(api().post("/configuration/query").code, 500);
    EXPECT_EQ(api().get("/room/nothing").http, 404);
    EXPECT_FALSE(held->isFinished());
    // The 30-second wait leaves ample room above the 5000 ms delay.
    ASSERT_TRUE(bltest::waitUntil([&] { return held->isFinished(); }, std::chrono::seconds(30)));
    // The raw reply is the whole envelope: its h part carries the code and its b part the body,
    // here the homepage's real body, because the delay had no code.
    const QJsonObject envelope = QJsonDocument::fromJson(held->readAll()).object();
    EXPECT_EQ(envelope.value("h").toObject().value("code").toInt(), 200);
    EXPECT_TRUE(envelope.value("b").isObject());
    EXPECT_EQ(api().get("/room/homepage").code, 200);

    // 0, 10001 and a non-number are each refused, while 1 and 5000 above were accepted.
    for (const char* delay : {"0", "10001", "x"})
        EXPECT_EQ(api().post("/dev/fault", {{"path", "/room/homepage"}, {"delay", delay}}).code, 400) << delay;
}

TEST(DevControls, AnExpiredSessionAnswersTokenError)
{
    const Session user = SharedServer::get().signUp();
    // Expiring works on the token that is passed in. A token the server does not know answers 404.
    ASSERT_EQ(api().post("/dev/session/expire", {}, user.token).code, 200);
    const Answer answer = api().get("/account/balance", {}, user.token);
    EXPECT_EQ(answer.code, 10);
    EXPECT_EQ(api().post("/dev/session/expire", {}, "unknown").code, 404);
}

TEST(DevControls, SetARoomsState)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    // Each state is written and then read back through queryById as the host, so every value in
    // the list must round-trip.
    for (int state : {4, 10, 2, 3, 1}) {
        ASSERT_EQ(api().post("/dev/room/state", {{"roomId", QString::number(roomId)}, {"status", QString::number(state)}}).code, 200);
        EXPECT_EQ(api().get("/room/queryById", {{"roomId", QString::number(roomId)}}, host.token).object().value("status").toInt(), state);
    }
    // A status outside the accepted set answers 400, and a room id with no room answers 404.
    EXPECT_EQ(api().post("/dev/room/state", {{"roomId", QString::number(roomId)}, {"status", "7"}}).code, 400);
    EXPECT_EQ(api().post("/dev/room/state", {{"roomId", "999999"}, {"status", "4"}}).code, 404);
}

TEST(DevControls, IssueWeiboIdentities)
{
    const Answer issued = api().post("/dev/weibo/token", {{"weiboUid", "5550099"}});
    ASSERT_EQ(issued.code, 200);
    // The profile is looked up only by the access token from the issue answer, and it must carry
    // the same uid and a non-empty nickname.
    const Answer profile = api().get("/dev/weibo/profile", {{"accessToken", issued.object().value("accessToken").toString()}});
    EXPECT_EQ(profile.object().value("weiboUid").toString(), "5550099");
    EXPECT_FALSE(profile.object().value("nickname").toString().isEmpty());
    // A token the server never issued answers 403, and a uid that is not digits answers 400.
    EXPECT_EQ(api().get("/dev/weibo/profile", {{"accessToken", "nope"}}).code, 403);
    EXPECT_EQ(api().post("/dev/weibo/token", {{"weiboUid", "abc"}}).code, 400);
    // A file address, a numeric outside host and an https address on another host are each refused
    // with 400. Only the localhost address below is accepted, even on port 9.
    for (const char* address : {"file:///etc/passwd", "http://203.0.113.5/a.png", "https://example.com/a.png"})
        EXPECT_EQ(api().post("/dev/weibo/token", {{"weiboUid", "1"}, {"avatarUrl", address}}).code, 400) << address;
    EXPECT_EQ(api().post("/dev/weibo/token", {{"weiboUid", "1"}, {"avatarUrl", "http://localhost:9/a.png"}}).code, 200);
}

TEST(DevControls, AWeiboIdentityMayCarryAGender)
{
    // Each gender given when issuing is echoed in the issue answer and again in the profile read
    // with the issued token.
    for (const char* gender : {"m", "f"}) {
        const Answer issued = api().post("/dev/weibo/token", {{"weiboUid", "5550100"}, {"gender", gender}});
        ASSERT_EQ(issued.code, 200);
        EXPECT_EQ(issued.object().value("gender").toString(), gender);
        const Answer profile =
            api().get("/dev/weibo/profile", {{"accessToken", issued.object().value("accessToken").toString()}});
        EXPECT_EQ(profile.object().value("gender").toString(), gender);
    }
    // Without a gender, neither answer has the key at all, so an absent gender is not sent as an
    // empty value.
    const Answer without = api().post("/dev/weibo/token", {{"weiboUid", "5550101"}});
    EXPECT_FALSE(without.object().contains("gender"));
    EXPECT_FALSE(api().get("/dev/weibo/profile", {{"accessToken", without.object().value("accessToken").toString()}})
                     .object()
                     .contains("gender"));
    EXPECT_EQ(api().post("/dev/weibo/token", {{"weiboUid", "1"}, {"gender", "x"}}).code, 400);
}

TEST(DevControls, SetAUsersGold)
{
    const Session user = SharedServer::get().signUp();
    // Each accepted amount, including 0, is read back through the user's own balance.
    for (const char* gold : {"10", "0", "500"}) {
        ASSERT_EQ(api().post("/dev/user/gold", {{"uid", QString::number(user.uid)}, {"gold", gold}}).code, 200) << gold;
        EXPECT_EQ(api().get("/account/balance", {}, user.token).object().value("gold").toInteger(),
                  QString::fromUtf8(gold).toLongLong());
    }
    // Refused writes leave the last accepted value in place, which is why the balance still reads
    // 500 at the end.
    EXPECT_EQ(api().post("/dev/user/gold", {{"uid", QString::number(user.uid)}, {"gold", "-1"}}).code, 400);
    EXPECT_EQ(api().post("/dev/user/gold", {{"uid", QString::number(user.uid)}, {"gold", "x"}}).code, 400);
    EXPECT_EQ(api().post("/dev/user/gold", {{"uid", "999999999"}, {"gold", "5"}}).code, 404);
    EXPECT_EQ(api().get("/account/balance", {}, user.token).object().value("gold").toInteger(), 500);
}

// The clock only moves forward, by a sane step (a test that moves it does
// so on a server of its own: see the guessing odds and the refunds).
TEST(DevControls, TheClockIsNotMovedBackOrByNonsense)
{
    // Zero, a negative step, a non-number and an oversized step are each refused with 400. Because
    // none of them is accepted, this test never moves the shared server's clock.
    for (const char* ms : {"0", "-1", "x", "31622400001"})
        EXPECT_EQ(api().post("/dev/clock/advance", {{"ms", ms}}).code, 400) << ms;
}
