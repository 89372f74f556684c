// The Weibo way in: the authorisation through the social registry (a fake
// Weibo proxy here), the server login, the loading indicator and its
// 11-second limit after a return to the application.
#include "BLBusiness/Social/BLSocialManager.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include "BLUI/login/LoginTestSupport.h"

using namespace logintest;
using bltest::CannedReply;
using bltest::RecordedRequest;

namespace {

// Holds each authorisation until the test answers it.
class FakeWeibo final : public BLSocialManagerProxyProtocol {
public:
    // Authorisation callbacks queue here in call order; answer() completes the oldest, and an
    // empty list after a tap shows that no authorisation was started.
    QList<AuthCompletion> pending;
    void registerWithConfiguration(const BLSocialConfig&) override {}
    bool handleOpenURL(const QUrl&) override { return false; }
    void auth(AuthCompletion completion) override { pending << std::move(completion); }
    bool isInstalled() const override { return true; }

    // Completes the oldest pending authorisation, either with a user whose token and raw data the
    // logging test then looks for as secrets, or with no user and a -1 result.
    void answer(bool succeeded)
    {
        BLSocialUser user;
        user.uid = QStringLiteral("5550001");
        user.provider = QStringLiteral("weibo");
        user.nick = QStringLiteral("微博用户");
        user.accessToken = QStringLiteral("weibo-secret-token");
        user.rawData = QJsonObject{{QStringLiteral("secret"), QStringLiteral("raw-weibo-data")}};
        const auto completion = pending.takeFirst();
        if (succeeded)
            completion(user, BLSocialResult(0, QStringLiteral("ok")));
        else
            completion(std::nullopt, BLSocialResult(-1, QStringLiteral("用户取消")));
    }
};

class WeiboLogin : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        weibo = std::make_shared<FakeWeibo>();
        // The fake is registered before the screen is built and shown, so the screen's Weibo taps
        // land in this fake's queue.
        BLSocialManager::sharedInstance().registerProxyObject(weibo, BLSocialManager::Weibo);
        screen = new BLLoginViewController;
        show(screen);
    }
    void TearDown() override
    {
        // Registering null takes the fake out of the shared manager, so no later test sees this
        // fixture's proxy.
        BLSocialManager::sharedInstance().registerProxyObject(nullptr, BLSocialManager::Weibo);
        ScreenTest::TearDown();
    }
    // Posts the notification that the tests below use as a return to the application, which starts
    // the screen's 11-second hide.
    static void becomeActive()
    {
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(platform::Application::kDidBecomeActiveNotification));
    }

    std::shared_ptr<FakeWeibo> weibo;
    // A QPointer, so a destroyed screen reads as null, which the time-out test checks.
    QPointer<BLLoginViewController> screen;
};

} // namespace

