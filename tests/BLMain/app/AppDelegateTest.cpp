/*
 * Drives a launched application delegate through launch, start-up sign-in results, root switches,
 * logout paths, URL routing, configuration answers, notification taps, memory warnings and
 * logging. Each test works through the fixture: it stores a user or not, injects failures into the
 * shared fake messaging client, launches, then calls settle and checks the root, the recorded
 * loopback requests and the stored session. Tests that loop over cases tear down by hand between
 * cases, because TearDown runs only once per test. ManualTime makes the real-time retry waits
 * elapse only when a test advances it.
 */
#include "AppDelegateFixture.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "BLBusiness/Social/BLSocialManager.h"
#include "BLCore/BLLogUtil.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "platform/ImageCache.h"
#include "platform/ManualTime.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "realtime/BMSDKClient.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <spdlog/spdlog.h>

using namespace apptest;
using namespace std::chrono_literals;

namespace {

// Class names compared against rootClassName().
const QString kTabs = QStringLiteral("BLTabBarController");
const QString kLoginStack = QStringLiteral("BLNavigationController");

// True only when the root is a navigation stack whose top is the login screen; a tab bar root, or
// another top page, gives false.
bool showsLoginScreen(AppDelegate& app)
{
    auto* stack = qobject_cast<BLNavigationController*>(app.window()->rootViewController());
    return stack && qobject_cast<BLLoginViewController*>(stack->topViewController());
}

// Posts on the default center the notification the API core manager names for a rejected token.
void postTokenError()
{
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(BLAPICoreManager::kTokenErrorNotification));
}

} // namespace

// The tab bar must be the root right after launch, before any answer arrives; the real-time
// sign-in then uses the stored uid as its identifier.
TEST_F(AppDelegateTest, SignedInLaunchShowsTheTabsAtOnceAndSendsTheSetUpRequests)
{
    storeSignedInUser();
    launch();
    // Before any answer: the tab bar is the root.
    EXPECT_EQ(rootClassName(), kTabs);
    EXPECT_EQ(app->tabBarController(), app->window()->rootViewController());
    EXPECT_TRUE(bltest::waitUntil([&] { return !requestsTo(QStringLiteral("/configuration/query")).isEmpty(); }));
    settle();
    EXPECT_EQ(imClient().lastLoginParam().identifier, QString::number(kUid));
    EXPECT_EQ(BMSDKClient::sharedClient().getLoginUser(), QString::number(kUid));
    EXPECT_EQ(rootClassName(), kTabs);
    EXPECT_EQ(app->tabBarController()->presentedViewController(), nullptr);
    // The configuration's answer is stored when it arrives.
    EXPECT_TRUE(bltest::waitUntil([] {
        return BLUserDefaultsUtil::getLocalDataObject(QStringLiteral("picturePath")).toString()
               == QStringLiteral("http://127.0.0.1/pictures/");
    }));
}

TEST_F(AppDelegateTest, SignedOutLaunchShowsTheLoginStackAndSendsNothing)
{
    const int loginsBefore = imClient().lastLoginParam().identifier.isEmpty() ? 0 : 1;
    launch();
    EXPECT_TRUE(showsLoginScreen(*app));
    EXPECT_EQ(app->tabBarController(), nullptr);
    // The predicate is never true, so this is a fixed 300 ms pause that gives any stray request
    // time to reach the server before the check.
    bltest::waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull());
    (void)loginsBefore;
}

