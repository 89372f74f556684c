// A listener buys gold in the real client: the charge page closes, the
// stand-in service credits the package once, and a purchase the store
// delivers again after a relaunch is not credited a second time. The gold
// page opened from the own tab never shows a balance it could not read.
#include "BLBusiness/Pay/BLPendingPurchases.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "e2e/support/StoredSession.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

class WalletTest : public SharedWorldTest<> {
protected:
    void SetUp() override
    {
        SharedWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        const StoredSession session = e2etest::storeSession(world, profile.path(), RoomWorld::listenerMobile(2));
        token = session.token;
        uid = session.uid;
        package = world.api().get("/goods/list", {{"typeId", "2"}}).list("list").first().toObject();
        writeCatalogue();
        qputenv("BL_STORE_CATALOGUE", QDir(profile.path()).filePath("catalogue.json").toUtf8());
        qputenv("BL_DEV_STORE_SECRET", devservertest::DevServerProcess::kStoreSecret);
    }
    void TearDown() override
    {
        qunsetenv("BL_STORE_CATALOGUE");
        qunsetenv("BL_DEV_STORE_SECRET");
    }

    void launch()
    {
        ClientOptions options;
        options.apiRoot = world.apiRoot();
        options.profile = profile.path();
        ASSERT_TRUE(client.start(options)) << client.transcript();
        ASSERT_TRUE(waitFor({{"top", "BLDiscoveryViewController"}})) << client.transcript();
    }
    bool waitFor(const QJsonObject& until)
    {
        return client.call(QStringLiteral("wait"), {{"until", until}, {"timeout_ms", 15000}}, 20s).value("ok").toBool();
    }
    QJsonObject hook(const QString& name, const QJsonObject& args)
    {
        return client.call(QStringLiteral("hook"), {{"name", name}, {"args", args}});
    }
    void writeCatalogue()
    {
        const QJsonArray products{QJsonObject{{"productId", QString::number(package.value("id").toInteger())},
                                              {"title", "金币"},
                                              {"price", QString::number(package.value("price").toInteger())}}};
        QFile file(QDir(profile.path()).filePath("catalogue.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"products", products}}).toJson());
    }
    qint64 gold()
    {
        return world.api().get("/account/balance", {}, token).object().value("gold").toInteger();
    }
    QJsonObject profileJson(const QString& name) const
    {
        QFile file(QDir(profile.path()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    bool settledEverywhere() const
    {
        return !profileJson("defaults.json").contains(QLatin1String(BLPendingPurchases::kStorageKey))
            && profileJson("store/transactions.json").value("unfinished").toArray().isEmpty();
    }

    QTemporaryDir profile;
    ClientProcess client;
    QByteArray token;
    qint64 uid = 0;
    QJsonObject package;
};

TEST_F(WalletTest, ABoughtPackageClosesThePageAndIsCreditedOnceAlsoWhenDeliveredAgainAfterARelaunch)
{
    launch();
    if (HasFatalFailure())
        return;
    const qint64 before = gold();
    const qint64 golds = package.value("golds").toInteger() + package.value("addGolds").toInteger();
    ASSERT_GT(golds, 0);

    EXPECT_TRUE(hook("openWallet", {{"page", "charge"}}).value("ok").toBool()) << client.transcript();
    ASSERT_TRUE(waitFor({{"top", "BLChargeViewController"}}))
        << QJsonDocument(client.call(QStringLiteral("top"))).toJson().toStdString();
    ASSERT_TRUE(waitFor({{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 1}}}})) << client.transcript();
    EXPECT_TRUE(hook("store", {{"next", "approve"}}).value("ok").toBool());
    client.call(QStringLiteral("tap"), {{"name", "buyButton"}});
    EXPECT_TRUE(waitFor({{"top", "BLDiscoveryViewController"}})) << "the page pops";
    EXPECT_TRUE(bltest::waitUntil([&] { return gold() == before + golds && settledEverywhere(); }, 20s))
        << "gold " << gold() << ", expected " << before + golds;

    // The store hands the same purchase over again at the next start, as
    // after a kill between the purchase and its finishing.
    client.call(QStringLiteral("quit"));
    ASSERT_EQ(client.waitForExit(), 0) << client.transcript();
    QJsonObject store = profileJson("store/transactions.json");
    ASSERT_EQ(store.value("purchases").toArray().size(), 1);
    store.insert("unfinished", store.value("purchases"));
    QFile file(QDir(profile.path()).filePath("store/transactions.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(store).toJson());
    file.close();

    ClientProcess relaunched(QStringLiteral("relaunched"));
    ClientOptions options;
    options.apiRoot = world.apiRoot();
    options.profile = profile.path();
    ASSERT_TRUE(relaunched.start(options)) << relaunched.transcript();
    EXPECT_TRUE(bltest::waitUntil([&] { return settledEverywhere(); }, 20s)) << relaunched.transcript();
    EXPECT_EQ(gold(), before + golds) << "credited once";
    relaunched.call(QStringLiteral("quit"));
    EXPECT_EQ(relaunched.waitForExit(), 0);
}

// The own tab shows 500 gold; the gold page it opens shows the same while
// its own read is held back, and keeps it, saying why, when the read fails.
TEST_F(WalletTest, TheGoldPageShowsTheCountTheSessionKnewWhileItsReadIsSlowOrFails)
{
    ASSERT_EQ(world.api().post(QStringLiteral("/dev/user/gold"), {{"uid", QString::number(uid)}, {"gold", "500"}}).code,
              200);
    launch();
    if (HasFatalFailure())
        return;
    client.call(QStringLiteral("tap"), {{"name", "meButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLMeViewController"}})) << client.transcript();
    ASSERT_TRUE(waitFor({{"text", QJsonObject{{"name", "glodButtonTitleLabel"}, {"equals", "500\n金币"}}}}))
        << client.transcript();
    const auto amount = [&] {
        return client.call(QStringLiteral("get"), {{"name", "themeAmountLabel"}}).value("text").toString();
    };

    ASSERT_EQ(world.api().post(QStringLiteral("/dev/fault"), {{"path", "/account/balance"}, {"delay", "2500"}}).code, 200);
    client.call(QStringLiteral("tap"), {{"name", "glodButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLChargeViewController"}})) << client.transcript();
    EXPECT_EQ(amount(), QStringLiteral(" 500")) << "while the read is held back";
    ASSERT_TRUE(waitFor({{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 1}}}}));
    client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", 3000}}, 10s);
    EXPECT_EQ(amount(), QStringLiteral(" 500"));

    client.call(QStringLiteral("tap"), {{"name", "backButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLMeViewController"}}));
    ASSERT_EQ(world.api()
                  .post(QStringLiteral("/dev/fault"), {{"path", "/account/balance"}, {"code", "1"}, {"msg", "余额查询失败"}})
                  .code,
              200);
    client.call(QStringLiteral("tap"), {{"name", "glodButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLChargeViewController"}})) << client.transcript();
    EXPECT_TRUE(waitFor({{"toast", "余额查询失败"}})) << "a failed read says so";
    EXPECT_EQ(amount(), QStringLiteral(" 500"));
}

} // namespace
