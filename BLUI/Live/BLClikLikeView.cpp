/*
 * Floats heart pictures up the view when it is tapped. A tap first tells the delegate. Then,
 * unless the view is the anchor's, it adds a Flight: a random picture, a quadratic curve from the
 * bottom centre through a random control point to a random spot on the top edge, and the flight's
 * start time. A repeating timer, started by the first flight, drops finished flights from the
 * front, repaints the old painted area together with the flights' present frames, and stops when
 * no flight is left. paintEvent draws each flight at the frame and alpha that its animations give
 * for its time in the air, using pictures drawn once per screen scale.
 */
#include "BLUI/Live/BLClikLikeView.h"

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/ui/GestureRecognizer.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// The look: the hearts' pictures and how far sideways a heart may swing,
// in widths of the view.
constexpr struct {
    // %1 takes the picture number, from 1 up to kHeartPictureCount.
    const char* heartImage = "pic_good%1";
    // The control point may swing up to 1.5 view widths from the centre. For a width of 40 that is
    // up to 59 points either way.
    double swingWidths = 1.5;
} kClikLikeViewStyle;

QPointF quadraticPoint(const QPointF& start, const QPointF& control, const QPointF& end, double t)
{
    // t of 0 gives the start, 1 gives the end, and 0.5 gives a quarter of the start plus half the
    // control plus a quarter of the end.
    const double u = 1 - t;
    return u * u * start + 2 * u * t * control + t * t * end;
}

// A point moved onto the device's pixel grid.
QPointF pixelAligned(const QPointF& point, double ratio)
{
    // Example: x of 10.3 at a ratio of 2 becomes 20.6, rounds to 21 and ends up as 10.5.
    return QPointF(std::round(point.x() * ratio) / ratio, std::round(point.y() * ratio) / ratio);
}

} // namespace

BLClikLikeView::BLClikLikeView(bool isAnchor, QWidget* parent)
    : platform::View(parent), m_isAnchor(isAnchor), m_random([] { return QRandomGenerator::global()->generate(); })
{
    setObjectName(QStringLiteral("clikLikeView"));
    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer*) { tapped(); });
    tap->attachTo(this);
    // The pictures are loaded once; index 0 holds picture 1.
    for (int i = 1; i <= kHeartPictureCount; ++i)
        m_allLikeImageViewArrays << platform::Image::named(QString::fromLatin1(kClikLikeViewStyle.heartImage).arg(i));
}

BLClikLikeView::~BLClikLikeView() = default;

quint32 BLClikLikeView::randomBelow(quint32 random, qint64 bound)
{
    // A bound of 0 or less gives 0; otherwise the result is the remainder. For example, 17 with a
    // bound of 5 gives 2.
    return bound > 0 ? quint32(random % quint64(bound)) : 0;
}

void BLClikLikeView::mousePressEvent(QMouseEvent* event)
{
    // Accepting presses and releases keeps them from passing on to the parent widget.
    event->accept();
}

void BLClikLikeView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BLClikLikeView::tapped()
{
    auto* delegate = m_delegate.get();
    // The delegate is first asked whether it answers, and is called only if it does.
    if (delegate && delegate->answersLikeViewCliked())
        delegate->likeViewCliked();
    // The anchor's view still tells the delegate but launches no heart.
    if (!m_isAnchor)
        createALikeView();
}

void BLClikLikeView::createALikeView()
{
    Flight flight;
    flight.pictureIndex = int(randomBelow(m_random(), m_allLikeImageViewArrays.size()));
    flight.size = m_allLikeImageViewArrays.at(flight.pictureIndex).size();
    m_newHeartWidth = flight.size.width();
    m_newHeartHeight = flight.size.height();
    // The heart starts centred horizontally with its bottom edge on the view's bottom, both values
    // floored.
    flight.start = QPointF(std::floor(m_width / 2), std::floor(m_height - m_newHeartHeight));
    const quint32 r = randomBelow(m_random(), qint64(kClikLikeViewStyle.swingWidths * m_width));
    // An even r swings the control point right and an odd r swings it left. With a width of 100, r
    // of 60 gives x 110 and r of 61 gives x −11.
    const double controlX = m_width / 2 + ((r % 2 == 0) ? double(r) : -double(r));
    // The control point lies between a quarter and three quarters of the way down. For a height of
    // 200 that is 50 to 149.
    const double controlY = m_height / 4 + randomBelow(m_random(), qint64(m_height / 2));
    flight.control = QPointF(controlX, controlY);
    // The end is on the top edge at a random x in [0, width).
    flight.end = QPointF(randomBelow(m_random(), qint64(m_width)), 0);
    flight.startMs = platform::Clock::shared().nowMs();
    m_heartArray << flight;
    // It pops from nothing: the next frame is the first to draw it.
    ensureFrameTimer();
}

void BLClikLikeView::animationDidStop()
{
    if (m_heartArray.isEmpty())
        return;
    // Flights are added in start order and all last the same time, so the first one is always the
    // next to end.
    m_heartArray.removeFirst();
}

