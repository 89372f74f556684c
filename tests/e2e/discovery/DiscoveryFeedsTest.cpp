// The discovery feeds of a signed-in client on a fresh demo service: the
// header's counts, the seeded lives first, paging past the end, and the
// cached first page when the service is gone; the upcoming lives paged
// while lives are published.
#include "e2e/support/ClientActions.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>
#include <gtest/gtest.h>

using e2etest::ClientOptions;
using e2etest::ClientProcess;
using e2etest::ok;
using e2etest::RoomWorld;

namespace {

QJsonObject until(ClientProcess& client, const QJsonObject& condition, int ms = 15000)
{
    return client.call(QStringLiteral("wait"), {{"until", condition}, {"timeout_ms", ms}},
                       std::chrono::milliseconds(ms + 5000));
}

// A client of the world's service with a profile of its own.
ClientOptions clientOptions(RoomWorld& world, const QTemporaryDir& profile, const QString& screen)
{
    ClientOptions options;
    options.apiRoot = world.apiRoot();
    options.profile = profile.path();
    options.screen = screen;
    return options;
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

int rowCount(ClientProcess& client)
{
    return client.call(QStringLiteral("rows"), {{"name", "tableView"}}).value("count").toInt();
}

// A pull-up as a finger does it: past the last row and a drag up.
void pullUp(ClientProcess& client)
{
    client.call(QStringLiteral("scroll"), {{"name", "tableView"}, {"to", "bottom"}});
    client.call(QStringLiteral("drag"), {{"name", "tableView"}, {"dx", 0}, {"dy", -200}, {"ms", 400}});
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
    const ClientOptions options = clientOptions(*world, profile, QStringLiteral("414x736@3"));

    {
        ClientProcess client;
        ASSERT_TRUE(client.start(options)) << client.transcript();
        ASSERT_TRUE(signIn(client, RoomWorld::listenerMobile(0))) << client.transcript();
        ASSERT_TRUE(ok(until(client, {{"text", QJsonObject{{"name", "anthorCountButton"}, {"equals", "4位播主"}}}})))
            << client.transcript();
        EXPECT_EQ(text(client, QStringLiteral("liveCountButton")), QStringLiteral("3个预告"));
        ASSERT_TRUE(ok(until(client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 2}}}})));
        // The two lives first, once the refresh has closed its room above.
        until(client, {{"gone", "tableView"}}, 1000);
        const QStringList lives = {QStringLiteral("早安，新的一天"), QStringLiteral("深夜故事会")};
        const QStringList first = rowTexts(client, 0);
        const QStringList second = rowTexts(client, 1);
        EXPECT_TRUE((first.contains(lives.at(0)) && second.contains(lives.at(1)))
                    || (first.contains(lives.at(1)) && second.contains(lives.at(0))))
            << first.join('|').toStdString() << " / " << second.join('|').toStdString();
        const int count = client.call(QStringLiteral("rows"), {{"name", "tableView"}}).value("count").toInt();

        // The host count opens the resident hosts; following one shows at
        // once and the service agrees.
        EXPECT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "anthorCountButton"}})));
        ASSERT_TRUE(ok(until(client, {{"top", "BLAnthorListViewController"}}))) << client.transcript();
        ASSERT_TRUE(ok(until(client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 4}}}})));
        // The demo listener follows the first host already; the second not.
        ASSERT_TRUE(ok(until(client, {{"text", QJsonObject{{"name", "followButton"}, {"equals", "＋关注"}}}})));
        int target = -1;
        for (int index = 0; index < 4 && target < 0; ++index) {
            if (client.call(QStringLiteral("get"), {{"name", "followButton"}, {"index", index}}).value("text").toString()
                == QStringLiteral("＋关注"))
                target = index;
        }
        ASSERT_GE(target, 0);
        EXPECT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "followButton"}, {"index", target}})));
        EXPECT_EQ(client.call(QStringLiteral("get"), {{"name", "followButton"}, {"index", target}}).value("text").toString(),
                  QStringLiteral("已关注"));
        client.call(QStringLiteral("tap"), {{"name", "backButton"}});
        ASSERT_TRUE(ok(until(client, {{"top", "BLDiscoveryViewController"}})));
        until(client, {{"gone", "tableView"}}, 1000); // the way back ends

        // Past the last row: no further page.
        client.call(QStringLiteral("scroll"), {{"name", "tableView"}, {"to", "bottom"}});
        client.call(QStringLiteral("drag"), {{"name", "tableView"}, {"dx", 0}, {"dy", -200}, {"ms", 400}});
        EXPECT_TRUE(ok(until(client, {{"toast", "没有更多数据了"}}))) << client.transcript();
        EXPECT_EQ(client.call(QStringLiteral("rows"), {{"name", "tableView"}}).value("count").toInt(), count);

        // A card opens its room, once the pulled table has come to rest.
        until(client, {{"gone", "tableView"}}, 2000);
        client.call(QStringLiteral("scroll"), {{"name", "tableView"}, {"to", "top"}});
        until(client, {{"gone", "tableView"}}, 500);
        const QStringList top = rowTexts(client, 0);
        EXPECT_TRUE(top.contains(lives.at(0)) || top.contains(lives.at(1))) << top.join('|').toStdString();
        EXPECT_TRUE(ok(client.call(QStringLiteral("tapRow"), {{"name", "tableView"}, {"row", 0}})));
        EXPECT_TRUE(ok(until(client, {{"top", "BLLiveViewController"}})))
            << QJsonDocument(client.call(QStringLiteral("top"))).toJson().toStdString();
        client.call(QStringLiteral("quit"));
        EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
    }

    // The service has the follow: two hosts followed now, one before.
    const devservertest::Answer login = world->api().login(RoomWorld::listenerMobile(0), QString::fromLatin1(RoomWorld::kSmsCode));
    ASSERT_EQ(login.code, 200);
    const QByteArray token = login.header("x-auth-token");
    const qint64 me = login.object().value("id").toInteger();
    int followed = 0;
    for (qint64 hostId = 1; hostId <= 4; ++hostId) {
        const devservertest::Answer answer = world->api().post(
            QStringLiteral("/userrelation/isfollow"),
            {{"fromUid", QString::number(me)}, {"toUid", QString::number(hostId)}}, token);
        followed += answer.object().value("isFollow").toBool() ? 1 : 0;
    }
    EXPECT_EQ(followed, 2);

    // The service gone: the cached first page shows while the refresh
    // fails. (The shell then signs out, as the messaging sign-in fails too,
    // so only the failure's toast can be waited for.)
    world.reset();
    ClientProcess again;
    ASSERT_TRUE(again.start(options)) << again.transcript();
    EXPECT_TRUE(ok(until(again, {{"toast", "未能连接到服务器"}}))) << again.transcript();
    EXPECT_TRUE(again.standardError().contains(QStringLiteral("homeTimeline"))) << again.transcript();
}

