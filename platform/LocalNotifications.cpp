/*
 * Holds scheduled notifications keyed by the scheduler task id that will fire each one. When that
 * task runs, fire() moves the notification from the scheduled map to the delivered list and hands
 * it to the presenter. shared() is one process-wide instance, and taps go straight to the tap
 * handler.
 */
#include "platform/LocalNotifications.h"

#include "platform/Clock.h"

#include <algorithm>

namespace platform {

LocalNotifications& LocalNotifications::shared()
{
    static LocalNotifications notifications;
    return notifications;
}

void LocalNotifications::scheduleLocalNotification(const LocalNotification& notification)
{
    // An invalid fire date means now. A past date is clamped too, so a date 5 s ago gives a 0 ms
    // delay.
    const qint64 fireMs = notification.fireDate.isValid() ? notification.fireDate.toMSecsSinceEpoch()
                                                          : Clock::shared().nowMs();
    const auto delay = std::chrono::milliseconds(std::max<qint64>(0, fireMs - Clock::shared().nowMs()));
    // The id is known only once scheduled; the task looks it up when it runs.
    auto id = std::make_shared<Scheduler::TaskId>(0);
    *id = Scheduler::shared().schedule(delay, [this, id] { fire(*id); });
    m_scheduled.emplace(*id, notification);
}

QList<LocalNotification> LocalNotifications::scheduledLocalNotifications() const
{
    QList<LocalNotification> scheduled;
    for (const auto& [id, notification] : m_scheduled)
        scheduled.append(notification);
    return scheduled;
}

void LocalNotifications::cancelAllLocalNotifications()
{
    // Each pending task is cancelled before the map is cleared, so none of them fires later.
    for (const auto& [id, notification] : m_scheduled)
        Scheduler::shared().cancel(id);
    m_scheduled.clear();
}

void LocalNotifications::fire(Scheduler::TaskId id)
{
    const auto found = m_scheduled.find(id);
    // An id that was cancelled or has already fired is ignored.
    if (found == m_scheduled.end())
        return;
    // The notification is copied first because erasing the entry destroys found->second.
    const LocalNotification notification = found->second;
    m_scheduled.erase(found);
    m_delivered.append(notification);
    if (m_presenter)
        m_presenter(notification);
}

void LocalNotifications::tap(const LocalNotification& notification)
{
    if (m_tapHandler)
        m_tapHandler(notification);
}

} // namespace platform
