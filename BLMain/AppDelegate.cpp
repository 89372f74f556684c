/*
 * AppDelegate drives startup and the signed-in state. At launch it builds the window and roots it
 * either on the tabs (when signed in, followed by the real-time SDK sign-in and the post-login
 * setup) or on the login stack. It then registers the notification observers, the IM delegate and
 * the payment, social, push and click setup. The window's root is the state the asynchronous paths
 * check: a real-time sign-in answer or retry acts only while the tab bar that asked is still the
 * root. Token errors, token expiry, forced offline and logout all end with the login stack
 * replacing the root.
 */
#include "BLMain/AppDelegate.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "BLBusiness/Push/BLRemoteNotificationUtil.h"
#include "BLBusiness/Services/BLConfigService.h"
#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLBusiness/Social/BLSocialManager.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLLogUtil.h"
#include "BLCore/BLToast.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "platform/Dispatch.h"
#include "platform/ImageCache.h"
#include "platform/ui/Window.h"
#include "realtime/BMIMManagerDelegate.h"
#include "realtime/BMSDKClient.h"
#include "sdk/im/IMTypes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

// The length, in seconds, of the switch when the tabs replace the root with animation.
constexpr double kRootTransitionSeconds = 0.5;

// The waits before the real-time sign-in is tried again after a failure
// that leaves the user signed in: doubling from the first to the last.
constexpr struct {
    std::chrono::milliseconds first{2000};
    std::chrono::milliseconds last{60000};
} kLiveSDKRetry;

std::string text(const QString& value)
{
    return value.toStdString();
}

// 0 is the success code; any other code is logged as a failure.
std::string outcome(int code)
{
    return code == 0 ? "成功" : "失败";
}

// Writes the payload as compact JSON, prefixed with "[APN]" and the current local time in ISO
// 8601.
std::string apnText(const QVariantMap& payload)
{
    const QString body = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact));
    return text(QStringLiteral("[APN]%1, %2").arg(QDateTime::currentDateTime().toString(Qt::ISODate), body));
}

// Callback for the SDK logout; it only logs the outcome.
void logSignOut(int code)
{
    spdlog::info("【liveSDk】liveSDK退出 {}  状态码 = {}", outcome(code), code);
}

} // namespace

// The IM manager holds its delegates weakly; this one lives as long as the
// application delegate and forwards to it on the main thread.
class AppDelegate::IMDelegate final : public BMIMManagerDelegate {
public:
    // The owner is held through QPointer, so calls that come after the application delegate is
    // gone do nothing.
    explicit IMDelegate(AppDelegate* owner) : m_owner(owner) {}
    void tokenExpired() override
    {
        if (m_owner)
            m_owner->tokenExpired();
    }
    void forceOffline() override
    {
        if (m_owner)
            m_owner->forceOffline();
    }

private:
    QPointer<AppDelegate> m_owner;
};

// The delegate is created once and handed to the IM manager at launch, and it holds this object
// only weakly.
AppDelegate::AppDelegate()
    : m_imDelegate(std::make_shared<IMDelegate>(this))
{
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions)
{
    // Reset at each launch and set again below only when the launch options carry a remote
    // notification.
    m_openFromNotificationBar = false;
    const bool signedIn = BLUserInfo::isLogined();
    m_window = std::make_unique<platform::Window>();
    if (signedIn) {
        // The tabs must exist before loginLiveSDK, which records m_tabBarController as the tab bar
        // whose answer counts.
        setTabBarControllerAsRootViewControllerAnimated(false);
        loginLiveSDK();
        logined();
    } else {
        m_loginNavigationViewController = loginNavigationViewControllerForAppdelegate();
        // The signed-in branch shows the window inside
        // setTabBarControllerAsRootViewControllerAnimated, so this branch shows it itself.
        m_window->setRootViewController(m_loginNavigationViewController);
        logRoot("BLLoginViewController");
        m_window->makeKeyAndVisible();
    }
    setupNotifications();
    // The delegate is added only when the SDK already has an IM manager at this point.
    if (auto manager = BMSDKClient::sharedClient().imManager())
        manager->addDelegate(m_imDelegate);
    BLPayManager::sharedManager();
    BLLogUtil::setupLog();
    BLSocialManager::sharedInstance().registerAllSocialConfigurations();
    BLRemoteNotificationMananger::clearAllNotificationForNotificationBar();
    setupOpenPlate();
    const QVariant payload = launchOptions.value(QString::fromLatin1(kLaunchOptionsRemoteNotificationKey));
    // A missing or null payload leaves the flag false, and launch reports success in either case.
    if (payload.isValid() && !payload.isNull()) {
        spdlog::info("didReceiveRemoteNotification111111 = {}", apnText(payload.toMap()));
        m_openFromNotificationBar = true;
    }
    return true;
}