// A code of 0 injects no failure; an empty nickname should bring the first-login page over the
// tabs, and the listed failure codes should bring back the login stack.
TEST_F(AppDelegateTest, StartUpSignInResultDecidesOverTheTabs)
{
    struct Case {
        const char* name;
        QString nickname;
        int loginCode;
        bool firstLoginPage;
        bool loginStack;
    };
    const QList<Case> cases{
        {"signed in with a nickname", QStringLiteral("主播"), 0, false, false},
        {"signed in without a nickname", QString(), 0, true, false},
        {"already signed in elsewhere (1003)", QStringLiteral("主播"), 1003, false, true},
        {"signature expired", QStringLiteral("主播"), 70001, false, true},
        {"signature refused", QStringLiteral("主播"), 70003, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeSignedInUser(c.nickname);
        // Only the next sign-in fails, with this code.
        if (c.loginCode != 0)
            imClient().failNext(sdk::im::FakeIMClient::Op::Login, c.loginCode);
        launch();
        auto showsFirstLoginPage = [&] {
            auto* presented = app->tabBarController()
                ? qobject_cast<BLNavigationController*>(app->tabBarController()->presentedViewController())
                : nullptr;
            return presented && qobject_cast<BLSetUserInfoForFirstViewController*>(presented->topViewController());
        };
        // The sign-in's answer hops back from the real-time thread: wait for
        // what it should bring, as long as a busy machine needs.
        bltest::waitUntil([&] {
            // The result of the wait is not checked; the expectations below report which part did
            // not come. Settling inside the predicate drives the events on each poll.
            settle();
            return showsLoginScreen(*app) == c.loginStack && showsFirstLoginPage() == c.firstLoginPage;
        });
        EXPECT_EQ(showsLoginScreen(*app), c.loginStack);
        if (!c.loginStack) {
            ASSERT_NE(app->tabBarController(), nullptr);
            EXPECT_EQ(showsFirstLoginPage(), c.firstLoginPage);
        }
        // A failed start-up sign-in keeps the stored login for the next launch.
        EXPECT_EQ(BLUserInfo::accessToken(), kToken);
        EXPECT_EQ(BLUserInfo::uid(), kUid);
        // Each case launches again, so the delegate and the real-time login are ended here as
        // TearDown would.
        BLApplicationDelegate::setShared(nullptr);
        app.reset();
        BMSDKClient::sharedClient().logout(nullptr);
        settle();
    }
}

// A real-time link that fails at launch (the hub unreachable, the link
// broken, an answer of nonsense or of an unknown code) leaves the user
// signed in on the tabs, and the sign-in is tried again, waiting longer each
// time, until it succeeds.
TEST_F(AppDelegateTest, AFailedRealtimeLinkAtLaunchKeepsTheUserSignedInAndTriesAgain)
{
    // Two failures are injected, so the launch sign-in and the first retry fail and the second
    // retry succeeds. Trace: the first retry is due 2000 ms after the failure (1999 ms shows
    // nothing, one more fires it and it fails), the second is due 4000 ms after that (3999 ms
    // nothing, one more succeeds).
    platform::ManualTime time;
    for (const int code : {6012, 1006, 4000, 4029, 6208}) {
        SCOPED_TRACE(code);
        storeSignedInUser();
        imClient().failNext(sdk::im::FakeIMClient::Op::Login, code);
        imClient().failNext(sdk::im::FakeIMClient::Op::Login, code);
        launch();
        settle();
        EXPECT_EQ(rootClassName(), QStringLiteral("BLTabBarController"));
        EXPECT_FALSE(showsLoginScreen(*app));
        EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull());

        time.advance(std::chrono::milliseconds(1999));
        settle();
        EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull()) << "not before its wait";
        time.advance(std::chrono::milliseconds(1));
        settle();
        EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull()) << "the second try failed too";
        time.advance(std::chrono::milliseconds(3999));
        settle();
        EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull()) << "the wait doubled";
        time.advance(std::chrono::milliseconds(1));
        settle();
        EXPECT_EQ(BMSDKClient::sharedClient().getLoginUser(), QString::number(kUid));
        EXPECT_EQ(rootClassName(), QStringLiteral("BLTabBarController"));
        EXPECT_EQ(BLUserInfo::accessToken(), kToken);

        BLApplicationDelegate::setShared(nullptr);
        app.reset();
        BMSDKClient::sharedClient().logout(nullptr);
        settle();
        // After the delegate is gone no retry timer may still be pending, or it would fire into
        // the next case.
        EXPECT_EQ(time.pendingCount(), 0) << "no try left waiting";
    }
}

// After a logout the tabs that asked are gone, and no sign-in is tried.
TEST_F(AppDelegateTest, NoRealtimeSignInIsTriedAgainAfterALogout)
{
    platform::ManualTime time;
    storeSignedInUser();
    imClient().failNext(sdk::im::FakeIMClient::Op::Login, 6012);
    launch();
    settle();
    // Presenting the login screen ends the signed-in state; advancing 60 s would have passed any
    // retry wait, yet no sign-in may happen.
    app->presentLoginViewControllerIfNeededAnimated(true);
    settle();
    time.advance(std::chrono::seconds(60));
    settle();
    EXPECT_TRUE(showsLoginScreen(*app));
    EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull()) << "no sign-in was tried";
}

