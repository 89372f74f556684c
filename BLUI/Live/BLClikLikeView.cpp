#include "BLUI/Live/BLClikLikeView.h"

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"

#include <QMouseEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

QPointF quadraticPoint(const QPointF& start, const QPointF& control, const QPointF& end, double t)
{
    const double u = 1 - t;
    return u * u * start + 2 * u * t * control + t * t * end;
}

} // namespace

BLClikLikeView::BLClikLikeView(bool isAnchor, QWidget* parent)
    : platform::View(parent), m_isAnchor(isAnchor), m_random([] { return QRandomGenerator::global()->generate(); })
{
    setObjectName(QStringLiteral("clikLikeView"));
    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer*) { tapped(); });
    tap->attachTo(this);
    for (int i = 1; i <= kHeartPictureCount; ++i)
        m_allLikeImageViewArrays << platform::Image::named(QStringLiteral("pic_good%1").arg(i));
}

BLClikLikeView::~BLClikLikeView() = default;

quint32 BLClikLikeView::randomBelow(quint32 random, qint64 bound)
{
    return bound > 0 ? quint32(random % quint64(bound)) : 0;
}

void BLClikLikeView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void BLClikLikeView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BLClikLikeView::tapped()
{
    auto* delegate = m_delegate.get();
    if (delegate && delegate->answersLikeViewCliked())
        delegate->likeViewCliked();
    if (!m_isAnchor)
        createALikeView();
}

void BLClikLikeView::createALikeView()
{
    const platform::Image& picture =
        m_allLikeImageViewArrays.at(int(randomBelow(m_random(), m_allLikeImageViewArrays.size())));
    auto* heart = new platform::ImageView(picture);
    heart->setObjectName(QStringLiteral("heart"));
    m_newHeartWidth = picture.size().width();
    m_newHeartHeight = picture.size().height();

    Flight flight;
    flight.heart = heart;
    flight.start = QPointF(std::floor(m_width / 2), std::floor(m_height - m_newHeartHeight));
    const quint32 r = randomBelow(m_random(), qint64(1.5 * m_width));
    const double controlX = m_width / 2 + ((r % 2 == 0) ? double(r) : -double(r));
    const double controlY = m_height / 4 + randomBelow(m_random(), qint64(m_height / 2));
    flight.control = QPointF(controlX, controlY);
    flight.end = QPointF(randomBelow(m_random(), qint64(m_width)), 0);
    flight.startMs = platform::Clock::shared().nowMs();
    m_heartArray << flight;

    platform::addSubview(this, heart);
    placeHeart(flight, 0);
    heart->show();
    ensureFrameTimer();
}

void BLClikLikeView::animationDidStop()
{
    if (m_heartArray.isEmpty())
        return;
    const Flight oldest = m_heartArray.takeFirst();
    if (oldest.heart) {
        oldest.heart->hide();
        oldest.heart->deleteLater();
    }
}

void BLClikLikeView::ensureFrameTimer()
{
    if (m_frameTimer && m_frameTimer->isValid())
        return;
    m_frameTimer = platform::Timer::scheduledTimer(kFrameSeconds, true, [this](platform::Timer&) { advanceFlights(); });
}

void BLClikLikeView::advanceFlights()
{
    const qint64 now = platform::Clock::shared().nowMs();
    while (!m_heartArray.isEmpty() && now - m_heartArray.first().startMs >= qint64(kFlightSeconds * 1000))
        animationDidStop();
    for (const Flight& flight : std::as_const(m_heartArray))
        placeHeart(flight, (now - flight.startMs) / 1000.0);
    if (m_heartArray.isEmpty() && m_frameTimer)
        m_frameTimer->invalidate();
}

// The heart's centre follows the curve; it pops to full size, then fades.
void BLClikLikeView::placeHeart(const Flight& flight, double elapsedSeconds)
{
    if (!flight.heart)
        return;
    const double t = std::clamp(elapsedSeconds / kFlightSeconds, 0.0, 1.0);
    const double scale = std::clamp(elapsedSeconds / kPopSeconds, 0.0, 1.0);
    const QSizeF size = flight.heart->image().size() * scale;
    const QPointF centre = quadraticPoint(flight.start, flight.control, flight.end, t);
    platform::setFrame(flight.heart, QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size));
    const double fade = (elapsedSeconds - kFadeStartSeconds) / kFadeSeconds;
    platform::setAlpha(flight.heart, 1.0 - std::clamp(fade, 0.0, 1.0));
}
