/*
 * Spins a widget by installing a graphics effect that paints the widget's pixmap turned about its
 * centre. The angle comes from the time elapsed since construction, and a repeating timer asks the
 * effect to repaint each frame. The animation is a child of the view with a fixed object name, so
 * of() finds it and add() replaces an existing one. Deleting it stops the timer and takes the
 * effect off the view.
 */
#include "platform/ui/RotationAnimation.h"

#include "platform/Clock.h"
#include "platform/Timer.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace platform {

namespace {

constexpr const char* kAnimationName = "platformRotationAnimation";

// Draws the view, as it would draw itself, turned about its centre.
class RotationEffect final : public QGraphicsEffect {
public:
    RotationEffect(const RotationAnimation& animation, QObject* parent)
        : QGraphicsEffect(parent), m_animation(animation)
    {
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Translating, rotating and translating back turns the drawing about the bounding
        // rectangle's centre instead of the painter's origin.
        painter->translate(centre);
        painter->rotate(m_animation.angleDegrees());
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    // The effect holds a reference, so it must not outlive the animation; the destructor removes
    // it first.
    const RotationAnimation& m_animation;
};

} // namespace

RotationAnimation::RotationAnimation(QWidget* view, double secondsPerTurn)
    : QObject(view), m_view(view), m_secondsPerTurn(secondsPerTurn), m_startMs(Clock::shared().nowMs())
{
    setObjectName(QString::fromLatin1(kAnimationName));
    m_effect = new RotationEffect(*this, view);
    // setGraphicsEffect gives the view ownership of the effect and replaces any earlier effect.
    view->setGraphicsEffect(m_effect);
    m_frameTimer = Timer::scheduledTimer(kFrameSeconds, true, [this](Timer&) {
        if (m_effect)
            m_effect->update();
    });
}

RotationAnimation::~RotationAnimation()
{
    if (m_frameTimer)
        m_frameTimer->invalidate();
    // The effect refers to this animation: it goes first (unless the view,
    // being destroyed, took it already).
    if (m_view && m_effect && m_view->graphicsEffect() == m_effect)
        m_view->setGraphicsEffect(nullptr);
}

RotationAnimation* RotationAnimation::add(QWidget* view, double secondsPerTurn)
{
    // A null view or a non-positive period gives null. Any existing animation on the view is
    // deleted first, so add() never leaves two.
    if (!view || secondsPerTurn <= 0)
        return nullptr;
    removeAll(view);
    return new RotationAnimation(view, secondsPerTurn);
}

void RotationAnimation::removeAll(QWidget* view)
{
    // When the view has no animation, this deletes null, which does nothing.
    delete of(view);
}

RotationAnimation* RotationAnimation::of(const QWidget* view)
{
    if (!view)
        return nullptr;
    return view->findChild<RotationAnimation*>(QString::fromLatin1(kAnimationName), Qt::FindDirectChildrenOnly);
}

double RotationAnimation::angleDegrees() const
{
    const double turns = double(Clock::shared().nowMs() - m_startMs) / 1000.0 / m_secondsPerTurn;
    // The fractional part of the elapsed turns, times 360. Example: 2 s per turn and 3 s elapsed
    // give 1.5 turns, which is 180 degrees.
    return (turns - std::floor(turns)) * 360.0;
}

} // namespace platform