void AppDelegate::logRoot(const char* root)
{
    spdlog::info("【根视图】the window's root is now the {} stack", root);
}

void AppDelegate::setTabBarControllerAsRootViewControllerAnimated(bool animated)
{
    auto* tabs = new BLTabBarController;
    m_tabBarController = tabs;
    // New tabs sign in afresh.
    m_liveSDKRetry.cancel();
    // A zero delay makes the next failure wait the first step again.
    m_liveSDKRetryDelay = {};
    if (animated)
        m_window->transitionToRootViewController(tabs, kRootTransitionSeconds);
    else
        m_window->setRootViewController(tabs);
    logRoot("BLTabBarController");
    m_window->makeKeyAndVisible();
}

void AppDelegate::restoreRootViewController()
{
    setTabBarControllerAsRootViewControllerAnimated(true);
}

BLNavigationController* AppDelegate::loginNavigationViewControllerForAppdelegate()
{
    return new BLNavigationController(new BLLoginViewController);
}

// Replacing the root drops the tabs, so pending sign-in answers and retries find their tabs no
// longer root and do nothing.
void AppDelegate::presentLoginViewControllerIfNeededAnimated(bool, std::function<void()>)
{
    m_loginNavigationViewController = loginNavigationViewControllerForAppdelegate();
    m_window->setRootViewController(m_loginNavigationViewController);
    logRoot("BLLoginViewController");
}

void AppDelegate::presentSetUserInfoViewController()
{
    // The page is offered only while the user has no name and tabs exist to present it from.
    if (!BLUserInfo::userName().isEmpty() || !m_tabBarController)
        return;
    m_tabBarController->presentViewController(new BLNavigationController(new BLSetUserInfoForFirstViewController),
                                              true);
}

void AppDelegate::loginLiveSDK()
{
    // The answer comes on the real-time services' thread. It acts only on
    // the tab bar that asked, while that is still the root: a later logout
    // or login has decided the root since.
    QPointer<BLTabBarController> askingTabs = m_tabBarController;
    QPointer<AppDelegate> self(this);
    BMSDKClient::sharedClient().loginWithUid(
        BLUserInfo::uidString(), BLUserInfo::tencentSDKSign(), [self, askingTabs](int code) {
            platform::dispatch::mainAsync([self, askingTabs, code] {
                // self, the tabs and the window are each checked, because any of them may be gone
                // by the time the answer arrives.
                const bool stillRoot = self && askingTabs && self->m_window
                                       && self->m_window->rootViewController() == askingTabs.data();
                if (stillRoot) {
                    // Success resets the retry wait, so a later failure starts again from the
                    // first step.
                    if (code == 0) {
                        self->m_liveSDKRetryDelay = {};
                        self->presentSetUserInfoViewController();
                    } else if (endsTheLogin(code)) {
                        self->presentLoginViewControllerIfNeededAnimated(true);
                    } else {
                        self->loginLiveSDKAgainLater();
                    }
                }
                // Logged whether or not the answer was acted on.
                spdlog::info("【liveSDk】liveSDK登录 {}  状态码 = {}", outcome(code), code);
            });
        });
}

