// The registry of social services: the three proxies registered when it
// is made, configuration in Weibo, WeChat, QQ order, URLs offered in type
// order, and unknown types answered at once.
#include "BLBusiness/Social/BLQQProxy.h"
#include "BLBusiness/Social/BLSocialManager.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLBusiness/Social/BLSocialSettings.h"
#include "BLBusiness/Social/BLWechatProxy.h"
#include "BLBusiness/Social/BLWeiboProxy.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

// Proxy that appends every configuration and URL query to lists owned by the test. Both pointers
// start null and must be set before the manager calls the proxy.
struct RecordingProxy : BLSocialManagerProxyProtocol {
    QList<unsigned>* configured = nullptr;
    QList<QString>* asked = nullptr;
    QString name;
    bool claims = false;

    // Appends the config's social type, so the list shows the order in which the manager
    // configures its proxies.
    void registerWithConfiguration(const BLSocialConfig& config) override { configured->append(config.socialType); }
    bool handleOpenURL(const QUrl&) override
    {
        asked->append(name);
        // Returns the preset claims flag, so the test decides which proxy accepts a URL.
        return claims;
    }
    // Answers synchronously with code 0 and an empty user.
    void auth(AuthCompletion completion) override { completion(BLSocialUser{}, BLSocialResult(0, {})); }
    bool isInstalled() const override { return true; }
};

} // namespace

// Types with no proxy must answer both login and share synchronously with -9991 and no user. The
// cases are 0, 2 and 4 on the empty manager and 0 and 4 on the one built with fake bridges.
TEST(BLSocialManager, ATypeWithoutProxyAnswersUnknownAppAtOnce)
{
    BLSocialManager empty;
    BLSocialManager full(sdk::social::makeFakeSocialBridges());
    const QList<std::pair<BLSocialManager*, unsigned>> cases{{&empty, 0}, {&empty, 2}, {&empty, 4}, {&full, 0}, {&full, 4}};
    for (const auto& [manager, type] : cases) {
        bool loginCalled = false;
        manager->authWithType(type, [&](std::optional<BLSocialUser> user, const BLSocialResult& result) {
            loginCalled = true;
            EXPECT_FALSE(user.has_value());
            EXPECT_EQ(result.code(), -9991);
            EXPECT_EQ(result.message(), QStringLiteral("未知应用"));
            EXPECT_FALSE(result.isSucceeded());
        });
        // Checked as soon as authWithType returns, which proves the answer was synchronous.
        EXPECT_TRUE(loginCalled) << type;
        bool shareCalled = false;
        manager->share(std::make_shared<BLSocialPageMessage>(), type, [&](const QVariant&, const BLSocialResult& result) {
            shareCalled = true;
            EXPECT_EQ(result.code(), -9991);
            EXPECT_EQ(result.message(), QStringLiteral("未知应用"));
        });
        EXPECT_TRUE(shareCalled) << type;
    }
}

TEST(BLSocialManager, TheSharedRegistryHoldsTheThreeProxiesFromTheStart)
{
    BLSocialManager& shared = BLSocialManager::sharedInstance();
    EXPECT_NE(dynamic_cast<BLWechatProxy*>(shared.proxyForType(BLSocialManager::Wechat)), nullptr);
    EXPECT_NE(dynamic_cast<BLWeiboProxy*>(shared.proxyForType(BLSocialManager::Weibo)), nullptr);
    EXPECT_NE(dynamic_cast<BLQQProxy*>(shared.proxyForType(BLSocialManager::QQ)), nullptr);
    // proxyObjects comes back keyed 1, 2, 3 in ascending order.
    EXPECT_EQ(shared.proxyObjects().keys(), (QList<unsigned>{1, 2, 3}));
}

