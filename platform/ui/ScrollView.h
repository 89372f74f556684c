#pragma once
// The platform's scroll view: a window onto a content area larger than
// itself, moved by the content offset (the content point shown at the
// view's top left), widened by the content inset, with kinetic scrolling
// (QScroller, dragged with the mouse or a finger), paging, bouncing past
// the edges and the delegate hooks the screens use.
//
// Content goes into contentView(), whose coordinates are content
// coordinates. Views that hang outside the content (refresh header and
// footer) are children of the scroll view itself, placed by their owners
// from the content offset.
//
// The drag life cycle (beginDragging, endDragging, endDecelerating) is
// public so that tests drive the state machines that watch it with content
// offsets instead of real gestures. Animated offsets run on the shared
// Scheduler and Clock, so a ManualTime plays them. Main thread only.
#include "platform/ScheduledTask.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>

class QScroller;

namespace platform {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* scrollView) {}
    virtual void scrollViewWillBeginDragging(ScrollView* scrollView) {}
    virtual void scrollViewDidEndDragging(ScrollView* scrollView, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView* scrollView) {}
    virtual void scrollViewDidEndDecelerating(ScrollView* scrollView) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView* scrollView) {}
};

class ScrollView : public View {
    Q_OBJECT
public:
    enum class PanState { Possible, Began, Ended };

    static constexpr double kAnimationDuration = 0.3;

    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    QWidget* contentView() const { return m_contentView; }

    ScrollViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(ScrollViewDelegate* delegate) { m_delegate.reset(delegate); }

    QPointF contentOffset() const { return m_offset; }
    // Any offset is taken as it is (pulling past the edges is the
    // caller's business); animated, it glides there and then reports
    // scrollViewDidEndScrollingAnimation.
    void setContentOffset(const QPointF& offset, bool animated = false);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);
    EdgeInsets contentInset() const { return m_inset; }
    // A new inset ends a fling or a bounce under way (it was aimed at the
    // old edges); the content then settles within the new ones. A finger
    // still on the content drags on within them.
    void setContentInset(const EdgeInsets& inset);

    // The offsets the content rests between, inset included.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;
    QPointF clampedOffset(const QPointF& offset) const;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled);
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces);
    // Pulling is allowed along the axis even when the content fits.
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool always);
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool always);
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool value) { m_scrollsToTop = value; }

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    PanState panState() const { return m_panState; }

    // The drag life cycle. endDragging settles the content: onto a page
    // when paging, back inside the edges when pulled past them (both
    // decelerate and end with scrollViewDidEndDecelerating); with
    // willDecelerate and nothing to settle the deceleration ends at the
    // next turn of the main queue.
    void beginDragging();
    void endDragging(bool willDecelerate);
    void endDecelerating();

    // The smallest scroll that shows the rectangle (content coordinates).
    void scrollRectToVisible(const QRectF& rect, bool animated);

    // Where a row or item should come to rest; None scrolls as little as
    // shows it. Middle is the collection view's CenteredVertically.
    enum class ScrollPosition { None, Top, Middle, Bottom, Left, CenteredHorizontally, Right, CenteredVertically = Middle };
    void scrollRectToPosition(const QRectF& rect, ScrollPosition position, bool animated);

    // The page nearest to the offset when paging (bounds-sized pages).
    QPointF pagedOffset(const QPointF& offset) const;

signals:
    void contentOffsetChanged(QPointF offset);
    void contentSizeChanged(QSizeF size);
    void contentInsetChanged();
    void panStateChanged(platform::ScrollView::PanState state);

protected:
    // Called after every change of offset, size, inset or bounds: subclasses place
    // their content here.
    virtual void layoutContent() {}

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyOffset(const QPointF& offset);
    void updateContentViewGeometry();
    void updateScroller();
    void startGlide(const QPointF& target, bool followClamp, bool decelerating);
    void glideStep();
    void scrollerStateChanged(int state);
    void endKineticScroll();
    void keepFlickWithinOnePage();

    QWidget* m_contentView = nullptr;
    WeakDelegate<ScrollViewDelegate> m_delegate;
    QPointF m_offset;
    QSizeF m_contentSize;
    EdgeInsets m_inset;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    bool m_scrollsToTop = true;
    bool m_dragging = false;
    bool m_decelerating = false;
    PanState m_panState = PanState::Possible;

    // The running glide (animated offset or settling).
    struct Glide {
        bool active = false;
        QPointF from, to;
        qint64 startMs = 0;
        qint64 durationMs = 0;
        bool followClamp = false;
        bool decelerating = false;
    } m_glide;
    ScheduledTask m_glideTick;
    ScheduledTask m_endDeceleration;
    QPointer<QScroller> m_scroller;
    bool m_scrollerDriving = false;
    bool m_endingKineticScroll = false;
    // Where the finger's drag began (a flick pages from there).
    QPointF m_dragStartOffset;
};

} // namespace platform
