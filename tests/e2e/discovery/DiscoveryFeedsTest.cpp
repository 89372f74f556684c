// The discovery feeds of a signed-in client on a fresh demo service: the
// header's counts, the seeded lives first, paging past the end, and the
// cached first page when the service is gone.
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>
#include <gtest/gtest.h>

using e2etest::ClientOptions;
using e2etest::ClientProcess;
using e2etest::RoomWorld;

namespace {

bool ok(const QJsonObject& answer)
{
    return answer.value("ok").toBool();
}

QJsonObject until(ClientProcess& client, const QJsonObject& condition, int ms = 15000)
{
    return client.call(QStringLiteral("wait"), {{"until", condition}, {"timeout_ms", ms}},
                       std::chrono::milliseconds(ms + 5000));
}

// Phone and code on the login screen, then the feed.
bool signIn(ClientProcess& client, const QString& mobile)
{
    if (!ok(until(client, {{"visible", "phoneField"}})))
        return false;
    client.call(QStringLiteral("type"), {{"name", "phoneField"}, {"text", mobile}});
    client.call(QStringLiteral("tap"), {{"name", "sendCodeButton"}});
    client.call(QStringLiteral("type"), {{"name", "codeField"}, {"text", RoomWorld::kSmsCode}});
    client.call(QStringLiteral("tap"), {{"name", "loginButton"}});
    return ok(until(client, {{"top", "BLDiscoveryViewController"}}));
}

QString text(ClientProcess& client, const QString& name)
{
    return client.call(QStringLiteral("get"), {{"name", name}}).value("text").toString();
}

QStringList rowTexts(ClientProcess& client, int row)
{
    const QJsonArray visible = client.call(QStringLiteral("rows"), {{"name", "tableView"}}).value("visible").toArray();
    for (const QJsonValue& entry : visible) {
        if (entry.toObject().value("row").toInt() == row) {
            QStringList texts;
            for (const QJsonValue& t : entry.toObject().value("texts").toArray())
                texts << t.toString();
            return texts;
        }
    }
    return {};
}

} // namespace

TEST(DiscoveryFeeds, TheHomeFeedShowsTheServiceAndKeepsItsFirstPage)
{
    auto world = std::make_unique<RoomWorld>();
    ASSERT_TRUE(world->start()) << world->serviceLog();
    QTemporaryDir profile;
    ClientOptions options;
    options.apiRoot = world->apiRoot();
    options.profile = profile.path();

    {
        ClientProcess client;
        ASSERT_TRUE(client.start(options)) << client.transcript();
        ASSERT_TRUE(signIn(client, RoomWorld::listenerMobile(0))) << client.transcript();
        ASSERT_TRUE(ok(until(client, {{"text", QJsonObject{{"name", "anthorCountButton"}, {"equals", "4位播主"}}}})))
            << client.transcript();
        EXPECT_EQ(text(client, QStringLiteral("liveCountButton")), QStringLiteral("3个预告"));
        ASSERT_TRUE(ok(until(client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 2}}}})));
        EXPECT_TRUE(rowTexts(client, 0).contains(QStringLiteral("早安，新的一天"))) << rowTexts(client, 0).join('|').toStdString();
        EXPECT_TRUE(rowTexts(client, 1).contains(QStringLiteral("深夜故事会"))) << rowTexts(client, 1).join('|').toStdString();
        const int count = client.call(QStringLiteral("rows"), {{"name", "tableView"}}).value("count").toInt();

        // Past the last row: no further page.
        client.call(QStringLiteral("scroll"), {{"name", "tableView"}, {"to", "bottom"}});
        client.call(QStringLiteral("drag"), {{"name", "tableView"}, {"dx", 0}, {"dy", -200}, {"ms", 400}});
        EXPECT_TRUE(ok(until(client, {{"toast", "没有更多数据了"}}))) << client.transcript();
        EXPECT_EQ(client.call(QStringLiteral("rows"), {{"name", "tableView"}}).value("count").toInt(), count);
        client.call(QStringLiteral("quit"));
        EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
    }

    // The service gone: the cached first page, then the failure.
    world.reset();
    ClientProcess again;
    ASSERT_TRUE(again.start(options)) << again.transcript();
    ASSERT_TRUE(ok(until(again, {{"top", "BLDiscoveryViewController"}}))) << again.transcript();
    EXPECT_TRUE(ok(until(again, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 2}}}}))) << again.transcript();
    EXPECT_TRUE(rowTexts(again, 0).contains(QStringLiteral("早安，新的一天")));
    // Any toast: the request layer's words for a refused connection.
    EXPECT_TRUE(ok(until(again, {{"toast", ""}}))) << again.transcript();
    EXPECT_TRUE(rowTexts(again, 0).contains(QStringLiteral("早安，新的一天"))) << "the rows stay";
}
