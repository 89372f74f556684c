/*
 * Keeps a content offset and places the content view at minus that offset. The offset is fed from
 * three sources: QScroller's Scroll events during drags and flings, the wheel, and a timed glide
 * for animated offsets and settling. Every change goes through applyOffset, which repositions the
 * content, calls layoutContent, emits the signal and tells the delegate. scrollerStateChanged
 * turns the scroller's states into the drag and deceleration callbacks, and endDragging does the
 * same for drags driven directly; glides and the deferred end of deceleration run on
 * ScheduledTasks and check a QPointer before touching the view. The scroller is made on demand and
 * dropped when scrolling is disabled.
 */
#include "platform/ui/ScrollView.h"

#include "platform/Clock.h"

#include <QEasingCurve>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Only the spacing between glide steps; each step reads elapsed Clock time, so a late step does
// not stretch the glide.
constexpr qint64 kGlideFrameMs = 16;
constexpr double kWheelStep = 40; // points per wheel notch
} // namespace

// updateContentViewGeometry needs m_contentView, made in the initializer list; with the empty
// starting content size the content view begins as large as the scroll view itself.
ScrollView::ScrollView(QWidget* parent)
    : View(parent)
    , m_contentView(new QWidget(this))
{
    m_contentView->setObjectName(QStringLiteral("contentView"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    updateContentViewGeometry();
    updateScroller();
}

ScrollView::~ScrollView()
{
    // updateScroller clears m_scroller whenever it ungrabs, so the gesture is released only if it
    // is still held.
    if (m_scroller)
        QScroller::ungrabGesture(this);
}

QPointF ScrollView::minimumContentOffset() const
{
    // The near insets let the content rest before its origin: a top inset of 60 gives a minimum y
    // of -60.
    return QPointF(-m_inset.left, -m_inset.top);
}

QPointF ScrollView::maximumContentOffset() const
{
    const QPointF min = minimumContentOffset();
    // The far edge is content extent plus far inset minus the view's size, never below the
    // minimum. Example: content 1000 high in a 600 high view gives 400; content 300 high gives
    // -300, so the minimum wins and the axis cannot scroll.
    const double maxX = m_contentSize.width() + m_inset.right - width();
    const double maxY = m_contentSize.height() + m_inset.bottom - height();
    return QPointF(std::max(min.x(), maxX), std::max(min.y(), maxY));
}

QPointF ScrollView::clampedOffset(const QPointF& offset) const
{
    const QPointF min = minimumContentOffset();
    const QPointF max = maximumContentOffset();
    // std::clamp needs min not above max, which maximumContentOffset guarantees.
    return QPointF(std::clamp(offset.x(), min.x(), max.x()), std::clamp(offset.y(), min.y(), max.y()));
}

QPointF ScrollView::pagedOffset(const QPointF& offset) const
{
    QPointF result = offset;
    // Pages are the view's size. Example: width 320 and x 500 give round(1.5625) = 2, so x 640,
    // then clamped to the range.
    if (width() > 0)
        result.setX(std::round(offset.x() / width()) * width());
    // Vertical paging applies only when the content is taller than the view, so a horizontal pager
    // with short content keeps its y.
    if (height() > 0 && m_contentSize.height() > height())
        result.setY(std::round(offset.y() / height()) * height());
    return clampedOffset(result);
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    if (animated) {
        startGlide(offset, false, false);
        return;
    }
    // An immediate offset cancels an animated glide, but a settling glide keeps running and moves
    // the content again on its next step.
    if (m_glide.active && !m_glide.decelerating) {
        m_glide.active = false;
        m_glideTick.cancel();
    }
    applyOffset(offset);
}

void ScrollView::applyOffset(const QPointF& offset)
{
    // Equal offsets return early, so no signal or delegate call fires for a no-op; geometry is
    // updated before layoutContent so subclasses see the new position.
    if (offset == m_offset)
        return;
    m_offset = offset;
    updateContentViewGeometry();
    layoutContent();
    emit contentOffsetChanged(m_offset);
    if (auto* d = m_delegate.get())
        d->scrollViewDidScroll(this);
}

void ScrollView::setContentSize(const QSizeF& size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    updateContentViewGeometry();
    layoutContent();
    // While the scroller is pressed, dragging or scrolling it is handed the new range through a
    // fresh ScrollPrepare event.
    if (m_scroller && m_scroller->state() != QScroller::Inactive)
        m_scroller->resendPrepareEvent();
    emit contentSizeChanged(m_contentSize);
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    // A fling or bounce is stopped where it is; a press or drag only gets the new range resent.
    if (m_scroller && m_scroller->state() == QScroller::Scrolling)
        endKineticScroll();
    else if (m_scroller && m_scroller->state() != QScroller::Inactive)
        m_scroller->resendPrepareEvent();
    emit contentInsetChanged();
    layoutContent();
}

void ScrollView::updateContentViewGeometry()
{
    // The content view is never smaller than the scroll view. Example: offset (0, 120) puts its
    // top at y -120.
    const QSizeF size(std::max(m_contentSize.width(), double(width())),
                      std::max(m_contentSize.height(), double(height())));
    setFrame(m_contentView, QRectF(-m_offset, size));
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    updateContentViewGeometry();
    layoutContent();
    // A resize changes the page width, so the snap positions are rebuilt.
    updateScroller();
}

void ScrollView::setScrollEnabled(bool enabled)
{
    if (m_scrollEnabled == enabled)
        return;
    m_scrollEnabled = enabled;
    // A scroll under way is stopped before updateScroller releases the gesture.
    if (!enabled && m_scroller)
        m_scroller->stop();
    updateScroller();
}

void ScrollView::setPagingEnabled(bool enabled)
{
    m_pagingEnabled = enabled;
    updateScroller();
}

void ScrollView::setBounces(bool bounces)
{
    m_bounces = bounces;
    updateScroller();
}

void ScrollView::setAlwaysBounceVertical(bool always)
{
    m_alwaysBounceVertical = always;
    updateScroller();
}

void ScrollView::setAlwaysBounceHorizontal(bool always)
{
    m_alwaysBounceHorizontal = always;
    updateScroller();
}

// Every setter just stores its flag and calls this; all properties are reapplied each time. The
// QScroller is created only once and its state changes are routed to scrollerStateChanged.
void ScrollView::updateScroller()
{
    if (!m_scrollEnabled) {
        if (m_scroller) {
            QScroller::ungrabGesture(this);
            m_scroller = nullptr;
        }
        return;
    }
    if (!m_scroller) {
        QScroller::grabGesture(this, QScroller::LeftMouseButtonGesture);
        m_scroller = QScroller::scroller(this);
        connect(m_scroller, &QScroller::stateChanged, this,
                [this](QScroller::State state) { scrollerStateChanged(int(state)); });
    }
    QScrollerProperties properties = m_scroller->scrollerProperties();
    // Presses reach the cells and buttons at once; a drag takes over.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    // Resistance while dragged past an edge, and how far a drag or a fling may carry past it, as
    // fractions of the viewport.
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
    properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.4);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.1);
    // With bounces off no axis overshoots; otherwise an always-bounce axis overshoots even when
    // its content fits, and the others only when they can scroll.
    const auto policy = [this](bool always) {
        if (!m_bounces)
            return QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
        return QVariant::fromValue(always ? QScrollerProperties::OvershootAlwaysOn
                                          : QScrollerProperties::OvershootWhenScrollable);
    };
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, policy(m_alwaysBounceVertical));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, policy(m_alwaysBounceHorizontal));
    m_scroller->setScrollerProperties(properties);
    // Paging snaps horizontally at every multiple of the width from 0; no vertical snap positions
    // are set here.
    if (m_pagingEnabled && width() > 0)
        m_scroller->setSnapPositionsX(0, width());
    else
        m_scroller->setSnapPositionsX(QList<qreal>());
}

