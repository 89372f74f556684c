// The application shell and the login with a real client against the
// stand-in service: a new number signs in through the login screen and the
// first-login page, a stored session opens the tabs, and the ways a session
// ends from outside (a token refused, a second sign-in of the account
// elsewhere, a signature run out) bring the login screen back.
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "e2e/support/StoredSession.h"

#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "platform/Profile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

const QString kLoginScreen = QStringLiteral("BLLoginViewController");
const QString kFeed = QStringLiteral("BLDiscoveryViewController");
const QString kFirstLogin = QStringLiteral("BLSetUserInfoForFirstViewController");
const QString kSignedInLine = QStringLiteral("liveSDK登录 成功");

QJsonObject until(const QString& key, const QJsonValue& value)
{
    return QJsonObject{{QStringLiteral("until"), QJsonObject{{key, value}}}};
}

class ShellTest : public SharedWorldTest<> {
protected:
    void SetUp() override
    {
        SharedWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every test signs in anew: the service's limit on codes per
        // number must not hold a later test back.
        ASSERT_EQ(world.api().post(QStringLiteral("/dev/limits/reset"), {}).http, 200);
    }

    ClientOptions options(const QString& profile = {}) const
    {
        ClientOptions options;
        options.apiRoot = world.apiRoot();
        options.profile = profile;
        return options;
    }

    bool waitFor(ClientProcess& client, const QString& key, const QJsonValue& value)
    {
        QJsonObject arguments = until(key, value);
        arguments.insert(QStringLiteral("timeout_ms"), 15000);
        const QJsonObject answer = client.call(QStringLiteral("wait"), arguments, 20s);
        if (!answer.value(QStringLiteral("ok")).toBool())
            ADD_FAILURE() << "still " << QJsonDocument(client.call(QStringLiteral("top"))).toJson().toStdString();
        return answer.value(QStringLiteral("ok")).toBool();
    }

    QByteArray storeSession(const QString& profile, const QString& mobile)
    {
        return e2etest::storeSession(world, profile, mobile).token;
    }

    // The signed-in user's id as the client last stored it, 0 for none.
    static qint64 storedUid(const QString& profile)
    {
        return defaultsOf(profile).value(QString::fromLatin1(BLUserInfo::kKeyForUserInfoSaveUser)).toObject().value("id").toInteger();
    }