TEST_F(AppDelegateTest, ALateSignInAnswerLeavesANewerRootAlone)
{
    storeSignedInUser();
    // The start-up sign-in fails, but its answer is only handled at settle, after a newer tab bar
    // has already become the root.
    imClient().failNext(sdk::im::FakeIMClient::Op::Login, 6208);
    launch();
    // The login completes elsewhere before the start-up answer arrives.
    app->restoreRootViewController();
    BLTabBarController* newer = app->tabBarController();
    settle();
    EXPECT_EQ(app->window()->rootViewController(), newer);
}

TEST_F(AppDelegateTest, TokenErrorEndsTheLoginWithoutTheServerLogout)
{
    storeSignedInUser();
    launch();
    settle();
    // QPointer turns null once the tab bar is destroyed, which shows when it is released.
    QPointer<BLTabBarController> tabs = app->tabBarController();
    postTokenError();
    EXPECT_TRUE(showsLoginScreen(*app));
    // Released after the handler, not inside it.
    EXPECT_FALSE(tabs.isNull());
    settle();
    EXPECT_TRUE(tabs.isNull());
    EXPECT_TRUE(BLUserInfo::accessToken().isEmpty());
    EXPECT_EQ(BLUserInfo::uid(), 0);
    EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull());
    // A rejected token ends the session locally only: no logout request is sent to the server.
    EXPECT_TRUE(requestsTo(QStringLiteral("/user/logout")).isEmpty());
}

TEST_F(AppDelegateTest, TokenErrorWhileSignedOutKeepsTheLoginScreenBeingTypedOn)
{
    launch();
    // Signed out, the login stack is already the root; the token error must keep this very object
    // rather than build a new one.
    platform::ViewController* typedOn = app->window()->rootViewController();
    postTokenError();
    settle();
    EXPECT_EQ(app->window()->rootViewController(), typedOn);
}

TEST_F(AppDelegateTest, LogoutAndTheRealtimeEventsEndTheLoginWithTheServerLogout)
{
    struct Case {
        const char* name;
        std::function<void(AppDelegate&)> end;
        QString toast;
    };
    // Each way of ending must send exactly one server logout; the real-time events also show a
    // toast, checked by its text.
    const QList<Case> cases{
        {"logout", [](AppDelegate& a) { a.logout(); }, QString()},
        {"signature expired", [](AppDelegate&) { imClient().simulateUserSigExpired(); },
         QStringLiteral("语音房间登录过期,需要重新登录")},
        {"forced offline", [](AppDelegate&) { imClient().simulateForceOffline(); },
         QStringLiteral("语音房间其它地方登录导致强制下线")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case, so the count of logout requests belongs to this case
        // alone.
        server.clear();
        storeSignedInUser();
        launch();
        settle();
        c.end(*app);
        settle();
        EXPECT_TRUE(showsLoginScreen(*app));
        // The request travels over loopback; wait for it rather than for a fixed time.
        EXPECT_TRUE(bltest::waitUntil([&] { return !requestsTo(QStringLiteral("/user/logout")).isEmpty(); }));
        const auto logouts = requestsTo(QStringLiteral("/user/logout"));
        ASSERT_EQ(logouts.size(), 1);
        // Sent under the token of the login it ends.
        EXPECT_EQ(logouts.first().header("x-auth-token"), kToken.toUtf8());
        EXPECT_TRUE(BLUserInfo::accessToken().isEmpty());
        EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isNull());
        if (!c.toast.isEmpty()) {
            // On failure the texts that were shown are printed, joined by '|'.
            EXPECT_TRUE(windowTexts().contains(c.toast)) << windowTexts().join(QLatin1Char('|')).toStdString();
        }
        BLApplicationDelegate::setShared(nullptr);
        app.reset();
        settle();
    }
}

TEST_F(AppDelegateTest, LogoutDismissesThePresentedFirstLoginPage)
{
    // An empty nickname brings the first-login page over the tabs once the sign-in answer arrives.
    storeSignedInUser(QString());
    launch();
    // The page comes once the sign-in's answer has hopped back from the
    // real-time thread, which takes longer on a busy machine.
    ASSERT_TRUE(bltest::waitUntil([&] {
        settle();
        return app->tabBarController()->presentedViewController() != nullptr;
    }));
    QPointer<platform::ViewController> page = app->tabBarController()->presentedViewController();
    app->logout();
    settle();
    EXPECT_TRUE(showsLoginScreen(*app));
    EXPECT_TRUE(page.isNull());
}

