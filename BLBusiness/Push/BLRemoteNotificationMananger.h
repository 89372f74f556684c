#pragma once
// The push notifications, as far as start-up needs them. The push
// service's client is not wired in yet, so the start-up, the resume and the
// clearing of the notification bar have nothing to ask of it and only log;
// the device token is turned into its text form as the push client takes
// it. Main thread only.
#include <QByteArray>
#include <QString>

class BLRemoteNotificationMananger {
public:
    static BLRemoteNotificationMananger& sharedManager();

    // The signed-in set-up's push start-up.
    static void setupGetuiAndRegisterRemoteNotification();
    static void registerDeviceToken(const QByteArray& deviceToken);
    static void resume();
    static void clearAllNotificationForNotificationBar();

    // The token's bytes as continuous lower-case hexadecimal digits.
    static QString deviceTokenString(const QByteArray& deviceToken);

    QString getuiCid() const { return m_getuiCid; }

private:
    BLRemoteNotificationMananger() = default;
    QString m_getuiCid = QStringLiteral("");
};
