#pragma once
// The banner a local notification shows when it fires: drawn over the top
// of the key window (the desktop has no notification centre of its own),
// with the notification's text, for kShowSeconds or until tapped. A tap (a
// click, or the automation channel's tap on "notificationBanner") hides it and hands the notification to the
// local notifications' tap handler.
//
//   platform::NotificationBanner::install(); // once, at start-up
//
// Main thread only.
#include "platform/LocalNotifications.h"

#include <QPointer>
#include <QWidget>

namespace platform {

class Label;

class NotificationBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr double kShowSeconds = 5.0;
    static constexpr int kHeight = 64;
    static constexpr int kMargin = 8;

    // Makes banners the presenter of local notifications.
    static void install();
    // The banner shown now, if any.
    static NotificationBanner* current();

    const LocalNotification& notification() const { return m_notification; }
    QString text() const;
    // Hides the banner and hands its notification to the tap handler.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    NotificationBanner(const LocalNotification& notification, QWidget* window);
    static void present(const LocalNotification& notification);

    LocalNotification m_notification;
    Label* m_label = nullptr;
};

} // namespace platform