TEST_F(AppDelegateTest, JumpingToTheDiscoveryTabPopsOnlyItsStack)
{
    storeSignedInUser();
    launch();
    settle();
    BLTabBarController* tabs = app->tabBarController();
    // The first tab holds the discovery stack, the second the me stack; each gets one pushed page
    // so a pop can be seen.
    auto* discovery = qobject_cast<BLNavigationController*>(tabs->viewControllers().at(0));
    auto* me = qobject_cast<BLNavigationController*>(tabs->viewControllers().at(1));
    discovery->pushViewController(new BLViewController, false);
    me->pushViewController(new BLViewController, false);
    tabs->setSelectedIndex(1);
    EXPECT_EQ(BLJumpUtil::currentNavigationController(), me);

    BLJumpUtil::jumpDiscoveryViewController();
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(discovery->viewControllers().size(), 1);
    // Jumping to discovery pops only the discovery stack to its root, leaving the me stack at two
    // pages until jumpMeViewController pops it.
    EXPECT_EQ(me->viewControllers().size(), 2);

    BLJumpUtil::jumpMeViewController();
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(me->viewControllers().size(), 1);
}

TEST_F(AppDelegateTest, RootSwitchesLeaveOnlyTheCurrentScreensAlive)
{
    launch();
    QList<QPointer<platform::ViewController>> made;
    // Even rounds rebuild the tabs, odd rounds show the login stack; the last round (99) is odd,
    // so the login stack ends as root. Every screen made is kept as a QPointer to see which
    // survive.
    for (int i = 0; i < 100; ++i) {
        if (i % 2 == 0) {
            app->restoreRootViewController();
            for (platform::ViewController* stack : app->tabBarController()->viewControllers())
                made << stack << qobject_cast<BLNavigationController*>(stack)->topViewController();
        } else {
            app->presentLoginViewControllerIfNeededAnimated(true);
            made << app->loginNavigationViewController();
        }
        made << app->window()->rootViewController();
    }
    settle();
    int alive = 0;
    for (const auto& controller : made)
        alive += controller.isNull() ? 0 : 1;
    // The last login stack: the stack itself, counted twice.
    EXPECT_EQ(alive, 2);
    EXPECT_TRUE(showsLoginScreen(*app));
}

TEST_F(AppDelegateTest, AUrlThePaymentManagerClaimsNeverReachesTheSocialServices)
{
    struct CountingProxy : BLSocialManagerProxyProtocol {
        int asked = 0;
        void registerWithConfiguration(const BLSocialConfig&) override {}
        // Counts each offered URL and always claims it.
        bool handleOpenURL(const QUrl&) override { return ++asked > 0; }
        void auth(AuthCompletion) override {}
        bool isInstalled() const override { return false; }
    };
    auto proxy = std::make_shared<CountingProxy>();
    // Registered under key 99; registering nullptr under the same key at the end removes it, after
    // which the social URL is handled by nobody.
    BLSocialManager::sharedInstance().registerProxyObject(proxy, 99);
    launch();
    // The payment URL must be claimed before any social proxy is asked.
    EXPECT_TRUE(app->handleOpenURL(QUrl(QStringLiteral("bemolive://safepay/?result=9000"))));
    EXPECT_EQ(proxy->asked, 0);
    EXPECT_TRUE(app->handleOpenURL(QUrl(QStringLiteral("wb1234567890://response?id=1"))));
    EXPECT_EQ(proxy->asked, 1);
    BLSocialManager::sharedInstance().registerProxyObject(nullptr, 99);
    EXPECT_FALSE(app->handleOpenURL(QUrl(QStringLiteral("wb1234567890://response?id=1"))));
}

TEST_F(AppDelegateTest, ConfigurationAnswersKeepOrRemoveThePictureAddress)
{
    BLUserDefaultsUtil::setLocalDataObject(QStringLiteral("http://old/"), QStringLiteral("picturePath"));
    launch();
    // A failed configuration answer must leave the stored picture address as it was.
    server.setHandler([](const bltest::RecordedRequest& request) {
        if (request.path.endsWith(QStringLiteral("/configuration/query")))
            return bltest::CannedReply::envelope(500, QStringLiteral("busy"));
        return bltest::CannedReply::envelope(200);
    });
    app->getConfigMessage();
    ASSERT_TRUE(bltest::waitUntil([&] { return requestsTo(QStringLiteral("/configuration/query")).size() == 1; }));
    settle();
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataObject(QStringLiteral("picturePath")).toString(), QStringLiteral("http://old/"));

    // A successful answer without a picture address removes the stored one, which then reads as
    // undefined.
    server.setHandler([](const bltest::RecordedRequest&) {
        return bltest::CannedReply::envelope(200, QStringLiteral("ok"), QByteArrayLiteral(R"({"other":1})"));
    });
    app->getConfigMessage();
    ASSERT_TRUE(bltest::waitUntil([&] {
        return BLUserDefaultsUtil::getLocalDataObject(QStringLiteral("picturePath")).isUndefined();
    }));
}

