#pragma once
// Push notifications: the signed-in set-up starts the push client once per
// run and registers for remote notifications; the client id the push
// client reports is bound to the account ("/user/bindGt"); every payload
// becomes a jump through the router, a local notification, or a new
// signed-in set-up.
//
// Payloads come from outside and are checked before anything acts on them:
// bytes that are not UTF-8 JSON holding a non-empty object are dropped and
// logged; a web page payload is acted on only with an http or https
// address; while nobody is signed in, room, web page and sign-in payloads
// are dropped (the client id stays bound to the last account until it
// logs out, so its pushes may still arrive here).
//
// What lies above the business layer comes in through setEnvironment() at
// start-up: the push client, the application's state, the router's push
// jump (which opens a page only when the user came in through a
// notification, and clears that flag) and the key window's root view
// controller, which an offline payload's jump is given.
//
// Threads: the push client reports on its own thread; each report moves to
// the main queue before it touches anything. Everything else: main thread.
#include "BLBusiness/Push/BLRemoteNotification.h"
#include "sdk/push/PushClient.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class ViewController;
}

class BLRemoteNotificationMananger {
public:
    // Posted for a sign-in payload (jump type 5); the application delegate
    // runs the signed-in set-up again on it.
    static constexpr const char* kBLLoginSuccessedNotificationKey = "kBLLoginSuccessedNotificationKey";
    // Settings of the push application (the environment), with the
    // development values as defaults. The key and secret are never logged.
    static constexpr const char* kAppIdSetting = "BL_PUSH_APP_ID";
    static constexpr const char* kAppKeySetting = "BL_PUSH_APP_KEY";
    static constexpr const char* kAppSecretSetting = "BL_PUSH_APP_SECRET";

    enum class ApplicationState { Active, Inactive, Background };

    struct Environment {
        std::shared_ptr<sdk::push::PushClient> pushClient;
        std::function<ApplicationState()> applicationState;
        std::function<void(const BLRemoteNotification&, platform::ViewController* viewController)> jumpWithRemote;
        // The root view controller of the key window, if any.
        std::function<platform::ViewController*()> rootViewController;
    };
    // Installs a new environment; a new push client has not reported an id
    // yet, so the next set-up starts it.
    static void setEnvironment(Environment environment);

    static BLRemoteNotificationMananger& sharedManager();

    // The signed-in set-up's push start-up.
    static void setupGetuiAndRegisterRemoteNotification();
    // On the main thread, at once or queued there.
    static void registerRemoteNotification();
    static void registerDeviceToken(const QByteArray& deviceToken);
    static void resume();
    static void clearAllNotificationForNotificationBar();
    static void setBadge(quint64 value);
    static void resetBadge();

    // The token's bytes as continuous lower-case hexadecimal digits.
    static QString deviceTokenString(const QByteArray& deviceToken);
    static sdk::push::PushAppConfig appConfig();

    // Whether a payload may be acted on now (see above).
    static bool isActionable(const BLRemoteNotification& remote);
    // The router's push jump, when one is installed, with the page given
    // (none for a tapped local notification).
    static void jumpWithRemote(const BLRemoteNotification& remote, platform::ViewController* viewController = nullptr);

    // The root view controller of the key window (none without a window).
    platform::ViewController* viewController() const;
    QString getuiCid() const { return m_getuiCid; }
    void uploadCid();

    // The push client's reports, on the main thread.
    void didRegisterClient(const QString& clientId);
    void didReceivePayloadData(const QByteArray& payload, const QString& taskId, const QString& msgId, bool offLine,
                               const QString& appId);

private:
    class PushDelegate;

    BLRemoteNotificationMananger() = default;
    void startPushClient();
    void handlePayload(const QJsonObject& payload, bool offLine);

    QString m_getuiCid = QStringLiteral("");
    qint64 m_payloadCount = 0;
};