TEST(BLSocialManager, ConfigurationsAreSettingsWithDevelopmentValues)
{
    // The Weibo defaults: type 2, a 10-character app ID, a 32-character secret, an https redirect
    // ending in "/down/index.html", and debug off. The WeChat default has an empty secret.
    const BLSocialConfig weibo = BLWeiboProxy::weiboConfig();
    EXPECT_EQ(weibo.socialType, 2u);
    EXPECT_EQ(weibo.appID.size(), 10);
    EXPECT_EQ(weibo.appSecret.size(), 32);
    EXPECT_TRUE(weibo.redirectUrl.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(weibo.redirectUrl.endsWith(QStringLiteral("/down/index.html")));
    EXPECT_FALSE(weibo.weiboDebugModel);
    EXPECT_EQ(BLWechatProxy::wechatConfig().socialType, 1u);
    EXPECT_TRUE(BLWechatProxy::wechatConfig().appSecret.isEmpty());
    EXPECT_EQ(BLQQProxy::qqConfig().socialType, 3u);

    const struct {
        const char* variable;
        const char* value;
        std::function<QString()> read;
        bool taken;
    } cases[] = {
        {"BL_WEIBO_APP_KEY", "1234567890", [] { return BLSocialSettings::weiboAppKey(); }, true},
        {"BL_WEIBO_APP_KEY", "12345", [] { return BLSocialSettings::weiboAppKey(); }, false},
        {"BL_WEIBO_REDIRECT_URL", "https://a.example/down/index.html", [] { return BLSocialSettings::weiboRedirectUrl(); }, true},
        {"BL_WEIBO_REDIRECT_URL", "http://a.example/down/index.html", [] { return BLSocialSettings::weiboRedirectUrl(); }, false},
        {"BL_WECHAT_APP_ID", "wx0123456789abcdef", [] { return BLSocialSettings::wechatAppId(); }, true},
        {"BL_WECHAT_APP_ID", "wx0123", [] { return BLSocialSettings::wechatAppId(); }, false},
        {"BL_WECHAT_APP_SECRET", "0123456789abcdef0123456789abcdef", [] { return BLSocialSettings::wechatAppSecret(); }, true},
        {"BL_WECHAT_APP_SECRET", "secret", [] { return BLSocialSettings::wechatAppSecret(); }, false},
        {"BL_WECHAT_API_ROOT", "http://127.0.0.1:8080/sns", [] { return BLSocialSettings::wechatApiRoot(); }, true},
        {"BL_WECHAT_API_ROOT", "http://a.example/sns", [] { return BLSocialSettings::wechatApiRoot(); }, false},
        {"BL_WECHAT_API_ROOT", "https://a.example/oauth", [] { return BLSocialSettings::wechatApiRoot(); }, false},
        {"BL_SHARE_WEB_ROOT", "http://127.0.0.1:8080", [] { return BLSocialSettings::webRoot(); }, true},
        {"BL_SHARE_WEB_ROOT", "http://a.example", [] { return BLSocialSettings::webRoot(); }, false},
        {"BL_SHARE_WEB_ROOT", "https://a.example/", [] { return BLSocialSettings::webRoot(); }, false},
        {"BL_SHARE_DEFAULT_PICTURE", "file:///etc/passwd", [] { return BLSocialSettings::defaultSharePicture(); }, false},
    };
    for (const auto& c : cases) {
        // The fallback is read before the variable is set, so it holds whatever the setting gave
        // beforehand; env lasts only for this iteration.
        const QString fallback = c.read();
        bltest::ScopedEnv env(c.variable, c.value);
        EXPECT_EQ(c.read() == QString::fromUtf8(c.value), c.taken) << c.variable << " " << c.value;
        if (!c.taken) {
            // A refused value must leave the setting exactly as it was, not empty.
            EXPECT_EQ(c.read(), fallback) << c.variable;
        }
    }
}

TEST(BLSocialManager, ConfiguresRegisteredProxiesInWeiboWechatQQOrder)
{
    BLSocialManager manager;
    // Configuring with no proxies registered must simply do nothing.
    manager.registerAllSocialConfigurations(); // none registered: nothing fails
    QList<unsigned> configured;
    QList<QString> asked;
    // Proxies are registered as 3, 1, 2, yet configuration comes out 2, 1, 3. The order is fixed
    // and does not follow registration.
    for (unsigned type : {3u, 1u, 2u}) {
        auto proxy = std::make_shared<RecordingProxy>();
        proxy->configured = &configured;
        proxy->asked = &asked;
        manager.registerProxyObject(proxy, type);
    }
    manager.registerAllSocialConfigurations();
    EXPECT_EQ(configured, (QList<unsigned>{2, 1, 3}));
}

// The URL is offered to the proxies in type order 1, 2, 3. Type 1 refuses it and type 2 claims it,
// so type 3 is never asked even though it would also claim it.
TEST(BLSocialManager, AUrlStopsAtTheFirstProxyThatClaimsIt)
{
    BLSocialManager manager;
    QList<unsigned> configured;
    QList<QString> asked;
    const QList<std::pair<unsigned, bool>> proxies{{1, false}, {2, true}, {3, true}};
    for (const auto& [type, claims] : proxies) {
        auto proxy = std::make_shared<RecordingProxy>();
        proxy->configured = &configured;
        proxy->asked = &asked;
        proxy->name = QString::number(type);
        proxy->claims = claims;
        manager.registerProxyObject(proxy, type);
    }
    EXPECT_TRUE(manager.handleOpenURL(QUrl(QStringLiteral("wb123://response"))));
    EXPECT_EQ(asked, (QList<QString>{QStringLiteral("1"), QStringLiteral("2")}));

    BLSocialManager empty;
    // With no proxies, nobody claims the URL and the result is false.
    EXPECT_FALSE(empty.handleOpenURL(QUrl(QStringLiteral("wb123://response"))));
}
