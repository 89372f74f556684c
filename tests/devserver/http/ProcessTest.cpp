// The program as a process: its first line, its options, its data folder,
// its stop on SIGTERM, and what it keeps out of its log.
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

QByteArray signIn(ApiClient& api, const QString& mobile, const QString& code, QJsonObject* user = nullptr)
{
    api.post("/user/sendValidateCode", {{"mobile", mobile}});
    const Answer login = api.post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", code}});
    if (user)
        *user = login.object();
    return login.header("x-auth-token");
}

} // namespace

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
    ASSERT_TRUE(server.start({"--dev-controls"}));
    ApiClient api(server.baseUrl());
    api.post("/user/sendValidateCode", {{"mobile", "13812345678"}});
    const QString code = api.get("/dev/sms/last", {{"mobile", "13812345678"}}).object().value("code").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9]{4}$").match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(api.post("/user/cellPhoneLogin", {{"mobile", "13812345678"}, {"code", code}}).code, 200);
    server.stop();
    const QByteArray log = server.standardError();
    EXPECT_TRUE(log.contains("SMS code for 138***5678 is " + code.toLatin1())) << log.toStdString();
}

TEST(Process, DevelopmentControlsAreOffUnlessAskedFor)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "empty"}));
    ApiClient api(server.baseUrl());
    EXPECT_EQ(api.get("/dev/sms/last", {{"mobile", "13800000001"}}).code, 404);
    EXPECT_EQ(api.post("/dev/room/state", {{"roomId", "1"}, {"status", "4"}}).code, 404);
}

TEST(Process, DataSurvivesARestartWithoutSeedingAgainAndSecretsStayOutOfTheLog)
{
    QTemporaryDir data;
    QByteArray token;
    QJsonObject user;
    qint64 rooms = 0;
    {
        DevServerProcess first;
        ASSERT_TRUE(first.start(DevServerProcess::defaultArguments(), data.path()));
        ApiClient api(first.baseUrl());
        token = signIn(api, "13800000002", "1234", &user);
        rooms = api.get("/room/globalTimeline", {{"uid", QString::number(user.value("id").toInteger())}, {"pageSize", "50"}}, token)
                    .list("data").size();
        ASSERT_GT(rooms, 0);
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
