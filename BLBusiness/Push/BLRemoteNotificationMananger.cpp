#include "BLBusiness/Push/BLRemoteNotificationMananger.h"

#include <spdlog/spdlog.h>

BLRemoteNotificationMananger& BLRemoteNotificationMananger::sharedManager()
{
    static BLRemoteNotificationMananger manager;
    return manager;
}

void BLRemoteNotificationMananger::setupGetuiAndRegisterRemoteNotification()
{
    spdlog::info("【推送】push start-up: no push client is wired in");
}

QString BLRemoteNotificationMananger::deviceTokenString(const QByteArray& deviceToken)
{
    return QString::fromLatin1(deviceToken.toHex());
}

void BLRemoteNotificationMananger::registerDeviceToken(const QByteArray& deviceToken)
{
    spdlog::info(">>>[DeviceToken Success]:{}", deviceTokenString(deviceToken).toStdString());
}

void BLRemoteNotificationMananger::resume()
{
    spdlog::info("【推送】resume: no push client is wired in");
}

void BLRemoteNotificationMananger::clearAllNotificationForNotificationBar()
{
    spdlog::info("【推送】clear the notification bar: no push client is wired in");
}
