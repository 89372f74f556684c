// A listener buys gold in the real client: the charge page closes, the
// stand-in service credits the package once, and a purchase the store
// delivers again after a relaunch is not credited a second time. The gold
// page opened from the own tab never shows a balance it could not read,
// nor the balance of a user who signed out before the purchase settled.
#include "BLBusiness/Pay/BLPendingPurchases.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "e2e/support/ClientActions.h"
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
        const StoredSession session = e2etest::storeSession(world, profile.path(), buyerMobile());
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

    // The signed-in listener of every test.
    static QString buyerMobile() { return RoomWorld::listenerMobile(2); }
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
    bool setGold(const QString& uidText, qint64 count)
    {
        return world.api()
                   .post(QStringLiteral("/dev/user/gold"), {{"uid", uidText}, {"gold", QString::number(count)}})
                   .code
            == 200;
    }
    QString amount() { return textOf(client, QStringLiteral("themeAmountLabel")); }
    QString ownGold() { return textOf(client, QStringLiteral("glodButtonTitleLabel")); }
    // Opens the gold page from the own tab with the balance read failing;
    // whether the page came and said so.
    bool openGoldPageWhoseReadFails()
    {
        if (world.api()
                .post(QStringLiteral("/dev/fault"), {{"path", "/account/balance"}, {"code", "1"}, {"msg", "余额查询失败"}})
                .code
            != 200)
            return false;
        client.call(QStringLiteral("tap"), {{"name", "glodButton"}});
        return waitFor({{"top", "BLChargeViewController"}}) && waitFor({{"toast", "余额查询失败"}});
    }
    // Signs out through the settings of the own tab, as a user does.
    bool signOut()
    {
        client.call(QStringLiteral("tap"), {{"name", "settingButton"}});
        if (!waitFor({{"top", "BLSettingViewController"}}))
            return false;
        client.call(QStringLiteral("tap"), {{"name", "setttingTitleLabel"}, {"index", 1}});
        if (!waitFor({{"alert", true}}))
            return false;
        client.call(QStringLiteral("alertTap"), {{"button", 1}});
        return waitFor({{"top", "BLLoginViewController"}});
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
    bool pendingPurchaseStored() const
    {
        return profileJson("defaults.json").contains(QLatin1String(BLPendingPurchases::kStorageKey));
    }
    bool settledEverywhere() const
    {
        return !pendingPurchaseStored()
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

    ASSERT_EQ(world.api().post(QStringLiteral("/dev/fault"), {{"path", "/account/balance"}, {"delay", "2500"}}).code, 200);
    client.call(QStringLiteral("tap"), {{"name", "glodButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLChargeViewController"}})) << client.transcript();
    EXPECT_EQ(amount(), QStringLiteral(" 500")) << "while the read is held back";
    ASSERT_TRUE(waitFor({{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 1}}}}));
    client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", 3000}}, 10s);
    EXPECT_EQ(amount(), QStringLiteral(" 500"));

    client.call(QStringLiteral("tap"), {{"name", "backButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLMeViewController"}}));
    EXPECT_TRUE(openGoldPageWhoseReadFails()) << "a failed read says so: " << client.transcript();
    EXPECT_EQ(amount(), QStringLiteral(" 500"));
}

// User A buys a package; the answer that settles it is held back while A
// signs out and user B, who has 77 gold, signs in. When A's answer comes,
// B's own tab keeps B's 77, and B's gold page, its read failing, shows the
// 77 the session knew: A's new balance is nowhere.
TEST_F(WalletTest, AChargeSettledAfterItsBuyerSignedOutNeverShowsAsTheNextUsersGold)
{
    constexpr int kHoldMs = 8000;
    const QString mobileB = RoomWorld::listenerMobile(1);
    const Account b = world.account(mobileB);
    ASSERT_FALSE(b.uid.isEmpty());
    ASSERT_TRUE(setGold(QString::number(uid), 500));
    ASSERT_TRUE(setGold(b.uid, 77));
    const qint64 golds = package.value("golds").toInteger() + package.value("addGolds").toInteger();
    launch();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(tapUntil(client, QStringLiteral("meButton"), {{"top", "BLMeViewController"}})) << client.transcript();
    ASSERT_TRUE(waitFor({{"text", QJsonObject{{"name", "glodButtonTitleLabel"}, {"equals", "500\n金币"}}}}))
        << client.transcript();

    client.call(QStringLiteral("tap"), {{"name", "glodButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLChargeViewController"}})) << client.transcript();
    ASSERT_TRUE(waitFor({{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 1}}}})) << client.transcript();
    // Held back: the charge and, should the re-submission timer tick while
    // it waits, its second sending.
    ASSERT_EQ(world.api()
                  .post(QStringLiteral("/dev/fault"),
                        {{"path", "/order/create"}, {"delay", QString::number(kHoldMs)}, {"count", "2"}})
                  .code,
              200);
    EXPECT_TRUE(hook("store", {{"next", "approve"}}).value("ok").toBool());
    client.call(QStringLiteral("tap"), {{"name", "buyButton"}});
    ASSERT_TRUE(waitFor({{"top", "BLMeViewController"}})) << "the page pops at the store's approval";

    ASSERT_TRUE(signOut()) << client.transcript();
    ASSERT_TRUE(client.signInByPhone(mobileB, QString::fromLatin1(RoomWorld::kSmsCode))) << client.transcript();
    ASSERT_TRUE(pendingPurchaseStored()) << "A's answer must come after B signed in; it came earlier";
    ASSERT_TRUE(tapUntil(client, QStringLiteral("meButton"), {{"top", "BLMeViewController"}})) << client.transcript();
    ASSERT_TRUE(waitFor({{"text", QJsonObject{{"name", "glodButtonTitleLabel"}, {"equals", "77\n金币"}}}}))
        << ownGold().toStdString();

    ASSERT_TRUE(bltest::waitUntil([&] { return settledEverywhere(); }, 30s)) << "A's answer comes";
    const devservertest::Answer signedInA =
        world.api().login(buyerMobile(), QString::fromLatin1(RoomWorld::kSmsCode));
    EXPECT_EQ(world.api().get("/account/balance", {}, signedInA.header("x-auth-token")).object().value("gold").toInteger(),
              500 + golds)
        << "A's purchase is A's";
    // The notice is handled on the client's next turns.
    client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", 1500}}, 10s);
    EXPECT_EQ(ownGold().toStdString(), "77\n金币");

    EXPECT_TRUE(openGoldPageWhoseReadFails()) << "B's read fails: " << client.transcript();
    EXPECT_EQ(amount().toStdString(), " 77");
}

} // namespace