TEST_F(WeiboLogin, FailuresShowTheirOwnWordsAndClearTheLoadingFlag)
{
    // Each row gives the authorisation outcome, the server's reply, the expected toast and how
    // many server logins are sent: a failed authorisation never reaches the server, while a
    // refused account (code 1010) and a 200 whose data is an array each send exactly one.
    const struct {
        const char* name;
        bool authorised;
        CannedReply reply;
        const char* toast;
        int serverLogins;
    } cases[] = {
        {"authorisation failed", false, CannedReply::envelope(200), "微博授权失败", 0},
        {"account refused", true, CannedReply::envelope(1010, QStringLiteral("账号已被封禁"), "null"),
         "微博授权登录失败", 1},
        {"unusable answer", true, CannedReply::envelope(200, QStringLiteral("ok"), "[]"), "微博授权登录失败", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the requests recorded for the previous row, so the count checked below belongs to
        // this row alone.
        server.clear();
        server.setHandler([reply = c.reply](const RecordedRequest&) { return reply; });
        tap(screen->weiboButton());
        // The flag and the "登录中..." progress come up from the tap itself, before the authorisation
        // answers.
        EXPECT_TRUE(screen->isShowSinaLoginLoading());
        EXPECT_TRUE(hud.progressShown);
        EXPECT_EQ(hud.progressTexts.last(), QStringLiteral("登录中..."));
        weibo->answer(c.authorised);
        waitForAnswers();
        EXPECT_EQ(hud.lastToast(), QString::fromUtf8(c.toast));
        EXPECT_FALSE(screen->isShowSinaLoginLoading());
        EXPECT_FALSE(hud.progressShown);
        EXPECT_EQ(requestsTo(QStringLiteral("/user/microblogLogin")).size(), c.serverLogins);
        // A restore count of zero means that no failure enters the tabs.
        EXPECT_EQ(app.restoreCount, 0);
    }
}

TEST_F(WeiboLogin, AWeiboUserWithoutNicknameGoesStraightToTheTabsAndOnlyItsIdIsLogged)
{
    LogCapture log;
    // The login answer carries no nickname, which is what sends the user to the tabs rather than
    // to the first-login page.
    server.setHandler([](const RecordedRequest&) { return loginAnswer(41, QString(), "tok-41"); });
    tap(screen->weiboButton());
    weibo->answer(true);
    waitForAnswers();
    // Entering the tabs can come after the answers arrive, so the test waits for the restore and
    // then lets the screen settle.
    bltest::waitUntil([&] { return app.restoreCount == 1; });
    settle();
    EXPECT_EQ(app.restoreCount, 1);
    EXPECT_EQ(screen->navigationController()->viewControllers().size(), 1) << "no first-login page";
    EXPECT_EQ(hud.lastToast(), QStringLiteral("登录成功，赞！"));
    EXPECT_FALSE(screen->isShowSinaLoginLoading());
    // The server login carries the token that came from the authorisation.
    EXPECT_EQ(requestsTo(QStringLiteral("/user/microblogLogin")).first().field(QStringLiteral("accessToken")),
              QStringLiteral("weibo-secret-token"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("5550001")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("weibo")));
    // The log must name the user id and the provider, yet hold no token, signature or raw data
    // from either the authorisation or the server answer.
    for (const QString& secret : {QStringLiteral("weibo-secret-token"), QStringLiteral("raw-weibo-data"),
                                 QStringLiteral("tok-41"), QStringLiteral("sig-41")})
        EXPECT_FALSE(log.text().contains(secret)) << secret.toStdString();
}

TEST_F(WeiboLogin, TheIndicatorReturnsOnEachAppearanceWhileTheLoginIsInFlight)
{
    // The authorisation is never answered, so the login stays in flight through both rounds.
    tap(screen->weiboButton());
    for (int round = 0; round < 2; ++round) {
        // Covering the screen with the agreement hides the progress; popping back shows it again
        // with the same text, and two rounds show this is not a one-off.
        screen->openAgreement();
        settle();
        EXPECT_FALSE(hud.progressShown);
        screen->navigationController()->popViewController(false);
        settle();
        EXPECT_TRUE(hud.progressShown);
        EXPECT_EQ(hud.progressTexts.last(), QStringLiteral("登录中..."));
    }
}

TEST_F(WeiboLogin, ElevenSecondsAfterAReturnToTheApplicationTheIndicatorGoes)
{
    becomeActive();
    settle();
    tap(screen->weiboButton());
    // The user comes back without authorising.
    becomeActive();
    // 10.9 s after the return the indicator is still up, and at 11.1 s it is gone, so the hide
    // falls between the two.
    time.advance(std::chrono::milliseconds(10900));
    EXPECT_TRUE(hud.progressShown);
    EXPECT_TRUE(screen->isShowSinaLoginLoading());
    time.advance(200ms);
    EXPECT_FALSE(hud.progressShown);
    EXPECT_FALSE(screen->isShowSinaLoginLoading());
    EXPECT_TRUE(screen->isTapWeibo()) << "kept: later returns hide the indicator again";
}

TEST_F(WeiboLogin, TheReturnTimeoutGoesWithTheScreen)
{
    tap(screen->weiboButton());
    becomeActive();
    // Resetting the window destroys the screen, and the null check confirms this before any time
    // passes.
    window.reset();
    bltest::processEvents();
    ASSERT_TRUE(screen.isNull());
    show(new BLViewController);
    // Another page's indicator must survive the old screen's time-out.
    BLToast::showProgress(QStringLiteral("另一个页面"));
    ASSERT_TRUE(hud.progressShown);
    // 12 s is past the old screen's 11 s, so a hide still tied to that screen would take this
    // page's progress away.
    time.advance(12s);
    EXPECT_TRUE(hud.progressShown);
    BLToast::hideProgress();
}

TEST_F(WeiboLogin, EachReturnToTheApplicationHidesTheIndicatorElevenSecondsLaterOnItsOwn)
{
    tap(screen->weiboButton());
    becomeActive();
    // The returns come at 0 s and 5 s; 6.1 s more reaches 11.1 s, which is past only the first
    // return's deadline.
    time.advance(5s);
    becomeActive();
    time.advance(6100ms);
    EXPECT_FALSE(hud.progressShown) << "the first return's hide is not moved by the second return";
    EXPECT_FALSE(screen->isShowSinaLoginLoading());
    // Progress is shown again so the second return's deadline, at 16 s, has something to hide; 5 s
    // more reaches 16.1 s.
    BLToast::showProgress(QStringLiteral("登录中..."));
    time.advance(5s);
    EXPECT_FALSE(hud.progressShown) << "the second return hides its own eleven seconds later";
}

// A phone login started while the Weibo authorisation is still out: the
// Weibo answer, whatever it says, leaves the phone login its indicator and
// its guard against a second tap.
TEST_F(WeiboLogin, AWeiboAnswerDuringAPhoneLoginLeavesThatLoginItsIndicatorAndGuard)
{
    for (const bool authorised : {false, true}) {
        SCOPED_TRACE(authorised ? "authorised" : "authorisation failed");
        // Each round builds a fresh screen, so the second round does not start with the first
        // round's phone login still in flight.
        screen = new BLLoginViewController;
        show(screen);
        server.clear();
        hud.toasts.clear();
        // Every request hangs, so the phone login never finishes and its indicator must be the one
        // still showing.
        server.setHandler([](const RecordedRequest&) {
            CannedReply reply;
            reply.hang = true; // the phone login stays on its way
            return reply;
        });
        tap(screen->weiboButton());
        screen->loginWithPhone(QStringLiteral("13800138000"), QStringLiteral("4821"));
        ASSERT_TRUE(bltest::waitUntil([&] { return requestsTo(QStringLiteral("/user/cellPhoneLogin")).size() == 1; }));
        // Whether Weibo succeeds or fails, the answer must neither hide the phone login's progress
        // nor toast a failure; even a successful authorisation sends no Weibo server login, as
        // checked below.
        weibo->answer(authorised);
        settle();
        EXPECT_TRUE(hud.progressShown);
        EXPECT_EQ(hud.progressTexts.last(), QStringLiteral("登录中..."));
        EXPECT_FALSE(screen->isShowSinaLoginLoading());
        EXPECT_FALSE(hud.toasts.contains(QStringLiteral("微博授权失败")));

        // A second tap on either way in starts nothing.
        screen->loginWithPhone(QStringLiteral("13800138000"), QStringLiteral("4821"));
        tap(screen->weiboButton());
        EXPECT_TRUE(weibo->pending.isEmpty());
        // A wait that never succeeds, used only to give any request started by mistake 200 ms to
        // appear.
        bltest::waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(requestsTo(QStringLiteral("/user/cellPhoneLogin")).size(), 1);
        EXPECT_TRUE(requestsTo(QStringLiteral("/user/microblogLogin")).isEmpty());

        // A return to the application does not take the phone login's
        // indicator away.
        becomeActive();
        time.advance(12s);
        EXPECT_TRUE(hud.progressShown);
        // Removes the phone login's progress before the next round builds its screen.
        BLToast::hideProgress();
        settle();
    }
}
