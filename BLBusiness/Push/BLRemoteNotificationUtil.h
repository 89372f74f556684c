#pragma once
// The two operations around local notifications: scheduling one for a
// payload that arrived in the background, and routing the payload of one
// the user tapped. Main thread only.
#include <QString>
#include <QVariantMap>

class BLRemoteNotificationUtil {
public:
    static constexpr double kFireDelaySeconds = 2.0;

    // A local notification kFireDelaySeconds from now, in the default time
    // zone, with the text and the user information given.
    static void createNotificationMessgage(const QString& message, const QVariantMap& userInfo);
    // The tapped notification's user information (the payload): parsed and,
    // when it may be acted on, handed to the router's push jump.
    static void startNotificationDetailDic(const QVariantMap& dic);
};
