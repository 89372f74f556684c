/*
 * Lays item views out side by side around a scroll offset counted in items, optionally wrapping
 * past the last item. layoutItems asks the data source only for the items near the offset and
 * hides the views that leave into a pool, offering them back for reuse. Offset changes come from
 * setScrollOffset, eased animations driven by m_tick every frame, mouse drags, or the autoscroll
 * timer. Each of these relayouts and then reports a changed rounded index to the delegate. A drag
 * ends with a settling animation onto a whole item.
 */
#include "platform/ui/CarouselView.h"

#include "platform/Clock.h"
#include "platform/Timer.h"

#include <QEasingCurve>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// About sixty animation steps per second.
constexpr qint64 kFrameMs = 16;
// How many pixels a press must move horizontally before it becomes a drag; a shorter press may
// still count as a tap.
constexpr double kDragSlop = 10;
// A drag further than this part of a page turns the page.
constexpr double kPageTurn = 0.2;

// The result lies in [0, modulus): −1 modulo 5 gives 4. A modulus of zero or less gives 0.
double positiveModulo(double value, double modulus)
{
    if (modulus <= 0)
        return 0;
    const double r = std::fmod(value, modulus);
    return r < 0 ? r + modulus : r;
}
} // namespace

CarouselView::CarouselView(QWidget* parent)
    : View(parent)
    , m_container(new QWidget(this))
{
    m_container->setObjectName(QStringLiteral("itemContainer"));
    setAttribute(Qt::WA_NoMousePropagation, false);
}

CarouselView::~CarouselView() = default;

void CarouselView::setAutoscrollInterval(double seconds)
{
    // Resetting destroys any earlier timer first, so a non-positive interval leaves autoscroll
    // off.
    m_autoscrollInterval = seconds;
    m_autoscroll.reset();
    if (seconds <= 0)
        return;
    m_autoscroll = Timer::scheduledTimer(seconds, true, [this](Timer&) {
        // Ticks are skipped during a drag or with fewer than two items.
        if (!m_dragging && m_count > 1)
            scrollToItemAtIndex(currentItemIndex() + 1, true);
    });
}

void CarouselView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    if (!enabled && m_dragging)
        endDragging();
}

bool CarouselView::isWrapEnabled() const
{
    if (!m_delegate)
        return false;
    // With no delegate, or the default value 0, there is no wrapping.
    return m_delegate->valueForOption(const_cast<CarouselView*>(this), CarouselDelegate::Option::Wrap, 0) != 0;
}

double CarouselView::itemWidth() const
{
    // Never zero, because drags and taps divide by it.
    return width() > 0 ? width() : 1;
}

int CarouselView::clampedIndex(int index) const
{
    if (m_count <= 0)
        return 0;
    // Example with 5 items and wrapping: index 6 gives 1 and −1 gives 4. Without wrapping, both
    // clamp to 4 and 0.
    if (isWrapEnabled())
        return int(positiveModulo(index, m_count));
    return std::clamp(index, 0, m_count - 1);
}

double CarouselView::clampedOffset(double offset) const
{
    if (m_count <= 0)
        return 0;
    if (isWrapEnabled())
        return positiveModulo(offset, m_count);
    return std::clamp(offset, 0.0, double(m_count - 1));
}

int CarouselView::currentItemIndex() const
{
    // Offset 2.4 gives item 2 and 2.5 gives item 3.
    return clampedIndex(int(std::lround(m_scrollOffset)));
}

QWidget* CarouselView::itemViewAtIndex(int index) const
{
    // Null for an item that is off screen and so has no view.
    return m_itemViews.value(index);
}

int CarouselView::indexOfItemView(const QWidget* view) const
{
    for (auto it = m_itemViews.cbegin(); it != m_itemViews.cend(); ++it) {
        if (it.value() == view)
            return it.key();
    }
    return -1;
}

QList<QWidget*> CarouselView::visibleItemViews() const
{
    QList<QWidget*> views;
    for (const auto& view : m_itemViews) {
        if (view)
            views.append(view);
    }
    return views;
}

void CarouselView::reloadData()
{
    // Both shown and pooled views go, so the data source offers no old view for reuse after a
    // reload.
    for (const auto& view : std::as_const(m_itemViews)) {
        if (view)
            view->deleteLater();
    }
    for (const auto& view : std::as_const(m_pool)) {
        if (view)
            view->deleteLater();
    }
    m_itemViews.clear();
    m_pool.clear();
    m_count = m_dataSource ? std::max(0, m_dataSource->numberOfItemsInCarousel(this)) : 0;
    // Keeps the offset valid for the new count: without wrapping, offset 7 with 3 items becomes 2.
    m_scrollOffset = clampedOffset(m_scrollOffset);
    // The delegate is not told about an index change caused by a reload.
    m_lastIndex = currentItemIndex();
    layoutItems();
}