TEST_F(AppDelegateTest, LaunchFromANotificationIsRemembered)
{
    launch();
    // A launch without options is not from a notification; the second launch passes a remote
    // notification payload under the launch options key.
    EXPECT_FALSE(app->openFromNotificationBar());
    app.reset();
    launch({{QString::fromLatin1(AppDelegate::kLaunchOptionsRemoteNotificationKey),
             QVariantMap{{QStringLiteral("type"), 1}}}});
    EXPECT_TRUE(app->openFromNotificationBar());
}

// A tapped notification that cannot be followed (nobody signed in, a web
// page payload without a web address) is dropped whole: after the next
// sign-in the first offline payload opens nothing either.
TEST_F(AppDelegateTest, ATapOnANotificationThatOpensNothingLeavesNoJumpForLater)
{
    // Reports the application as active and forwards each followed notification to the jump
    // utility.
    BLRemoteNotificationMananger::setEnvironment(
        {nullptr, [] { return BLRemoteNotificationMananger::ApplicationState::Active; },
         [](const BLRemoteNotification& remote, platform::ViewController* page) {
             BLJumpUtil::jumpWithRemote(remote, page);
         }});
    // A room notification payload, type 1, naming room 5.
    const QVariantMap room{{QStringLiteral("type"), 1},
                           {QStringLiteral("content"), QStringLiteral("直播开始了")},
                           {QStringLiteral("roomInfo"), QVariantMap{{QStringLiteral("roomId"), 5}}}};
    const struct {
        const char* name;
        bool signedIn;
        QVariantMap tapped;
    } cases[] = {
        {"signed out", false, room},
        {"a web page that is no web address", true,
         QVariantMap{{QStringLiteral("type"), 4}, {QStringLiteral("content"), QStringLiteral("file:///etc/passwd")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn)
            storeSignedInUser();
        launch();
        settle();
        // The tap must be dropped whole, so the delegate does not mark itself as opened from the
        // notification bar.
        app->didReceiveLocalNotification(c.tapped);
        EXPECT_FALSE(app->openFromNotificationBar());

        storeSignedInUser();
        server.clear();
        // The same room payload as compact JSON, delivered as an offline payload after a sign-in.
        const QByteArray offline = QJsonDocument(QJsonObject::fromVariantMap(room)).toJson(QJsonDocument::Compact);
        BLRemoteNotificationMananger::sharedManager().didReceivePayloadData(offline, QStringLiteral("task"),
                                                                           QStringLiteral("msg"), true,
                                                                           QStringLiteral("app"));
        settle();
        // A fixed 200 ms pause, since the check is that a room query never arrives.
        bltest::waitUntil([] { return false; }, 200ms);
        EXPECT_TRUE(requestsTo(QStringLiteral("/room/queryById")).isEmpty());
        BLApplicationDelegate::setShared(nullptr);
        app.reset();
        // Clears the session so the next case starts signed out again.
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
    }
    // Restores the default environment for later tests.
    BLRemoteNotificationMananger::setEnvironment({});
}

TEST_F(AppDelegateTest, AMemoryWarningEmptiesTheImageCacheInMemoryAndOnDisk)
{
    launch();
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    auto& cache = platform::ImageCache::shared();
    // The cached image must then be gone both from memory and from disk after the warning.
    ASSERT_TRUE(cache.storeImage(image, QStringLiteral("http://127.0.0.1/a.png"), true));
    app->applicationDidReceiveMemoryWarning();
    EXPECT_EQ(cache.memoryCount(), 0);
    EXPECT_FALSE(cache.diskImageExists(QStringLiteral("http://127.0.0.1/a.png")));
}

TEST_F(AppDelegateTest, NoLogLineShowsTheTokenOrTheSignature)
{
    storeSignedInUser();
    launch();
    settle();
    app->logout();
    settle();
    // Flushing first makes the files hold every line written so far; files that cannot be opened
    // are skipped.
    spdlog::default_logger()->flush();
    QString logged;
    for (const QString& path : BLLogUtil::logFilePaths()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            logged += QString::fromUtf8(file.readAll());
    }
    // An empty log would make the two checks below pass without proving anything.
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_FALSE(logged.contains(kToken));
    EXPECT_FALSE(logged.contains(kSignature));
}