// A flick of a paging view moves one page, however fast the finger was:
// the kinetic scroll that would carry on past the neighbour of the page the
// drag began on ends at that neighbour instead.
void ScrollView::keepFlickWithinOnePage()
{
    if (!m_pagingEnabled || !m_scroller || width() <= 0)
        return;
    const QPointF final = m_scroller->finalPosition();
    const double page = width();
    // Example: width 320, a drag started at 640 (page 2) and flung toward 1600 (page 5) is clamped
    // to page 3, so the scroller is retargeted to 960 over kAnimationDuration.
    const double startPage = std::round(m_dragStartOffset.x() / page);
    const double finalPage = std::round(final.x() / page);
    const double allowed = std::clamp(finalPage, startPage - 1, startPage + 1);
    if (allowed == finalPage)
        return;
    m_scroller->scrollTo(clampedOffset(QPointF(allowed * page, final.y())), int(kAnimationDuration * 1000));
}

// A fling or a bounce under way was aimed at the edges as they were (a
// refresh opening or closing its room moves them): it ends where the
// content is, without the scroller's last step, and the content settles
// within the edges as they are now (the scroller's Inactive state).
void ScrollView::endKineticScroll()
{
    // While set, event() swallows the Scroll events that stop() may deliver, so the content is not
    // moved by the scroller's final step.
    m_endingKineticScroll = true;
    m_scroller->stop();
    m_endingKineticScroll = false;
}

