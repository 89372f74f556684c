/*
 * Schedules a delayed local notification for a payload that came in the background, and sends a
 * tapped one's payload through the same check and router jump as a live payload.
 */
#include "BLBusiness/Push/BLRemoteNotificationUtil.h"

#include "BLBusiness/Push/BLRemoteNotification.h"
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "platform/Clock.h"
#include "platform/LocalNotifications.h"

#include <QJsonObject>
#include <QTimeZone>

#include <spdlog/spdlog.h>

void BLRemoteNotificationUtil::createNotificationMessgage(const QString& message, const QVariantMap& userInfo)
{
    platform::LocalNotification notification;
    // The delay is a double in seconds: 2.0 × 1000 gives 2000 ms after the platform clock's now.
    notification.fireDate = platform::Clock::shared().now().addMSecs(qint64(kFireDelaySeconds * 1000));
    notification.timeZone = QTimeZone::systemTimeZone();
    notification.alertBody = message;
    notification.userInfo = userInfo;
    platform::LocalNotifications::shared().scheduleLocalNotification(notification);
}

void BLRemoteNotificationUtil::startNotificationDetailDic(const QVariantMap& dic)
{
    // Empty user info means the tap carried no payload, so nothing is parsed or logged.
    if (dic.isEmpty())
        return;
    const std::optional<BLRemoteNotification> remote = BLRemoteNotification::parse(QJsonObject::fromVariantMap(dic));
    if (!remote) {
        spdlog::warn("【推送】a tapped notification without a usable payload is dropped");
        return;
    }
    // The same check as for live payloads, so a tap made while signed out does nothing.
    if (BLRemoteNotificationMananger::isActionable(*remote))
        BLRemoteNotificationMananger::jumpWithRemote(*remote);
}