// The upcoming lives, 25 of them: a live published before the first page
// while the list shows it does not make a row of the first page show again
// on the second, and a live planned after all of them, landing on the
// short last page, comes with the next pull-up.
TEST(DiscoveryFeeds, UpcomingLivesShowOnceAndALiveLandingOnTheLastPageComes)
{
    auto world = std::make_unique<RoomWorld>();
    ASSERT_TRUE(world->start()) << world->serviceLog();
    const devservertest::Answer host = world->api().login(RoomWorld::hostMobile(0), QString::fromLatin1(RoomWorld::kSmsCode));
    ASSERT_EQ(host.code, 200);
    const QByteArray token = host.header("x-auth-token");
    const QString hostId = QString::number(host.object().value("id").toInteger());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 day = 24LL * 3600 * 1000;
    const auto plan = [&](const QString& title, qint64 startMs) {
        const devservertest::Answer created = world->api().post(
            QStringLiteral("/room/create"),
            {{"uid", hostId}, {"title", title}, {"introduce", "预告"}, {"price", "0"}, {"liveStartTime", QString::number(startMs)}},
            token);
        EXPECT_EQ(created.code, 200) << created.raw.toStdString();
    };
    // Three upcoming lives come with the demo data.
    for (int i = 1; i <= 22; ++i)
        plan(QStringLiteral("第%1场预告").arg(i), now + 10 * day + i * 60000);

    QTemporaryDir profile;
    ClientProcess client;
    const ClientOptions options = clientOptions(*world, profile, QStringLiteral("375x667@2"));
    ASSERT_TRUE(client.start(options)) << client.transcript();
    ASSERT_TRUE(signIn(client, RoomWorld::listenerMobile(0))) << client.transcript();
    ASSERT_TRUE(ok(until(client, {{"text", QJsonObject{{"name", "liveCountButton"}, {"equals", "25个预告"}}}})))
        << client.transcript();
    EXPECT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "liveCountButton"}})));
    ASSERT_TRUE(ok(until(client, {{"top", "BLLivePrewViewController"}}))) << client.transcript();
    ASSERT_TRUE(ok(until(client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 20}}}})));
    until(client, {{"gone", "tableView"}}, 1000);
    ASSERT_EQ(rowCount(client), 20);

    plan(QStringLiteral("抢先预告"), now + 60000);
    pullUp(client);
    ASSERT_TRUE(ok(until(client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 25}}}})));
    until(client, {{"gone", "tableView"}}, 1000);
    EXPECT_EQ(rowCount(client), 25) << "every live of the first two pages once";

    plan(QStringLiteral("压轴预告"), now + 20 * day);
    pullUp(client);
    EXPECT_TRUE(ok(until(client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 26}}}}))) << client.transcript();
    until(client, {{"gone", "tableView"}}, 1000);
    EXPECT_EQ(rowCount(client), 26);
    EXPECT_GE(e2etest::scrollToRowContaining(client, QStringLiteral("tableView"), QStringLiteral("压轴预告")), 0);

    // Nothing new: the list says so and stays as it is.
    pullUp(client);
    EXPECT_TRUE(ok(until(client, {{"toast", "没有更多数据了"}}))) << client.transcript();
    EXPECT_EQ(rowCount(client), 26);
    client.call(QStringLiteral("quit"));
    EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
}