// Dragging starts a drag and records its start for paging. Scrolling after a drag is a flick: the
// drag ends with willDecelerate true and deceleration begins. Inactive ends a drag that was
// released without a flick, or ends the deceleration.
void ScrollView::scrollerStateChanged(int state)
{
    switch (QScroller::State(state)) {
    case QScroller::Dragging:
        m_scrollerDriving = true;
        m_dragStartOffset = m_offset;
        beginDragging();
        break;
    case QScroller::Scrolling:
        // Scrolling entered without a drag changes no state.
        if (m_dragging) {
            // The flick is limited before any callback runs, while m_dragStartOffset still holds
            // this drag's start.
            keepFlickWithinOnePage();
            m_dragging = false;
            m_panState = PanState::Ended;
            emit panStateChanged(m_panState);
            if (auto* d = m_delegate.get())
                d->scrollViewDidEndDragging(this, true);
            m_decelerating = true;
            if (auto* d = m_delegate.get())
                d->scrollViewWillBeginDecelerating(this);
        }
        break;
    case QScroller::Inactive:
        if (m_dragging) {
            m_dragging = false;
            m_panState = PanState::Ended;
            emit panStateChanged(m_panState);
            if (auto* d = m_delegate.get())
                d->scrollViewDidEndDragging(this, false);
        } else if (m_decelerating) {
            endDecelerating();
        }
        m_scrollerDriving = false;
        // The inset may have changed meanwhile (a refresh began).
        if (clampedOffset(m_offset) != m_offset && !m_glide.active)
            startGlide(clampedOffset(m_offset), true, false);
        break;
    case QScroller::Pressed:
        break;
    }
}

bool ScrollView::event(QEvent* event)
{
    switch (event->type()) {
    // The scroller gets the viewport, the range between the minimum and maximum offsets, and the
    // current position clamped into that range. Returning false while disabled declines the
    // gesture.
    case QEvent::ScrollPrepare: {
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        if (!m_scrollEnabled)
            return false;
        prepare->setViewportSize(size());
        const QPointF min = minimumContentOffset();
        const QPointF max = maximumContentOffset();
        prepare->setContentPosRange(QRectF(min, max));
        prepare->setContentPos(clampedOffset(m_offset));
        prepare->accept();
        return true;
    }
    case QEvent::Scroll: {
        if (m_endingKineticScroll)
            return true;
        auto* scroll = static_cast<QScrollEvent*>(event);
        // The offset includes the overshoot, so content pulled past an edge shows there.
        applyOffset(scroll->contentPos() + scroll->overshootDistance());
        return true;
    }
    default:
        return View::event(event);
    }
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    if (!m_scrollEnabled) {
        event->ignore();
        return;
    }
    // Each 120 units of angle delta is one notch; integer division turns smaller deltas into no
    // step. Example: angleDelta y -240 gives -2 notches, so the offset y grows by 80.
    const QPoint steps = event->angleDelta() / 120;
    QPointF target = m_offset - QPointF(steps.x() * kWheelStep, steps.y() * kWheelStep);
    // Content that fits vertically but is wider than the view turns a vertical wheel into a
    // horizontal scroll, and any horizontal delta is dropped.
    if (m_contentSize.height() <= height() && steps.y() != 0 && m_contentSize.width() > width())
        target = m_offset - QPointF(steps.y() * kWheelStep, 0);
    target = clampedOffset(target);
    // With paging the wheel lands on the nearest page of the clamped target.
    if (m_pagingEnabled)
        target = pagedOffset(target);
    applyOffset(target);
    event->accept();
}

// A drag takes over at once: any glide and any pending end of deceleration are cancelled, and the
// interrupted deceleration ends without scrollViewDidEndDecelerating.
void ScrollView::beginDragging()
{
    if (m_glide.active) {
        m_glide.active = false;
        m_glideTick.cancel();
    }
    m_endDeceleration.cancel();
    m_decelerating = false;
    m_dragging = true;
    m_panState = PanState::Began;
    emit panStateChanged(m_panState);
    if (auto* d = m_delegate.get())
        d->scrollViewWillBeginDragging(this);
}

// The target is the nearest page when paging, otherwise the offset clamped inside the edges.
// Example: a drag released at y -50 with minimum 0 targets 0, so settles is true and the delegate
// hears decelerate even if false was passed.
void ScrollView::endDragging(bool willDecelerate)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_panState = PanState::Ended;
    emit panStateChanged(m_panState);
    QPointF target = clampedOffset(m_offset);
    if (m_pagingEnabled)
        target = pagedOffset(m_offset);
    const bool settles = target != m_offset;
    const bool decelerates = willDecelerate || settles;
    if (auto* d = m_delegate.get())
        d->scrollViewDidEndDragging(this, decelerates);
    if (!decelerates)
        return;
    m_decelerating = true;
    if (auto* d = m_delegate.get())
        d->scrollViewWillBeginDecelerating(this);
    if (settles) {
        // Settling without paging follows the edges as they move; a paging settle holds its
        // computed page.
        startGlide(target, !m_pagingEnabled, true);
    } else {
        QPointer<ScrollView> self(this);
        // With nothing to settle, deceleration ends on the next scheduler turn unless
        // beginDragging cancels it first; the QPointer skips the call if the view is gone.
        m_endDeceleration.schedule(std::chrono::milliseconds(0), [self] {
            if (self)
                self->endDecelerating();
        });
    }
}

