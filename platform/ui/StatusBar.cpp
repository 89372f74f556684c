/*
 * Paints the strip by hand: the current local time from the shared Clock in the centre, five dots
 * on the left and a battery outline on the right. It uses white ink for light content and black
 * otherwise.
 */
#include "platform/ui/StatusBar.h"

#include "platform/Clock.h"
#include "platform/Fonts.h"

#include <QDateTime>
#include <QPainter>

namespace platform {

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
{
    // Clicks and touches fall through to the views beneath the strip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusBar::setStyle(StatusBarStyle style)
{
    if (m_style == style)
        return;
    m_style = style;
    update();
}

void StatusBar::setStatusBarHidden(bool hidden)
{
    m_hidden = hidden;
    setVisible(!hidden);
}

void StatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = m_style == StatusBarStyle::LightContent ? QColor(Qt::white) : QColor(Qt::black);
    painter.setPen(ink);
    painter.setFont(boldSystemFont(12));
    const QString time = Clock::shared().now().toLocalTime().toString(QStringLiteral("HH:mm"));
    painter.drawText(rect(), Qt::AlignCenter, time);

    // Signal: five dots.
    painter.setBrush(ink);
    for (int i = 0; i < 5; ++i)
        painter.drawEllipse(QRectF(6 + i * 7, 7, 5.5, 5.5));
    // Battery.
    const QRectF body(width() - 33, 6, 22, 9);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, 2, 2);
    // The fill stops 5 points short of the body's right edge, and the nub sits a point past it.
    painter.fillRect(body.adjusted(1.5, 1.5, -5, -1.5), ink);
    painter.fillRect(QRectF(body.right() + 1, 8.5, 1.5, 4), ink);
}

} // namespace platform
