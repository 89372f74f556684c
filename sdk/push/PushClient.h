#pragma once
// The push-notification service's client, with exactly what the system
// asks of it: start with the application's id, key and secret and a
// delegate; background running, location and user verification switches;
// the device token; resume; the badge; clearing the notification bar. It
// reports a client id, payloads with an offline flag, and its errors,
// states and answers. Callbacks arrive on the client's own thread (the
// fake: on the caller's), so the delegate moves to the main queue itself.
#include <QByteArray>
#include <QString>

#include <memory>

namespace sdk::push {

enum class SdkStatus { Starting = 0, Started = 1, Stoped = 2 };

class PushClientDelegate {
public:
    virtual ~PushClientDelegate() = default;
    virtual void didRegisterClient(const QString& clientId) = 0;
    virtual void didReceivePayloadData(const QByteArray& payload, const QString& taskId, const QString& msgId,
                                       bool offLine, const QString& appId) = 0;
    virtual void didSendMessage(const QString& messageId, int result) = 0;
    virtual void didOccurError(const QString& error) = 0;
    virtual void didNotifySdkState(SdkStatus status) = 0;
    // error: empty on success.
    virtual void didSetPushMode(bool isModeOff, const QString& error) = 0;
};

struct PushAppConfig {
    QString appId;
    QString appKey;
    QString appSecret;
};

class PushClient {
public:
    virtual ~PushClient() = default;

    // The delegate is held weakly.
    virtual void startSdk(const PushAppConfig& config, std::weak_ptr<PushClientDelegate> delegate) = 0;
    virtual void runBackgroundEnable(bool enable) = 0;
    virtual void lbsLocationEnable(bool enable, bool userVerify) = 0;
    // The device token as continuous lower-case hexadecimal digits.
    virtual void registerDeviceToken(const QString& deviceToken) = 0;
    virtual void resume() = 0;
    // The badge and the notification bar belong to the phone's home screen,
    // which the desktop has not: these are recorded and do nothing.
    virtual void setBadge(quint64 value) = 0;
    virtual void resetBadge() = 0;
    virtual void clearAllNotificationForNotificationBar() = 0;
};

} // namespace sdk::push