void ScrollView::endDecelerating()
{
    // The guard keeps scrollViewDidEndDecelerating to one call per deceleration, whichever of the
    // glide, the scroller or the scheduled task ends it.
    if (!m_decelerating)
        return;
    m_decelerating = false;
    if (auto* d = m_delegate.get())
        d->scrollViewDidEndDecelerating(this);
}

void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated)
{
    QPointF target = m_offset;
    const QRectF visible(m_offset, QSizeF(size()));
    // Bottom and right are applied first and top and left after, so a rectangle larger than the
    // view shows its top left. Example: a 600 high view at offset 0 and a rectangle from y 900 to
    // 1000 give target y 400.
    if (rect.bottom() > visible.bottom())
        target.setY(rect.bottom() - height());
    if (rect.top() < target.y())
        target.setY(rect.top());
    if (rect.right() > visible.right())
        target.setX(rect.right() - width());
    if (rect.left() < target.x())
        target.setX(rect.left());
    setContentOffset(clampedOffset(target), animated);
}

void ScrollView::scrollRectToPosition(const QRectF& rect, ScrollPosition position, bool animated)
{
    // Only the named axis moves; the other keeps the current offset. The result is clamped, so
    // items near the ends stop at the edge.
    QPointF target = m_offset;
    switch (position) {
    case ScrollPosition::None:
        scrollRectToVisible(rect, animated);
        return;
    case ScrollPosition::Top:
        target.setY(rect.top());
        break;
    case ScrollPosition::Middle:
        target.setY(rect.center().y() - height() / 2.0);
        break;
    case ScrollPosition::Bottom:
        target.setY(rect.bottom() - height());
        break;
    case ScrollPosition::Left:
        target.setX(rect.left());
        break;
    case ScrollPosition::CenteredHorizontally:
        // Half of an odd width is not a whole point: an offset rounded the
        // other way shows a sliver of the neighbour.
        target.setX(rect.center().x() - width() / 2.0);
        break;
    case ScrollPosition::Right:
        target.setX(rect.right() - width());
        break;
    }
    setContentOffset(clampedOffset(target), animated);
}

void ScrollView::startGlide(const QPointF& target, bool followClamp, bool decelerating)
{
    // Nothing moves until the first step, one frame out. durationMs is 300 from
    // kAnimationDuration; followClamp makes each step aim at the clamp of the start instead of the
    // target, and decelerating picks the callback that ends it.
    m_glide.active = true;
    m_glide.from = m_offset;
    m_glide.to = target;
    m_glide.startMs = Clock::shared().nowMs();
    m_glide.durationMs = qint64(kAnimationDuration * 1000);
    m_glide.followClamp = followClamp;
    m_glide.decelerating = decelerating;
    QPointer<ScrollView> self(this);
    m_glideTick.schedule(std::chrono::milliseconds(kGlideFrameMs), [self] {
        if (self)
            self->glideStep();
    });
}

void ScrollView::glideStep()
{
    if (!m_glide.active)
        return;
    // Progress comes from Clock time, eased with OutCubic. Example: 150 ms into 300 gives t 0.5
    // and eased 0.875, so a glide from y -80 to 0 sits at -10.
    const qint64 elapsed = Clock::shared().nowMs() - m_glide.startMs;
    const double t = m_glide.durationMs > 0 ? std::clamp(double(elapsed) / m_glide.durationMs, 0.0, 1.0) : 1.0;
    // Settling back inside the edges follows the edges as they are now (a
    // refresh may have opened room meanwhile).
    const QPointF to = m_glide.followClamp ? clampedOffset(m_glide.from) : m_glide.to;
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    applyOffset(m_glide.from + (to - m_glide.from) * eased);
    // The last step lands exactly on the target. It then ends the deceleration for a settle, or
    // reports scrollViewDidEndScrollingAnimation for an animated offset.
    if (t < 1.0) {
        QPointer<ScrollView> self(this);
        m_glideTick.schedule(std::chrono::milliseconds(kGlideFrameMs), [self] {
            if (self)
                self->glideStep();
        });
        return;
    }
    m_glide.active = false;
    if (m_glide.decelerating) {
        endDecelerating();
    } else if (auto* d = m_delegate.get()) {
        d->scrollViewDidEndScrollingAnimation(this);
    }
}

} // namespace platform
