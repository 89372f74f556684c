/*
 * Connects the push manager, the platform's notification callbacks and the banner automation hook.
 * install() gives the push manager a networked client and three function hooks defined here
 * (application state, push jump, root controller). It sends registration answers and
 * local-notification taps to the AppDelegate through a QPointer.
 */
#include "BLMain/BLPushSetup.h"

#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "BLCore/BLHttpSettings.h"
#include "BLMain/AppDelegate.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "platform/LocalNotifications.h"
#include "platform/Profile.h"
#include "platform/RemoteNotifications.h"
#include "platform/automation/AutomationHooks.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/Window.h"
#include "sdk/net/RealtimeServer.h"
#include "sdk/push/net/NetPushClient.h"

#include <QPointer>

namespace {

using State = BLRemoteNotificationMananger::ApplicationState;

// Active and Inactive map one to one. Background leaves the switch and reaches the final return,
// as does any value outside the enum.
State applicationState()
{
    switch (platform::Application::shared().applicationState()) {
    case platform::Application::State::Active:
        return State::Active;
    case platform::Application::State::Inactive:
        return State::Inactive;
    case platform::Application::State::Background:
        break;
    }
    return State::Background;
}

platform::ViewController* rootViewController()
{
    platform::Window* window = platform::Application::shared().keyWindow();
    // With no key window, the push manager gets null instead of a root controller.
    return window ? window->rootViewController() : nullptr;
}

// The router's push jump, with the page the push manager gives (which it
// does not use); it acts only when the user came in through a
// notification, and clears that flag.
void jumpWithRemote(const BLRemoteNotification& remote, platform::ViewController* viewController)
{
    BLJumpUtil::jumpWithRemote(remote, viewController);
}

QJsonObject tapBanner(const QJsonObject&)
{
    platform::NotificationBanner* banner = platform::NotificationBanner::current();
    // A missing banner is reported as a hook failure, so the automation caller can tell it apart
    // from a tap.
    if (!banner)
        return platform::AutomationHooks::failure(QStringLiteral("no notification banner is shown"));
    // The text is read before the tap so the reply names the banner that was tapped.
    const QString text = banner->text();
    banner->tap();
    return QJsonObject{{QStringLiteral("text"), text}};
}

} // namespace

void BLPushSetup::install(AppDelegate& delegate)
{
    sdk::push::NetPushSettings settings;
    settings.serverUrl = sdk::net::realtimeServerUrl(QUrl(BLHttpSettings::apiRoot()));
    // The push client's state file sits in the profile folder, so each profile keeps its own
    // client id.
    settings.stateFile = platform::Profile::filePath(QString::fromLatin1(kPushClientFile));
    BLRemoteNotificationMananger::setEnvironment(
        {std::make_shared<sdk::push::NetPushClient>(settings), applicationState, jumpWithRemote, rootViewController});

    // The platform singletons hold these callbacks past the delegate's lifetime in main(). A
    // callback that arrives after the delegate is destroyed finds the QPointer null and does
    // nothing.
    QPointer<AppDelegate> target(&delegate);
    platform::RemoteNotifications::shared().setDelegate(
        [target](const QByteArray& token) {
            if (target)
                target->didRegisterForRemoteNotificationsWithDeviceToken(token);
        },
        [target](const QString& error) {
            if (target)
                target->didFailToRegisterForRemoteNotificationsWithError(error);
        });
    platform::LocalNotifications::shared().setTapHandler([target](const platform::LocalNotification& notification) {
        if (target)
            target->didReceiveLocalNotification(notification.userInfo);
    });
    platform::NotificationBanner::install();
    platform::AutomationHooks::add(QString::fromLatin1(kTapBannerHook), tapBanner);
}
