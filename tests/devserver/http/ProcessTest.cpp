// The program as a process: its first line, its options, its data folder,
// its stop on SIGTERM, and what it keeps out of its log.
#include "devserver/TxSign.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// Asks for a code, then logs in with the given one, so it only yields a session when the running
// server accepts that code. It returns the x-auth-token header of the login answer, which is empty
// when the login was refused, and copies the login body into *user when one is given.
QByteArray signIn(ApiClient& api, const QString& mobile, const QString& code, QJsonObject* user = nullptr)
{
    api.post("/user/sendValidateCode", {{"mobile", mobile}});
    const Answer login = api.post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", code}});
    if (user)
        *user = login.object();
    return login.header("x-auth-token");
}

} // namespace

// start() has to succeed before anything else is checked. One real request then has to answer 200,
// and stop() has to report exit code 0.
TEST(Process, ItsFirstLineNamesItsLoopbackAddressAndSigtermStopsItCleanly)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start()) << server.standardError().toStdString();
    EXPECT_TRUE(server.firstLine().startsWith("listening on http://127.0.0.1:"));
    EXPECT_GT(server.baseUrl().port(), 0);
    ApiClient api(server.baseUrl());
    EXPECT_EQ(api.post("/configuration/query").code, 200);
    EXPECT_EQ(server.stop(), 0);
}

class ProcessListen : public ::testing::TestWithParam<const char*> {};

TEST_P(ProcessListen, RefusesAddressesBeyondLoopback)
{
    QTemporaryDir data;
    QProcess process;
    // Each address is beyond loopback, the IPv6 wildcard among them, and each asks for port 0, so
    // only the host can be the reason for refusal. The process must end on its own within 30 s,
    // normally, with code 2, without printing its listening line and naming loopback on stderr.
    process.start(QStringLiteral(DEVSERVER_PATH), {"--listen", GetParam(), "--data", data.path()});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_FALSE(process.readAllStandardOutput().contains("listening"));
    EXPECT_TRUE(process.readAllStandardError().contains("loopback")) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Addresses, ProcessListen, ::testing::Values("0.0.0.0:0", "10.0.0.1:0", "192.168.0.1:0", "[::]:0"));

TEST(Process, AnEmptySeedHoldsNoDemoData)
{
    DevServerProcess server;
    // An empty seed with a fixed code: the homepage and the goods list come back empty, and the
    // first user to sign in gets id 1 with no nickname, so no demo user took that id.
    ASSERT_TRUE(server.start({"--seed", "empty", "--sms-code", "1234"}));
    ApiClient api(server.baseUrl());
    const Answer header = api.get("/room/homepage");
    EXPECT_TRUE(header.list("advInfoList").isEmpty());
    EXPECT_EQ(header.object().value("liveHostCount").toInteger(), 0);
    EXPECT_TRUE(api.get("/goods/list", {{"typeId", "1"}}).list("list").isEmpty());
    QJsonObject user;
    const QByteArray token = signIn(api, "13800000001", "1234", &user);
    EXPECT_FALSE(token.isEmpty());
    EXPECT_EQ(user.value("id").toInteger(), 1);
    EXPECT_EQ(user.value("nickname").toString(), QString()) << "a new user, not a demo one";
}

TEST(Process, WithoutAFixedCodeEveryCodeIsRandomAndLogged)
{
    DevServerProcess server;
    // With dev controls on but no fixed code, the code is read back through /dev/sms/last. It must
    // be exactly four digits and must work for login.
    ASSERT_TRUE(server.start({"--dev-controls"}));
    ApiClient api(server.baseUrl());
    api.post("/user/sendValidateCode", {{"mobile", "13812345678"}});
    const QString code = api.get("/dev/sms/last", {{"mobile", "13812345678"}}).object().value("code").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9]{4}$").match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(api.post("/user/cellPhoneLogin", {{"mobile", "13812345678"}, {"code", code}}).code, 200);
    server.stop();
    // Read once the process has stopped. The log line shows only the first three and last four
    // digits of the mobile, next to the full code.
    const QByteArray log = server.standardError();
    EXPECT_TRUE(log.contains("SMS code for 138***5678 is " + code.toLatin1())) << log.toStdString();
}

TEST(Process, DevelopmentControlsAreOffUnlessAskedFor)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "empty"}));
    ApiClient api(server.baseUrl());
    // Without --dev-controls both development paths answer 404, the same code as any unknown path.
    EXPECT_EQ(api.get("/dev/sms/last", {{"mobile", "13800000001"}}).code, 404);
    EXPECT_EQ(api.post("/dev/room/state", {{"roomId", "1"}, {"status", "4"}}).code, 404);
}