bool AppDelegate::endsTheLogin(int liveSDKCode)
{
    // 1003 ends it at launch too, as it always has.
    return liveSDKCode == sdk::im::code::kSignatureExpired || liveSDKCode == sdk::im::code::kSignatureInvalid
           || liveSDKCode == sdk::im::code::kAlreadySignedIn;
}

// Only while the tabs that asked stay the root: a logout or a new login
// replaces them, and this wait with them.
void AppDelegate::loginLiveSDKAgainLater()
{
    // For example the waits run 2000, 4000, 8000, 16000 and 32000 ms, then stay at 60000, because
    // the next doubling, 64000, is capped.
    m_liveSDKRetryDelay = m_liveSDKRetryDelay.count() == 0
        ? kLiveSDKRetry.first
        : std::min(m_liveSDKRetryDelay * 2, kLiveSDKRetry.last);
    spdlog::info("【liveSDk】liveSDK登录 again in {} ms", m_liveSDKRetryDelay.count());
    QPointer<BLTabBarController> askingTabs = m_tabBarController;
    // The root test is repeated when the wait ends, because the root may have changed in the
    // meantime.
    m_liveSDKRetry.schedule(m_liveSDKRetryDelay, [this, askingTabs] {
        if (askingTabs && m_window && m_window->rootViewController() == askingTabs.data())
            loginLiveSDK();
    });
}

void AppDelegate::logined()
{
    // Runs at a signed-in launch and on each login-success notification: push registration first,
    // then the config request.
    BLRemoteNotificationMananger::setupGetuiAndRegisterRemoteNotification();
    getConfigMessage();
}

void AppDelegate::getConfigMessage()
{
    BLConfigService::getConfigWithCallback([](const BLAnswer<QJsonValue>& answer) {
        const QJsonValue body = answer.value.value_or(QJsonValue());
        // Only a successful answer with an object body changes the stored value, while the message
        // is logged in every case.
        if (answer.succeeded() && body.isObject()) {
            const QString key = QString::fromLatin1(kPicturePathKey);
            const QJsonValue picturePath = body.toObject().value(key);
            // A missing or null entry removes the stored value, and any other JSON value, even an
            // empty string, is stored as it is.
            if (picturePath.isUndefined() || picturePath.isNull())
                BLUserDefaultsUtil::removeLocalDataForKey(key);
            else
                BLUserDefaultsUtil::setLocalDataObject(picturePath, key);
        }
        spdlog::info("获取配置接口 = {}", text(answer.message));
    });
}

void AppDelegate::setupNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    QPointer<AppDelegate> self(this);
    // The observer tokens are kept in m_observers, and the weak self makes a notification that
    // arrives after destruction do nothing.
    m_observers.emplace_back(center.addObserver(QString::fromLatin1(BLAPICoreManager::kTokenErrorNotification),
                                                [self](const platform::Notification&) {
                                                    if (self)
                                                        self->tokenErrorAction();
                                                }));
    m_observers.emplace_back(
        center.addObserver(QString::fromLatin1(BLLoginViewController::kBLLoginSuccessedNotificationKey),
                           [self](const platform::Notification&) {
                               if (self)
                                   self->logined();
                           }));
}

void AppDelegate::setupOpenPlate()
{
    BLClick::setupClick();
}

void AppDelegate::signOutOfLiveSDK()
{
    BMSDKClient::sharedClient().logout(logSignOut);
}

void AppDelegate::tokenErrorAction()
{
    // A late answer of a request sent under a login that has ended already
    // leaves the login screen being typed on alone.
    if (BLUserInfo::accessToken().isEmpty()) {
        spdlog::info("【登录】token error while signed out; nothing to end");
        return;
    }
    // The order is SDK sign-out, then the token and user are cleared, then the login root is set.
    // Clearing the token makes a second token error stop at the check above.
    signOutOfLiveSDK();
    BLUserInfo::saveAccessToken(QString());
    BLUserInfo::saveUser(static_cast<BLUser*>(nullptr));
    presentLoginViewControllerIfNeededAnimated(true);
}

