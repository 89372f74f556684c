#pragma once
// The application delegate: creates the one window, chooses its root (the
// login stack or the tab bar), signs a stored user in to the real-time
// services, runs the signed-in set-up (push start-up and the configuration
// request that keeps the picture base address), and ends the login on a
// token error, on the real-time layer's expired-signature and forced-offline
// events, and on logout. It is the one receiver of the platform's URL,
// notification, background-fetch and memory-warning entry points.
//
// Every root switch makes a new root controller; the window releases the
// old one (with its stacks and what it presents) at the next turn of the
// main queue, never inside the call that asked for the switch.
//
// Main thread only.
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "platform/NotificationCenter.h"
#include "platform/ScheduledTask.h"
#include "BLBusiness/Services/BLLoginService.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Window;
}
class BMIMManagerDelegate;

class AppDelegate : public QObject, public BLApplicationDelegate {
    Q_OBJECT
public:
    static constexpr const char* kPicturePathKey = "picturePath";
    // Launch option: the payload of the remote notification the user opened
    // the application from.
    static constexpr const char* kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
    static constexpr const char* kTokenExpiredToast = "语音房间登录过期,需要重新登录";
    static constexpr const char* kForceOfflineToast = "语音房间其它地方登录导致强制下线";

    enum class FetchResult { NewData, NoData, Failed };

    AppDelegate();
    ~AppDelegate() override;

    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions = {});

    platform::Window* window() const { return m_window.get(); }
    BLNavigationController* loginNavigationViewController() const { return m_loginNavigationViewController; }

    // ---- Root switches ---------------------------------------------------
    void setTabBarControllerAsRootViewControllerAnimated(bool animated);
    BLNavigationController* loginNavigationViewControllerForAppdelegate();
    // A new login stack becomes the root at once; neither argument has an
    // effect and the completion is never called.
    void presentLoginViewControllerIfNeededAnimated(bool animated, std::function<void()> completeBlock = {});
    void presentSetUserInfoViewController();

    // ---- Sign-in and signed-in set-up ------------------------------------
    void loginLiveSDK();
    void logined();
    void getConfigMessage();
    void setupNotifications();
    void setupOpenPlate();

    // ---- End of the login ------------------------------------------------
    void tokenErrorAction();
    void tokenExpired();
    void forceOffline();

    // ---- Entry points of the platform ------------------------------------
    bool handleOpenURL(const QUrl& url);
    void didReceiveRemoteNotification(const QVariantMap& payload);
    void didReceiveLocalNotification(const QVariantMap& userInfo);
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const QString& localizedDescription);
    void performFetchWithCompletionHandler(const std::function<void(FetchResult)>& completionHandler);
    void applicationDidReceiveMemoryWarning();

    // BLApplicationDelegate
    void restoreRootViewController() override;
    void logout() override;
    BLTabBarController* tabBarController() const override { return m_tabBarController; }
    bool openFromNotificationBar() const override { return m_openFromNotificationBar; }
    void setOpenFromNotificationBar(bool fromNotificationBar) override
    {
        m_openFromNotificationBar = fromNotificationBar;
    }

private:
    class IMDelegate;

    void signOutOfLiveSDK();
    // A sign-in the service refused ends the login; any other failure (the
    // link could not be made, broke, or answered nonsense) leaves the user
    // signed in.
    static bool endsTheLogin(int liveSDKCode);
    void loginLiveSDKAgainLater();
    void dismissSetUserInfoViewController();
    void logRoot(const char* root);

    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<BLLoginService> m_logoutService;
    QPointer<BLNavigationController> m_loginNavigationViewController;
    QPointer<BLTabBarController> m_tabBarController;
    bool m_openFromNotificationBar = false;
    std::shared_ptr<BMIMManagerDelegate> m_imDelegate;
    std::vector<platform::ObserverToken> m_observers;
    // The next real-time sign-in after a failed one, and the wait before it.
    platform::ScheduledTask m_liveSDKRetry;
    std::chrono::milliseconds m_liveSDKRetryDelay{0};
};
