/*
 * A hand-drawn slider that keeps a value clamped between a minimum and a maximum, paints a
 * minimum-tint track up to the thumb and a maximum-tint track after it, and turns left-button
 * presses, moves and releases into touchDown, valueChanged and touchUp. A press or drag goes
 * through moveTo, which maps the pointer's x to a value with valueAt before storing it. A call to
 * setValue from code repaints but emits nothing, so valueChanged only ever comes from the pointer.
 */
#include "BLUI/Live/BLLivePlayBackSlider.h"

#include <QMouseEvent>
#include <QPainter>

BLLivePlayBackSlider::BLLivePlayBackSlider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("slider"));
    setMinimumHeight(int(kThumbSide));
}

void BLLivePlayBackSlider::setValue(double value)
{
    // qBound needs an upper bound no smaller than the lower; qMax keeps it so when the maximum is
    // set below the minimum, and the value then pins to the minimum.
    const double bounded = qBound(m_minimum, value, qMax(m_minimum, m_maximum));
    // The tick sets the same whole second ten times: a repaint each time
    // would repaint the blurred backdrop too.
    if (bounded == m_value)
        return;
    m_value = bounded;
    update();
}

void BLLivePlayBackSlider::setMinimumValue(double minimum)
{
    m_minimum = minimum;
    // Re-clamps the current value into the new range; the update() after it repaints even when the
    // value stays put, since the thumb's place on the track still moves with the range.
    setValue(m_value);
    update();
}

void BLLivePlayBackSlider::setMaximumValue(double maximum)
{
    m_maximum = maximum;
    setValue(m_value);
    update();
}

void BLLivePlayBackSlider::setMinimumTrackTintColor(const QColor& color)
{
    m_minimumTint = color;
    update();
}

void BLLivePlayBackSlider::setMaximumTrackTintColor(const QColor& color)
{
    m_maximumTint = color;
    update();
}

void BLLivePlayBackSlider::setThumbImage(const platform::Image& image)
{
    m_thumb = image;
    update();
}

double BLLivePlayBackSlider::valueAt(double x) const
{
    // The thumb's centre runs from half a thumb in to half a thumb from the right edge, so the
    // track is the width less one thumb. With width 216 the track is 200; x = 108 gives (108 - 8)
    // / 200 = 0.5, which on a 0..3600 range is 1800.
    const double track = width() - kThumbSide;
    // A slider narrower than its thumb, or an empty or inverted range, has no mapping, so every
    // point reads as the minimum.
    if (track <= 0 || m_maximum <= m_minimum)
        return m_minimum;
    const double fraction = qBound(0.0, (x - kThumbSide / 2) / track, 1.0);
    return m_minimum + fraction * (m_maximum - m_minimum);
}

void BLLivePlayBackSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double span = m_maximum - m_minimum;
    // An empty range draws the thumb at the start.
    const double fraction = span > 0 ? (m_value - m_minimum) / span : 0;
    const double track = width() - kThumbSide;
    const double thumbX = kThumbSide / 2 + fraction * track;
    const double y = (height() - kTrackHeight) / 2;
    painter.fillRect(QRectF(kThumbSide / 2, y, thumbX - kThumbSide / 2, kTrackHeight), m_minimumTint);
    painter.fillRect(QRectF(thumbX, y, width() - kThumbSide / 2 - thumbX, kTrackHeight), m_maximumTint);
    const QRectF thumb(thumbX - kThumbSide / 2, (height() - kThumbSide) / 2, kThumbSide, kThumbSide);
    if (!m_thumb.image().isNull()) {
        painter.drawImage(thumb, m_thumb.image());
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(thumb);
    }
}

void BLLivePlayBackSlider::mousePressEvent(QMouseEvent* event)
{
    // Other buttons get the base handling and start no tracking.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_tracking = true;
    emit touchDown();
    // The press itself moves the thumb, so a tap on the track seeks through the same touchDown and
    // touchUp as a drag.
    moveTo(event->position().x());
}

void BLLivePlayBackSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_tracking)
        moveTo(event->position().x());
}

void BLLivePlayBackSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a tracked left press is passed on and emits no touchUp.
    if (!m_tracking || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_tracking = false;
    emit touchUp();
}

void BLLivePlayBackSlider::moveTo(double x)
{
    const double value = valueAt(x);
    // A point that maps to the current value emits nothing, so holding still during a drag sends
    // no repeated valueChanged.
    if (value == m_value)
        return;
    setValue(value);
    emit valueChanged(m_value);
}
