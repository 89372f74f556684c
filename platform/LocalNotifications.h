#pragma once
// Local notifications, as the phone keeps them: scheduled for a fire date
// (read in its time zone) on the shared scheduler, so tests move time with
// a ManualTime; when one fires it goes to the presenter (the view part
// draws it as a banner over the top of the key window), and a tap on it
// goes to the tap handler (the application delegate's entry). Main thread
// only.
//
//   platform::LocalNotification notification;
//   notification.fireDate = platform::Clock::shared().now().addSecs(2);
//   notification.alertBody = QStringLiteral("...");
//   platform::LocalNotifications::shared().scheduleLocalNotification(notification);
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <functional>
#include <map>

namespace platform {

struct LocalNotification {
    QDateTime fireDate;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    QString alertBody;
    QVariantMap userInfo;
};

class LocalNotifications {
public:
    using Handler = std::function<void(const LocalNotification&)>;

    static LocalNotifications& shared();

    void scheduleLocalNotification(const LocalNotification& notification);
    // Waiting to fire, in the order scheduled.
    QList<LocalNotification> scheduledLocalNotifications() const;
    // Fired, in order (the phone's notification centre).
    QList<LocalNotification> deliveredNotifications() const { return m_delivered; }
    void cancelAllLocalNotifications();
    void removeAllDeliveredNotifications() { m_delivered.clear(); }

    void setPresenter(Handler presenter) { m_presenter = std::move(presenter); }
    void setTapHandler(Handler tapHandler) { m_tapHandler = std::move(tapHandler); }
    // The user tapped the notification.
    void tap(const LocalNotification& notification);

private:
    void fire(Scheduler::TaskId id);

    std::map<Scheduler::TaskId, LocalNotification> m_scheduled;
    QList<LocalNotification> m_delivered;
    Handler m_presenter;
    Handler m_tapHandler;
};

} // namespace platform
