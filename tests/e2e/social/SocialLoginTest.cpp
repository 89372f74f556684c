// The Weibo login of the real client against the stand-in service: the
// login screen's Weibo button asks the local Weibo stand-in, whose answer
// (scripted through the automation channel) returns through the client's
// URL entry, and the service signs the Weibo user in.
#include "devserver/support/DevServerProcess.h"
#include "e2e/support/ClientProcess.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using e2etest::ClientOptions;
using e2etest::ClientProcess;

// The test runs against its own dev server, so the client's API root is that server's "/api/"
// path. It scripts a refused Weibo answer first, then one that succeeds, and last checks the order
// of the calls the Weibo hook recorded.
TEST(SocialLogin, AScriptedWeiboAnswerSignsTheUserIn)
{
    devservertest::DevServerProcess server;
    ASSERT_TRUE(server.start()) << server.standardError().toStdString();
    ClientProcess client;
    ClientOptions options;
    options.apiRoot = server.baseUrl().toString() + QStringLiteral("/api/");
    ASSERT_TRUE(client.start(options)) << client.transcript();
    // Waiting for the Weibo button to be visible, and not just for the login screen, makes sure
    // the tap below lands; 20 s leaves room for a slow first start.
    ASSERT_TRUE(client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"visible", "weiboButton"}}}, {"timeout_ms", 20000}})
                    .value("ok")
                    .toBool())
        << client.transcript();

    // A status of -1 scripts the next Weibo answer as a failure, so the tap must end in the
    // authorization-failed toast and not in a sign-in.
    const QJsonObject cancelled = client.call(QStringLiteral("hook"),
        {{"name", "socialScript"}, {"args", QJsonObject{{"service", "weibo"}, {"status", -1}}}});
    ASSERT_TRUE(cancelled.value("ok").toBool()) << cancelled.value("error").toString().toStdString();
    client.call(QStringLiteral("tap"), {{"name", "weiboButton"}});
    EXPECT_TRUE(client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "微博授权失败"}}}, {"timeout_ms", 20000}})
                    .value("ok")
                    .toBool())
        << client.transcript();

    // The second script carries a Weibo uid, a nickname and a gender for the service to sign in.
    // Its own answer is not checked; the success toast below is.
    client.call(QStringLiteral("hook"), {{"name", "socialScript"},
                                         {"args", QJsonObject{{"service", "weibo"}, {"weiboUid", "5556677"},
                                                              {"nickname", "微博丙"}, {"gender", "m"}}}});
    client.call(QStringLiteral("tap"), {{"name", "weiboButton"}});
    EXPECT_TRUE(client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "登录成功"}}}, {"timeout_ms", 20000}})
                    .value("ok")
                    .toBool())
        << client.transcript();

    // The expected sequence is one register, then an authorize and a response for each of the two
    // taps, and a single profile fetch after the successful answer only, so the refused attempt
    // must not have asked for a profile.
    const QJsonObject records = client.call(QStringLiteral("hook"), {{"name", "socialRecords"}, {"args", QJsonObject{{"service", "weibo"}}}});
    QStringList operations;
    for (const QJsonValue& record : records.value("records").toArray())
        operations << record.toObject().value("operation").toString();
    EXPECT_EQ(operations, (QStringList{"register", "authorize", "response", "authorize", "response", "profile"}));
    // A zero exit code shows the client shut down without error after the sign-in.
    EXPECT_TRUE(client.call(QStringLiteral("quit")).value("ok").toBool());
    EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
}