double BLClikLikeView::HeartAnimation::valueAt(double elapsedSeconds) const
{
    // Progress is clamped to 0..1. With a begin of 0.2 and a duration of 0.4, it is 0.5 at 0.4
    // seconds. A zero duration jumps straight to the end value at begin.
    const double progress =
        durationSeconds > 0 ? std::clamp((elapsedSeconds - beginSeconds) / durationSeconds, 0.0, 1.0)
                            : (elapsedSeconds >= beginSeconds ? 1.0 : 0.0);
    return fromValue + (toValue - fromValue) * progress;
}

QRectF BLClikLikeView::Flight::frameAt(double elapsedSeconds) const
{
    // The size is scaled, and the frame is centred on the point of the curve.
    const QSizeF shown = size * theAnimation.valueAt(elapsedSeconds);
    const QPointF centre = quadraticPoint(start, control, end, flyAnimation.valueAt(elapsedSeconds));
    return QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

double BLClikLikeView::Flight::alphaAt(double elapsedSeconds) const
{
    return fadeInAnimation.valueAt(elapsedSeconds);
}

QRectF BLClikLikeView::heartFrame(const Flight& flight) const
{
    return flight.frameAt(secondsInAir(flight, platform::Clock::shared().nowMs()));
}

double BLClikLikeView::heartAlpha(const Flight& flight) const
{
    return flight.alphaAt(secondsInAir(flight, platform::Clock::shared().nowMs()));
}

double BLClikLikeView::secondsInAir(const Flight& flight, qint64 nowMs) const
{
    // Milliseconds become seconds; 1500 ms gives 1.5.
    return (nowMs - flight.startMs) / 1000.0;
}

void BLClikLikeView::ensureFrameTimer()
{
    // One timer serves all flights, and one that is still running is kept.
    if (m_frameTimer && m_frameTimer->isValid())
        return;
    m_frameTimer = platform::Timer::scheduledTimer(kFrameSeconds, true, [this](platform::Timer&) { advanceFlights(); });
}

// One frame: the hearts whose flight is over leave, and the area they all
// covered and cover now is painted again, once.
void BLClikLikeView::advanceFlights()
{
    const qint64 now = platform::Clock::shared().nowMs();
    // Finished flights are dropped only from the front of the list.
    while (!m_heartArray.isEmpty() && now - m_heartArray.first().startMs >= qint64(kFlightSeconds * 1000))
        animationDidStop();
    // The area painted last time is included, so the spots of hearts that moved or left are
    // cleared.
    update(heartsArea(now));
    // Once no flights are left the timer stops, and the next heart starts a new one.
    if (m_heartArray.isEmpty() && m_frameTimer)
        m_frameTimer->invalidate();
    emit frameAdvanced();
}

QRect BLClikLikeView::heartsArea(qint64 nowMs) const
{
    QRect area = m_paintedArea;
    for (const Flight& flight : m_heartArray)
        area |= flight.frameAt(secondsInAir(flight, nowMs)).toAlignedRect();
    return area;
}

void BLClikLikeView::paintEvent(QPaintEvent* event)
{
    platform::View::paintEvent(event);
    const qint64 now = platform::Clock::shared().nowMs();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRect painted;
    for (const Flight& flight : std::as_const(m_heartArray)) {
        const double seconds = secondsInAir(flight, now);
        const QRectF frame = flight.frameAt(seconds);
        const double alpha = flight.alphaAt(seconds);
        // An empty or invisible frame is skipped and left out of the painted area.
        if (frame.isEmpty() || alpha <= 0)
            continue;
        painter.setOpacity(alpha);
        // At full size (all but the pop) the picture is copied, not resampled.
        if (frame.size() == flight.size)
            painter.drawImage(pixelAligned(frame.topLeft(), devicePixelRatioF()), sprite(flight.pictureIndex));
        else
            painter.drawImage(frame, sprite(flight.pictureIndex));
        painted |= frame.toAlignedRect();
    }
    // The painted area is remembered for the next frame's repaint.
    m_paintedArea = painted;
}

// Drawn once per picture and screen scale; a placeholder picture is drawn
// the same way.
const QImage& BLClikLikeView::sprite(int pictureIndex)
{
    const double ratio = devicePixelRatioF();
    // The sprite list is sized to match the number of pictures when it first differs.
    if (m_sprites.size() != m_allLikeImageViewArrays.size())
        m_sprites.resize(m_allLikeImageViewArrays.size());
    QImage& sprite = m_sprites[pictureIndex];
    // A sprite is redrawn when it is empty or the screen scale has changed. For example, a 30 by
    // 30 picture at a scale of 2 becomes 60 by 60 pixels.
    if (sprite.isNull() || sprite.devicePixelRatio() != ratio) {
        const platform::Image& picture = m_allLikeImageViewArrays.at(pictureIndex);
        sprite = QImage((picture.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        sprite.setDevicePixelRatio(ratio);
        // The sprite is cleared to transparent first, so the picture's clear parts stay clear.
        sprite.fill(Qt::transparent);
        QPainter painter(&sprite);
        picture.draw(painter, QRectF(QPointF(0, 0), picture.size()));
    }
    return sprite;
}