double CarouselView::wrappedOffsetForItem(int index) const
{
    double offset = index - m_scrollOffset;
    if (isWrapEnabled() && m_count > 0) {
        // The nearest copy of the item, ahead or behind.
        offset = positiveModulo(offset + m_count / 2.0, m_count) - m_count / 2.0;
    }
    return offset;
}

void CarouselView::layoutItems()
{
    // The container fills the view even when there are no items.
    setFrame(m_container, bounds(this));
    if (!m_dataSource || m_count <= 0)
        return;
    const double w = itemWidth();
    const double spacing = m_delegate ? m_delegate->valueForOption(this, CarouselDelegate::Option::Spacing, 1.0) : 1.0;
    // Reach is in items: half the view in spaced item widths, plus one. With spacing 1 it is 1.5,
    // so offset 2 lays out items 1, 2 and 3.
    const double reach = width() / (w * spacing) / 2 + 1;
    QList<int> wanted;
    for (int i = 0; i < m_count; ++i) {
        if (std::abs(wrappedOffsetForItem(i)) < reach)
            wanted.append(i);
    }
    // Views that left the screen wait for reuse.
    for (auto it = m_itemViews.begin(); it != m_itemViews.end();) {
        if (!wanted.contains(it.key()) || !it.value()) {
            if (it.value()) {
                it.value()->hide();
                m_pool.append(it.value());
            }
            it = m_itemViews.erase(it);
        } else {
            ++it;
        }
    }
    for (int index : wanted) {
        if (!m_itemViews.contains(index)) {
            QWidget* reusing = nullptr;
            // Skips pooled entries whose view has since been destroyed.
            while (!m_pool.isEmpty() && !reusing)
                reusing = m_pool.takeLast();
            QWidget* view = m_dataSource->viewForItemAtIndex(this, index, reusing);
            // If the data source made a different view, the one offered stays in the pool.
            if (reusing && reusing != view)
                m_pool.append(reusing);
            // The index stays without a view and is asked for again on the next layout.
            if (!view)
                continue;
            if (view->parentWidget() != m_container)
                view->setParent(m_container);
            view->show();
            m_itemViews.insert(index, view);
        }
        QWidget* view = m_itemViews.value(index);
        const QRectF f = frame(view);
        // A view keeps its own size if it has one; otherwise it gets the item width and the full
        // height.
        const double viewWidth = f.width() > 0 ? f.width() : w;
        const double viewHeight = f.height() > 0 ? f.height() : height();
        // Example: width 300, view width 300, spacing 1, item offset 1 gives x 300, one page to
        // the right.
        const double x = wrappedOffsetForItem(index) * w * spacing + (width() - viewWidth) / 2;
        setFrame(view, QRectF(x, (height() - viewHeight) / 2, viewWidth, viewHeight));
    }
}

void CarouselView::updateCurrentIndex()
{
    const int index = currentItemIndex();
    if (index == m_lastIndex)
        return;
    m_lastIndex = index;
    if (auto* d = m_delegate.get())
        d->currentItemIndexDidChange(this);
}

void CarouselView::setScrollOffset(double offset)
{
    // With wrapping the offset is stored unreduced so drags and animations run on smoothly past
    // the end.
    m_scrollOffset = isWrapEnabled() ? offset : clampedOffset(offset);
    layoutItems();
    updateCurrentIndex();
}

void CarouselView::scrollToItemAtIndex(int index, bool animated)
{
    if (m_count <= 0)
        return;
    double target;
    if (isWrapEnabled()) {
        const int from = currentItemIndex();
        const int to = clampedIndex(index);
        int distance = to - from;
        // The shorter way round.
        if (std::abs(distance) > m_count / 2.0)
            distance += distance > 0 ? -m_count : m_count;
        // Measured from the unreduced offset, so the animation does not jump back into range
        // first.
        target = std::round(m_scrollOffset) + distance;
    } else {
        target = clampedIndex(index);
    }
    if (!animated) {
        m_animating = false;
        m_tick.cancel();
        setScrollOffset(target);
        // After the jump the offset is reduced into range.
        m_scrollOffset = clampedOffset(m_scrollOffset);
        return;
    }
    startScroll(target, false);
}

