#include "BLBusiness/Social/BLSocialManager.h"

#include <gtest/gtest.h>

namespace {

struct RecordingProxy : BLSocialManagerProxyProtocol {
    QList<unsigned>* configured = nullptr;
    QList<QString>* asked = nullptr;
    QString name;
    bool claims = false;

    void registerWithConfiguration(const BLSocialConfig& config) override { configured->append(config.socialType); }
    bool handleOpenURL(const QUrl&) override
    {
        asked->append(name);
        return claims;
    }
    void auth(AuthCompletion completion) override { completion(BLSocialUser{}, BLSocialResult(0, {})); }
    bool isInstalled() const override { return true; }
};

} // namespace

TEST(BLSocialManager, ATypeWithoutProxyAnswersUnknownAppAtOnce)
{
    BLSocialManager manager;
    for (unsigned type : {0u, 2u, 4u}) {
        bool called = false;
        manager.authWithType(type, [&](std::optional<BLSocialUser> user, const BLSocialResult& result) {
            called = true;
            EXPECT_FALSE(user.has_value());
            EXPECT_EQ(result.code(), -9991);
            EXPECT_EQ(result.message(), QStringLiteral("未知应用"));
            EXPECT_FALSE(result.isSucceeded());
        });
        EXPECT_TRUE(called) << type;
    }
}

TEST(BLSocialManager, TheWeiboLoginFailsUntilAProxyIsThere)
{
    BLSocialResult answer(0, {});
    BLSocialManager::sharedInstance().socialLoginForWeiboAuthWithCompleted(
        [&](std::optional<BLSocialUser>, const BLSocialResult& result) { answer = result; });
    EXPECT_EQ(answer.code(), BLSocialResult::kUnknownAppCode);
}

TEST(BLSocialManager, ConfiguresRegisteredProxiesInWeiboWechatQQOrder)
{
    BLSocialManager manager;
    manager.registerAllSocialConfigurations(); // none registered: nothing fails
    QList<unsigned> configured;
    QList<QString> asked;
    for (unsigned type : {3u, 1u, 2u}) {
        auto proxy = std::make_shared<RecordingProxy>();
        proxy->configured = &configured;
        proxy->asked = &asked;
        manager.registerProxyObject(proxy, type);
    }
    manager.registerAllSocialConfigurations();
    EXPECT_EQ(configured, (QList<unsigned>{2, 1, 3}));
}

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
    EXPECT_FALSE(empty.handleOpenURL(QUrl(QStringLiteral("wb123://response"))));
}