// Two processes use one data folder in turn. The second must honour the first one's token and show
// the same room count, which a second seeding would change. The first one's log must hold neither
// the token nor the txSign.
TEST(Process, DataSurvivesARestartWithoutSeedingAgainAndSecretsStayOutOfTheLog)
{
    QTemporaryDir data;
    QByteArray token;
    QJsonObject user;
    qint64 rooms = 0;
    {
        DevServerProcess first;
        // The QTemporaryDir outlives both processes, so the second start finds what the first
        // wrote.
        ASSERT_TRUE(first.start(DevServerProcess::defaultArguments(), data.path()));
        ApiClient api(first.baseUrl());
        token = signIn(api, "13800000002", "1234", &user);
        rooms = api.get("/room/globalTimeline", {{"uid", QString::number(user.value("id").toInteger())}, {"pageSize", "50"}}, token)
                    .list("data").size();
        ASSERT_GT(rooms, 0);
        // Stopped and checked for exit code 0 before its log is searched, so the log is complete.
        ASSERT_EQ(first.stop(), 0);
        const QByteArray log = first.standardError();
        EXPECT_FALSE(log.contains(token));
        EXPECT_FALSE(log.contains(user.value("txSign").toString().toLatin1()));
    }
    DevServerProcess second;
    ASSERT_TRUE(second.start(DevServerProcess::defaultArguments(), data.path()));
    ApiClient api(second.baseUrl());
    const Answer balance = api.get("/account/balance", {}, token);
    EXPECT_EQ(balance.code, 200) << "the session lives on";
    EXPECT_EQ(api.get("/room/globalTimeline", {{"uid", QString::number(user.value("id").toInteger())}, {"pageSize", "50"}}, token)
                  .list("data").size(),
              rooms);
}

namespace {

// The code of a real-time sign-in on the IM hub with this signature.
int hubSignIn(const QUrl& base, qint64 uid, const QByteArray& signature)
{
    // Same host and port as the HTTP base, with the scheme switched to ws and the path set to the
    // IM hub. The login op goes out as soon as the socket connects.
    QUrl url = base;
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ws/im"));
    QWebSocket socket;
    int code = -1;
    QObject::connect(&socket, &QWebSocket::connected, &socket, [&] {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"id", 1}, {"op", "login"},
                                                                           {"uid", QString::number(uid)},
                                                                           {"sig", QString::fromLatin1(signature)}})
                                                     .toJson(QJsonDocument::Compact)));
    });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) {
        const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
        // Only a reply carrying "id" sets the code, so other messages the hub sends are ignored.
        if (reply.contains("id"))
            code = reply.value("code").toInt();
    });
    socket.open(url);
    // The result of waitUntil is not checked. On a time-out the code stays -1, which fails the
    // caller's comparison.
    bltest::waitUntil([&] { return code != -1; });
    return code;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, which never equals a 64-byte secret.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Process, WithoutSecretOptionsEachDataFolderMakesAndKeepsItsOwnSecrets)
{
    // No secret options at all, so the server must make both secret files in the data folder
    // itself.
    const QStringList noSecrets{"--seed", "demo", "--sms-code", "1234"};
    QTemporaryDir data;
    QByteArray signSecret;
    {
        DevServerProcess server;
        ASSERT_TRUE(server.start(noSecrets, data.path())) << server.standardError().toStdString();
        for (const char* name : {"sign.secret", "store.secret"}) {
            const QFileInfo file(data.filePath(name));
            EXPECT_TRUE(file.exists()) << name;
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                | QFile::WriteOther | QFile::ExeOther;
            // The mask keeps every group and other bit plus owner read and write. Requiring the
            // masked value to be exactly owner read and write means no group or other access, and
            // the owner can read and write.
            EXPECT_EQ(file.permissions() & (others | QFile::ReadOwner | QFile::WriteOwner),
                      QFile::ReadOwner | QFile::WriteOwner)
                << name << ": mode 0600";
            EXPECT_EQ(fileBytes(file.filePath()).size(), 64) << name;
        }
        signSecret = fileBytes(data.filePath("sign.secret"));
        // The two secrets must differ from each other.
        EXPECT_NE(signSecret, fileBytes(data.filePath("store.secret")));

        ApiClient api(server.baseUrl());
        QJsonObject user;
        ASSERT_FALSE(signIn(api, "13800000002", "1234", &user).isEmpty());
        const qint64 uid = user.value("id").toInteger();
        const QByteArray issued = user.value("txSign").toString().toLatin1();
        // The txSign issued at login verifies with the secret from the file at the current time,
        // which ties the file to what the server actually signs with.
        EXPECT_TRUE(devserver::TxSign(signSecret).verify(issued, QDateTime::currentSecsSinceEpoch()));
        // The secret this service once used by default forges nothing now.
        const QByteArray forged = devserver::TxSign("bemolive-dev-sign-secret").signForNow(uid);
        // The hub refuses a signature made with any other secret with 70003 and accepts the issued
        // one with 0.
        EXPECT_EQ(hubSignIn(server.baseUrl(), uid, forged), 70003);
        EXPECT_EQ(hubSignIn(server.baseUrl(), uid, issued), 0);
        server.stop();
        const QByteArray log = server.standardError();
        EXPECT_FALSE(log.contains(signSecret));
        EXPECT_FALSE(log.contains(fileBytes(data.filePath("store.secret"))));
    }
    DevServerProcess again;
    ASSERT_TRUE(again.start(noSecrets, data.path()));
    // Restarting on the same folder leaves the secret file unchanged.
    EXPECT_EQ(fileBytes(data.filePath("sign.secret")), signSecret) << "kept across starts";
    DevServerProcess other;
    // A start without a data folder gets a folder of its own, and with it a different secret.
    ASSERT_TRUE(other.start(noSecrets));
    EXPECT_NE(fileBytes(other.dataDir() + "/sign.secret"), signSecret) << "each data folder has its own";
}
