// A push tapped on the first-login page ("设置昵称") opens its room once the
// name is saved ("进入bemolive"): the page on the login stack after a first
// sign-in, and the page over the tabs after a restart on it. The room is
// looked up again at the save: a live that ended while the page showed
// opens as its replay.
#include "e2e/support/ClientActions.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

class FirstLoginPushTest : public SharedWorldTest<> {
protected:
    static inline const QString kFirstLogin = QStringLiteral("BLSetUserInfoForFirstViewController");

    void SetUp() override
    {
        SharedWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each test signs a number in anew: the service's limit on codes
        // per number must not hold a later test back.
        ASSERT_EQ(world.api().post(QStringLiteral("/dev/limits/reset"), {}).http, 200);
    }

    ClientOptions options(const QTemporaryDir& profile) const
    {
        ClientOptions options;
        options.apiRoot = world.apiRoot();
        options.profile = profile.path();
        return options;
    }

    // A number without a nickname signs in and comes to the first-login page.
    static bool signInToFirstLoginPage(ClientProcess& client, const QString& mobile)
    {
        if (!client.waitFor({{"top", "BLLoginViewController"}}))
            return false;
        client.call(QStringLiteral("type"), {{"name", "phoneField"}, {"text", mobile}});
        client.call(QStringLiteral("tap"), {{"name", "sendCodeButton"}});
        client.call(QStringLiteral("type"), {{"name", "codeField"}, {"text", RoomWorld::kSmsCode}});
        client.call(QStringLiteral("tap"), {{"name", "loginButton"}});
        return client.waitFor({{"top", kFirstLogin}});
    }

    qint64 roomInState(int state)
    {
        const qint64 roomId = world.createRoom(RoomWorld::hostMobile(2));
        EXPECT_GT(roomId, 0);
        setState(roomId, state);
        return roomId;
    }
    void setState(qint64 roomId, int state)
    {
        const auto answer = world.api().post(QStringLiteral("/dev/room/state"),
                                             {{"roomId", QString::number(roomId)}, {"status", QString::number(state)}});
        EXPECT_EQ(answer.http, 200) << answer.raw.toStdString();
    }

    // Until the signed-in client's push link is bound at the service.
    bool pushBound(const QString& uid)
    {
        return bltest::waitUntil([&] {
            return world.api().post(QStringLiteral("/dev/push"), {{"uid", uid}, {"payload", "probe"}}).code == 200;
        });
    }

    // The room's push reaches the client in the background; the user taps
    // its banner and comes back.
    bool tapRoomPush(ClientProcess& client, const QString& uid, qint64 roomId)
    {
        const QJsonObject payload{{"type", 1}, {"content", "开播了"}, {"roomInfo", QJsonObject{{"roomId", roomId}}}};
        client.call(QStringLiteral("state"), {{"value", "background"}});
        const auto sent = world.api().post(
            QStringLiteral("/dev/push"),
            {{"uid", uid}, {"payload", QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}});
        const bool tapped = sent.code == 200 && bltest::waitUntil([&] {
            return client.call(QStringLiteral("hook"), {{"name", "tapNotificationBanner"}}).contains("text");
        });
        client.call(QStringLiteral("state"), {{"value", "active"}});
        return tapped;
    }

    // Lets whatever is under way answer.
    static void linger(ClientProcess& client, int ms)
    {
        client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", ms}});
    }

    static bool saveName(ClientProcess& client)
    {
        client.call(QStringLiteral("type"), {{"name", "nameField"}, {"text", "新来的听众"}});
        return ok(client.call(QStringLiteral("tap"), {{"name", "enterButton"}}));
    }
};

} // namespace

TEST_F(FirstLoginPushTest, APushTappedOnTheFirstLoginPageOpensItsRoomOnceTheNameIsSaved)
{
    struct Case {
        const char* name;
        QString mobile;
        bool restart;    // the client starts again on the page, over the tabs
        int endedState;  // the live ends while the page shows; 0: it stays on air
        QString opened;
    };
    const QList<Case> cases{
        {"after a first sign-in", QStringLiteral("13912347001"), false, 0, "BLLiveViewController"},
        {"after a restart on the page, the live ended", QStringLiteral("13912347002"), true, 10,
         "BLLivePlayBackViewController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir profile;
        const QString uid = world.account(c.mobile).uid;
        const qint64 room = roomInState(4);

        ClientProcess first(QStringLiteral("first-login"));
        ASSERT_TRUE(first.start(options(profile))) << first.transcript();
        ASSERT_TRUE(signInToFirstLoginPage(first, c.mobile)) << first.transcript();
        std::optional<ClientProcess> again;
        ClientProcess* client = &first;
        if (c.restart) {
            first.call(QStringLiteral("quit"));
            ASSERT_EQ(first.waitForExit(), 0) << first.transcript();
            client = &again.emplace(QStringLiteral("first-login-again"));
            ASSERT_TRUE(client->start(options(profile))) << client->transcript();
            ASSERT_TRUE(client->waitFor({{"top", kFirstLogin}})) << client->transcript();
            ASSERT_EQ(client->call(QStringLiteral("top")).value("root").toString(), QStringLiteral("BLTabBarController"));
        }
        ASSERT_TRUE(pushBound(uid)) << client->transcript();

        ASSERT_TRUE(tapRoomPush(*client, uid, room)) << client->transcript();
        linger(*client, 1500); // a look-up would have answered by now
        EXPECT_EQ(client->call(QStringLiteral("top")).value("screen").toString(), kFirstLogin)
            << "nothing opens out of sight";
        if (c.endedState)
            setState(room, c.endedState);

        ASSERT_TRUE(saveName(*client)) << client->transcript();
        ASSERT_TRUE(client->waitFor({{"top", c.opened}})) << client->transcript();
        linger(*client, 500);
        EXPECT_EQ(client->call(QStringLiteral("top")).value("stack").toArray(),
                  (QJsonArray{"BLDiscoveryViewController", c.opened}));
        client->call(QStringLiteral("quit"));
        EXPECT_EQ(client->waitForExit(), 0) << client->transcript();
    }
}
