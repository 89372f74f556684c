// The Weibo login end to end in one process against the stand-in service:
// the registry asks the local stand-in, whose return URL comes back through
// the application's URL entry; the profile comes from the service, and the
// service's Weibo login accepts the social user's token.
#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLBusiness/services/ServiceTestSupport.h"
#include "devserver/support/DevServerProcess.h"
#include "sdk/social/LocalWeiboBridge.h"

#include "BLBusiness/social/SocialTestSupport.h"

namespace {

// Fixture with one service process for the whole suite. Each test gets a fresh session, an API
// root on that process, a LocalWeiboBridge built on that root, and a manager that has only the
// Weibo bridge (QQ and WeChat are null). Application URLs are routed to that manager.
class WeiboLoginAgainstTheService : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failed start is recorded but does not stop the suite, so the tests then fail on their
        // waits.
        s_server = new devservertest::DevServerProcess;
        if (!s_server->start())
            ADD_FAILURE() << "the stand-in service did not start: " << s_server->standardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        // Stops the process before deleting it; this needs SetUpTestSuite to have created it.
        s_server->stop();
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        bltest::resetSession();
        // The API root must be set before the bridge is built, because the bridge takes its base
        // from apiRoot().
        BLHttpSettings::setApiRoot(s_server->baseUrl().toString() + QStringLiteral("/api/"));
        bridge = std::make_shared<sdk::social::LocalWeiboBridge>(QUrl(BLHttpSettings::apiRoot()), false);
        manager = std::make_unique<BLSocialManager>(sdk::social::SocialBridges{bridge, nullptr, nullptr});
        manager->registerAllSocialConfigurations();
        // Installed after the manager exists and captures this, so URLs reach the current test's
        // manager.
        platform::UrlEntry::shared().setHandler([this](const QUrl& url) { return manager->handleOpenURL(url); });
    }
    void TearDown() override
    {
        // The handler is cleared first. Pending HTTP requests are then drained, so none outlive
        // the test or land on the next test's root.
        platform::UrlEntry::shared().setHandler({});
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        BLHttpSettings::setApiRoot(QString());
        bltest::resetSession();
    }

    static devservertest::DevServerProcess* s_server;
    std::shared_ptr<sdk::social::LocalWeiboBridge> bridge;
    std::unique_ptr<BLSocialManager> manager;
};

devservertest::DevServerProcess* WeiboLoginAgainstTheService::s_server = nullptr;

} // namespace

// Two phases, each waiting up to 20 s because real HTTP is involved. The bridge login fetches the
// profile from the service, and then the returned token signs in through BLLoginService.
TEST_F(WeiboLoginAgainstTheService, TheSocialUsersTokenSignsIn)
{
    sdk::social::LocalWeiboBridge::Answer answer;
    answer.weiboUid = QStringLiteral("5551234");
    answer.nickname = QStringLiteral("微博乙");
    answer.gender = QStringLiteral("f");
    bridge->scriptNextAnswer(answer);
    socialtest::LoginAnswers login;
    manager->socialLoginForWeiboAuthWithCompleted(login.block());
    ASSERT_TRUE(bltest::waitUntil([&] { return !login.results.isEmpty(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(login.users.first().has_value()) << login.results.first().code();
    const BLSocialUser user = *login.users.first();
    EXPECT_EQ(user.uid, QStringLiteral("5551234"));
    EXPECT_EQ(user.nick, QStringLiteral("微博乙"));
    EXPECT_EQ(user.gender, QStringLiteral("female"));
    // rawData keeps the raw letter "f" while gender carries the mapped word.
    EXPECT_EQ(user.rawData.value(QStringLiteral("gender")).toString(), QStringLiteral("f"));

    BLLoginService service;
    bltest::Calls<const BLAnswer<BLUser>&> signedIn;
    service.loginWithThirdUser(user.accessToken, signedIn.block());
    ASSERT_TRUE(bltest::waitUntil([&] { return signedIn.count == 1; }, std::chrono::seconds(20)));
    EXPECT_TRUE(signedIn.arg<0>().succeeded()) << signedIn.arg<0>().message.toStdString();
    EXPECT_TRUE(BLUserInfo::isLogined());
}

// Status -1 ends with the cancel message and no user; nothing in this test asks the service
// anything.
TEST_F(WeiboLoginAgainstTheService, ACancelledAuthorisationAsksTheServiceNothing)
{
    sdk::social::LocalWeiboBridge::Answer answer;
    answer.status = -1;
    bridge->scriptNextAnswer(answer);
    socialtest::LoginAnswers login;
    manager->socialLoginForWeiboAuthWithCompleted(login.block());
    ASSERT_TRUE(login.waitForOne());
    EXPECT_FALSE(login.users.first().has_value());
    EXPECT_EQ(login.results.first().message(), QStringLiteral("用户取消发送"));
}
