/*
 * Shows local notifications as a rounded dark banner inside the key window. install makes present
 * the LocalNotifications presenter; present deletes the current banner, records the new one in a
 * function-static QPointer and schedules its deletion after kShowSeconds. A tap, or a release
 * inside the banner, clears that pointer, deletes the banner later and hands the notification to
 * LocalNotifications' tap.
 */
#include "platform/ui/NotificationBanner.h"

#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

constexpr int kStatusBarHeight = 20;
constexpr int kNotificationBannerTextInset = 12;
// Near-black at alpha 230 of 255, so the window shows faintly through.
const QColor kBackground(30, 30, 30, 230);

QPointer<NotificationBanner>& shown()
{
    // A QPointer becomes null when its banner is deleted, so current() never returns a deleted
    // banner.
    static QPointer<NotificationBanner> banner;
    return banner;
}

} // namespace

void NotificationBanner::install()
{
    LocalNotifications::shared().setPresenter(&NotificationBanner::present);
}

NotificationBanner* NotificationBanner::current()
{
    return shown().data();
}

void NotificationBanner::present(const LocalNotification& notification)
{
    Window* window = Application::shared().keyWindow();
    // Without a key window the notification is dropped.
    if (!window)
        return;
    // One banner at a time: the newer notification replaces the older one.
    if (NotificationBanner* older = current())
        older->deleteLater();
    auto* banner = new NotificationBanner(notification, window);
    shown() = banner;
    banner->show();
    banner->raise();
    // If the banner was replaced or tapped and deleted first, the guard is null and the timer does
    // nothing.
    QPointer<NotificationBanner> guard(banner);
    dispatch::mainAfter(std::chrono::milliseconds(qint64(kShowSeconds * 1000)), [guard] {
        if (guard)
            guard->deleteLater();
    });
}

NotificationBanner::NotificationBanner(const LocalNotification& notification, QWidget* window)
    : QWidget(window), m_notification(notification)
{
    setObjectName(QStringLiteral("notificationBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Size is fixed here: a 375-wide window gives a 359-wide banner that does not follow later
    // resizes.
    setGeometry(kMargin, kStatusBarHeight, window->width() - 2 * kMargin, kHeight);
    m_label = new Label(notification.alertBody, this);
    m_label->setObjectName(QStringLiteral("notificationBannerText"));
    m_label->setTextColor(Qt::white);
    m_label->setNumberOfLines(2);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    // The text spans the full banner height, so the label centres its one or two lines vertically.
    m_label->setGeometry(kNotificationBannerTextInset, 0, width() - 2 * kNotificationBannerTextInset, kHeight);
}

QString NotificationBanner::text() const
{
    return m_label->text();
}

void NotificationBanner::tap()
{
    // Copied so the handler gets a value independent of the banner being deleted.
    const LocalNotification notification = m_notification;
    hide();
    deleteLater();
    // Clears the pointer only if this banner is still current, so tapping a replaced banner leaves
    // the newer one registered.
    if (shown() == this)
        shown() = nullptr;
    LocalNotifications::shared().tap(notification);
}

void NotificationBanner::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()))
        tap();
}

void NotificationBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Only the background is painted here; the child label draws the text.
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, kBackground);
}

} // namespace platform