    // The profile's user defaults, as the client last wrote them.
    static QJsonObject defaultsOf(const QString& profile)
    {
        QFile file(QDir(profile).filePath(QStringLiteral("defaults.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The log lines the client printed through spdlog's first default
    // logger, which carries no thread id: lines from before the log set-up.
    static QStringList linesLoggedBeforeTheSetUp(ClientProcess& client)
    {
        static const QRegularExpression stamped(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d [\d:.]+\] \[\w+\] )"));
        static const QRegularExpression withThread(QStringLiteral(R"(^\[[^\]]+\] \[\w+\] \[\d+\] )"));
        QStringList lines;
        for (const QString& line : client.standardError().split(QLatin1Char('\n')))
            if (stamped.match(line).hasMatch() && !withThread.match(line).hasMatch())
                lines.append(line);
        return lines;
    }

    // Waits until the client has printed the text.
    static bool waitForOutput(ClientProcess& client, const QString& text)
    {
        QDeadlineTimer deadline(15s);
        while (!client.standardError().contains(text)) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        return true;
    }

    bool tokenStillWorks(const QByteArray& token)
    {
        return world.api().get(QStringLiteral("/account/balance"), {}, token).code == 200;
    }
};

TEST_F(ShellTest, ANewNumberSignsInSetsItsNameAndAvatarAndIsRememberedAtTheNextStart)
{
    QTemporaryDir profile;
    const QString mobile = QStringLiteral("13912340001");
    {
        ClientProcess client(QStringLiteral("new-user"));
        ASSERT_TRUE(client.start(options(profile.path()))) << client.transcript();
        ASSERT_TRUE(waitFor(client, QStringLiteral("top"), kLoginScreen)) << client.transcript();

        client.call(QStringLiteral("type"), {{"name", "phoneField"}, {"text", mobile}});
        EXPECT_TRUE(client.call(QStringLiteral("tap"), {{"name", "sendCodeButton"}}).value("ok").toBool());
        client.call(QStringLiteral("type"), {{"name", "codeField"}, {"text", RoomWorld::kSmsCode}});
        EXPECT_TRUE(client.call(QStringLiteral("tap"), {{"name", "loginButton"}}).value("ok").toBool());
        ASSERT_TRUE(waitFor(client, QStringLiteral("top"), kFirstLogin)) << client.transcript();

        // The album picks a square of one colour; the sheet's first button
        // is the album.
        ASSERT_TRUE(client.call(QStringLiteral("hook"), {{"name", "imagePicker"}, {"args", QJsonObject{{"color", "#33aa77"}}}})
                        .value("ok")
                        .toBool());
        client.call(QStringLiteral("tap"), {{"name", "avatarButton"}});
        ASSERT_TRUE(waitFor(client, QStringLiteral("alert"), true)) << client.transcript();
        client.call(QStringLiteral("alertTap"), {{"button", 0}});
        ASSERT_TRUE(waitFor(client, QStringLiteral("text"), QJsonObject{{"name", "uploadLabel"}, {"equals", ""}}))
            << client.transcript();

        client.call(QStringLiteral("type"), {{"name", "nameField"}, {"text", "新来的听众"}});
        client.call(QStringLiteral("tap"), {{"name", "enterButton"}});
        ASSERT_TRUE(waitFor(client, QStringLiteral("top"), kFeed)) << client.transcript();
        EXPECT_EQ(client.call(QStringLiteral("top")).value("tab").toInt(), 0);

        const devservertest::Answer login = world.api().login(mobile, QString::fromLatin1(RoomWorld::kSmsCode));
        ASSERT_EQ(login.code, 200) << login.raw.toStdString();
        EXPECT_EQ(login.object().value("nickname").toString(), QStringLiteral("新来的听众"));
        const QString avatar = login.object().value("headPortraitUrl").toString();
        ASSERT_FALSE(avatar.isEmpty()) << login.raw.toStdString();
        const QString avatarPath = QUrl(avatar).path();
        const devservertest::Answer picture = world.api().get(avatarPath.mid(avatarPath.indexOf("/files/")), {});
        EXPECT_EQ(picture.http, 200) << avatar.toStdString();

        client.call(QStringLiteral("quit"));
        EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
    }

    // The saved user kept its signature: the tabs come at once, no login.
    ClientProcess again(QStringLiteral("new-user-again"));
    ASSERT_TRUE(again.start(options(profile.path()))) << again.transcript();
    ASSERT_TRUE(waitFor(again, QStringLiteral("top"), kFeed)) << again.transcript();
    EXPECT_GT(storedUid(profile.path()), 0);
    EXPECT_TRUE(waitForOutput(again, kSignedInLine)) << again.transcript();
}

TEST_F(ShellTest, AStoredSessionOpensTheTabsAndStoresThePicturePath)
{
    QTemporaryDir profile;
    storeSession(profile.path(), RoomWorld::listenerMobile(1));
    ClientProcess client(QStringLiteral("signed-in"));
    ASSERT_TRUE(client.start(options(profile.path()))) << client.transcript();
    ASSERT_TRUE(waitFor(client, QStringLiteral("top"), kFeed)) << client.transcript();
    EXPECT_EQ(client.call(QStringLiteral("top")).value("tab").toInt(), 0);
    // The log is set up before any client thread logs: replacing spdlog's
    // default logger while another thread logs through it is a
    // use-after-free, which once froze a client at launch.
    EXPECT_TRUE(waitForOutput(client, kSignedInLine)) << client.transcript();
    EXPECT_EQ(linesLoggedBeforeTheSetUp(client).join(QLatin1Char('\n')).toStdString(), "");

    // The configuration's answer lands in the defaults a moment later.
    QJsonValue picturePath(QJsonValue::Undefined);
    for (int attempt = 0; attempt < 100 && picturePath.isUndefined(); ++attempt) {
        picturePath = defaultsOf(profile.path()).value(QStringLiteral("picturePath"));
        if (picturePath.isUndefined())
            QThread::msleep(50);
    }
    EXPECT_TRUE(picturePath.isString()) << QJsonDocument(defaultsOf(profile.path())).toJson().toStdString();
    EXPECT_TRUE(picturePath.toString().startsWith(QStringLiteral("http"))) << picturePath.toString().toStdString();
}

TEST_F(ShellTest, ATokenRefusedAtLaunchBringsTheLoginScreenWithoutSigningOut)
{
    QTemporaryDir profile;
    const QByteArray token = storeSession(profile.path(), RoomWorld::listenerMobile(2));
    ASSERT_EQ(world.api()
                  .post(QStringLiteral("/dev/fault"), {{"path", "/configuration/query"}, {"code", "10"}})
                  .http,
              200);
    ClientProcess client(QStringLiteral("refused"));
    ASSERT_TRUE(client.start(options(profile.path()))) << client.transcript();
    ASSERT_TRUE(waitFor(client, QStringLiteral("top"), kLoginScreen)) << client.transcript();
    EXPECT_EQ(storedUid(profile.path()), 0);
    // "/user/logout" would have ended the session on the service.
    EXPECT_TRUE(tokenStillWorks(token));
}

TEST_F(ShellTest, AnotherSignInOfTheAccountForcesTheClientOffline)
{
    QTemporaryDir profile;
    // An account without a nickname: the first-login page is shown over
    // the tabs when the session ends.
    const QString mobile = RoomWorld::listenerMobile(3);
    storeSession(profile.path(), mobile);
    ClientProcess client(QStringLiteral("forced"));
    ASSERT_TRUE(client.start(options(profile.path()))) << client.transcript();
    // The client's sign-in to the real-time service has to be through
    // before the second one can push it out.
    ASSERT_TRUE(waitForOutput(client, kSignedInLine)) << client.transcript();

    // The peer's sign-in to the real-time service is what counts; the room
    // it then asks for need not be open.
    std::unique_ptr<PeerProcess> peer =
        world.launch(QStringLiteral("second sign-in"), world.peerArguments(QStringLiteral("listen"), 1, mobile));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(waitFor(client, QStringLiteral("toast"), QStringLiteral("语音房间其它地方登录导致强制下线")))
        << client.transcript();
    EXPECT_TRUE(waitFor(client, QStringLiteral("top"), kLoginScreen)) << client.transcript();
}

TEST_F(ShellTest, ARunOutSignatureEndsTheSessionWithItsToast)
{
    QTemporaryDir profile;
    const QString mobile = RoomWorld::hostMobile(3);
    storeSession(profile.path(), mobile);
    const QString uid = QString::number(storedUid(profile.path()));
    ClientProcess client(QStringLiteral("expired"));
    ASSERT_TRUE(client.start(options(profile.path()))) << client.transcript();
    ASSERT_TRUE(waitFor(client, QStringLiteral("top"), kFeed)) << client.transcript();

    ASSERT_TRUE(waitForOutput(client, kSignedInLine)) << client.transcript();
    ASSERT_EQ(world.api().post(QStringLiteral("/dev/im/signature/expire"), {{"uid", uid}}).http, 200)
        << client.transcript();
    ASSERT_TRUE(waitFor(client, QStringLiteral("toast"), QStringLiteral("语音房间登录过期,需要重新登录")))
        << client.transcript();
    EXPECT_TRUE(waitFor(client, QStringLiteral("top"), kLoginScreen)) << client.transcript();
}

} // namespace