void AppDelegate::logout()
{
    signOutOfLiveSDK();
    // The request takes the token now; its answer is ignored. The service
    // lives on with the delegate: a service that goes cancels its requests.
    m_logoutService = std::make_unique<BLLoginService>();
    // Assigning a new service above destroys any earlier one, which by the note above cancels that
    // earlier logout request.
    m_logoutService->logoutWithCallback();
    BLUserInfo::saveAccessToken(QString());
    BLUserInfo::saveUser(static_cast<BLUser*>(nullptr));
    // The set-user-info page is dismissed and the tabs are reset to the discovery page before the
    // login stack replaces the root.
    dismissSetUserInfoViewController();
    BLJumpUtil::popToRootViewController();
    BLJumpUtil::jumpDiscoveryViewController();
    presentLoginViewControllerIfNeededAnimated(true);
}

void AppDelegate::dismissSetUserInfoViewController()
{
    // Dismisses only when the presented navigation stack holds the set-user-info page; any other
    // presented page stays.
    if (!m_tabBarController)
        return;
    auto* presented = qobject_cast<BLNavigationController*>(m_tabBarController->presentedViewController());
    if (!presented)
        return;
    for (platform::ViewController* page : presented->viewControllers()) {
        if (qobject_cast<BLSetUserInfoForFirstViewController*>(page)) {
            m_tabBarController->dismissViewController(true);
            return;
        }
    }
}

void AppDelegate::tokenExpired()
{
    // Both IM callbacks log out first; the toast then goes on the window, which survives the
    // change of root.
    logout();
    BLToast::showToast(BLLocalizedString(QString::fromUtf8(kTokenExpiredToast)), m_window.get());
}

void AppDelegate::forceOffline()
{
    logout();
    BLToast::showToast(BLLocalizedString(QString::fromUtf8(kForceOfflineToast)), m_window.get());
}

bool AppDelegate::handleOpenURL(const QUrl& url)
{
    // The pay manager sees the URL first, and the social manager gets only the URLs it declines.
    if (BLPayManager::sharedManager().handleOpenURL(url))
        return true;
    return BLSocialManager::sharedInstance().handleOpenURL(url);
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap& payload)
{
    // An empty payload is ignored. Otherwise the payload is only logged and the flag set, and no
    // jump happens here.
    if (payload.isEmpty())
        return;
    spdlog::info("didReceiveRemoteNotification22222 = {}", apnText(payload));
    m_openFromNotificationBar = true;
}

void AppDelegate::didReceiveLocalNotification(const QVariantMap& userInfo)
{
    spdlog::info("didReceiveLocalNotification = {}",
                 QJsonDocument(QJsonObject::fromVariantMap(userInfo)).toJson(QJsonDocument::Compact).toStdString());
    // The flag is for this tap's own jump: a tap the router drops (nobody
    // signed in, an unusable payload) must not open the next offline
    // payload instead.
    const bool openedBefore = m_openFromNotificationBar;
    m_openFromNotificationBar = true;
    BLRemoteNotificationUtil::startNotificationDetailDic(userInfo);
    // If the router left the flag set, it did not take it, and the value from before the tap is
    // restored. If the router cleared the flag, it stays cleared.
    if (m_openFromNotificationBar)
        m_openFromNotificationBar = openedBefore;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken)
{
    BLRemoteNotificationMananger::registerDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString& localizedDescription)
{
    spdlog::info("{}", text(QStringLiteral("didFailToRegisterForRemoteNotificationsWithError:%1").arg(localizedDescription)));
}

void AppDelegate::performFetchWithCompletionHandler(const std::function<void(FetchResult)>& completionHandler)
{
    // Resumes the notification manager and then reports new data in every case; a null handler is
    // skipped.
    BLRemoteNotificationMananger::resume();
    if (completionHandler)
        completionHandler(FetchResult::NewData);
}

void AppDelegate::applicationDidReceiveMemoryWarning()
{
    // Both the memory cache and the disk cache are emptied.
    platform::ImageCache::shared().clearMemory();
    platform::ImageCache::shared().clearDisk();
}