void CarouselView::startScroll(double to, bool decelerating)
{
    m_animating = true;
    m_decelerating = decelerating;
    m_from = m_scrollOffset;
    m_to = to;
    m_startMs = Clock::shared().nowMs();
    // The weak pointer drops a tick that fires after the view is gone.
    QPointer<CarouselView> self(this);
    m_tick.schedule(std::chrono::milliseconds(kFrameMs), [self] {
        if (self)
            self->scrollStep();
    });
}

void CarouselView::scrollStep()
{
    if (!m_animating)
        return;
    const double elapsed = double(Clock::shared().nowMs() - m_startMs) / 1000.0;
    // Example: 0.2 s into the 0.4 s scroll gives t = 0.5, which InOutQuad maps to 0.5, halfway
    // between m_from and m_to.
    const double t = std::clamp(elapsed / kScrollDuration, 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
    m_scrollOffset = m_from + (m_to - m_from) * eased;
    layoutItems();
    updateCurrentIndex();
    if (t < 1.0) {
        QPointer<CarouselView> self(this);
        m_tick.schedule(std::chrono::milliseconds(kFrameMs), [self] {
            if (self)
                self->scrollStep();
        });
        return;
    }
    m_animating = false;
    // The final frame reduces the offset into range and lays out again before the delegate hears
    // which kind of scroll ended.
    m_scrollOffset = clampedOffset(m_scrollOffset);
    layoutItems();
    updateCurrentIndex();
    if (auto* d = m_delegate.get()) {
        if (m_decelerating)
            d->didEndDecelerating(this);
        else
            d->didEndScrollingAnimation(this);
    }
    m_decelerating = false;
}

void CarouselView::beginDragging()
{
    if (!m_scrollEnabled || m_dragging)
        return;
    // A drag stops a running animation where it is, and dragging continues from that offset.
    m_animating = false;
    m_tick.cancel();
    m_dragging = true;
    m_dragStartOffset = m_scrollOffset;
    // Autoscroll pauses by moving its fire date far away; endDragging sets it one interval after
    // release.
    if (m_autoscroll)
        m_autoscroll->setFireDateMs(Timer::kDistantFuture);
    if (auto* d = m_delegate.get())
        d->willBeginDragging(this);
}

void CarouselView::dragToOffset(double offset)
{
    if (!m_dragging)
        return;
    setScrollOffset(offset);
}

void CarouselView::endDragging()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_autoscroll)
        m_autoscroll->setFireDateMs(Clock::shared().nowMs() + qint64(m_autoscrollInterval * 1000));
    // By default the drag settles on the nearest item.
    double target = std::round(m_scrollOffset);
    if (m_pagingEnabled) {
        const double moved = m_scrollOffset - m_dragStartOffset;
        // With paging, a move of at least 0.2 but under one item turns the page in the drag
        // direction. Example: start 2, offset 2.3 settles on 3 instead of rounding back to 2.
        if (std::abs(moved) >= kPageTurn && std::abs(moved) < 1)
            target = moved > 0 ? std::ceil(m_scrollOffset) : std::floor(m_scrollOffset);
    }
    if (!isWrapEnabled())
        target = std::clamp(target, 0.0, double(std::max(0, m_count - 1)));
    // False when the drag already rests on an item or there are no items; the delegate learns
    // whether a deceleration follows.
    const bool settles = m_count > 0 && target != m_scrollOffset;
    if (auto* d = m_delegate.get())
        d->didEndDragging(this, settles);
    if (settles)
        startScroll(target, true);
}

void CarouselView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutItems();
}

void CarouselView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressPosition = event->position();
    m_pressMs = Clock::shared().nowMs();
    event->accept();
}

void CarouselView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const double dx = event->position().x() - m_pressPosition.x();
    // Dragging starts only past the slop and only while scrolling is enabled.
    if (!m_dragging && std::abs(dx) > kDragSlop && m_scrollEnabled)
        beginDragging();
    if (m_dragging)
        dragToOffset(m_dragStartOffset - dx / itemWidth());
}

void CarouselView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_dragging) {
        endDragging();
        return;
    }
    // Long presses and empty carousels select nothing.
    if (Clock::shared().nowMs() - m_pressMs >= kMaximumTapMs || m_count <= 0)
        return;
    // The item under the touch.
    const double w = itemWidth();
    // Example: width 300, tap at x 280, offset 2 gives (280 − 150) / 300 ≈ 0.43, which rounds to
    // item 2. Spacing is not taken into account.
    const double offsetFromCentre = (event->position().x() - width() / 2) / w;
    const int index = clampedIndex(int(std::lround(m_scrollOffset + offsetFromCentre)));
    if (auto* d = m_delegate.get(); d && d->shouldSelectItemAtIndex(this, index))
        d->didSelectItemAtIndex(this, index);
}

} // namespace platform
