#pragma once
// A carousel: pages side by side (the linear type), one page per item,
// scrolled by dragging or by scrollToItemAtIndex, optionally wrapping
// around so that the item after the last is the first. Item views come
// from the data source, which may get a view back for reuse. The delegate
// answers options (wrap, spacing...) and hears taps, current-item changes
// and drags. The scroll position is counted in items (scrollOffset).
//
// The drag life cycle (beginDragging, dragToOffset, endDragging) is public
// so tests drive it with offsets. Animations run on the shared Scheduler
// and Clock. Main thread only.
#include "platform/ScheduledTask.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/View.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <memory>

namespace platform {

class CarouselView;
class Timer;

class CarouselDataSource {
public:
    virtual ~CarouselDataSource() = default;
    virtual int numberOfItemsInCarousel(CarouselView* carousel) = 0;
    // `reusingView` is a view the carousel no longer shows, or null.
    virtual QWidget* viewForItemAtIndex(CarouselView* carousel, int index, QWidget* reusingView) = 0;
};

class CarouselDelegate {
public:
    enum class Option { Wrap, ShowBackfaces, OffsetMultiplier, VisibleItems, Count, Arc, Angle, Radius, Tilt,
                        Spacing, FadeMin, FadeMax, FadeRange, FadeMinAlpha };
    virtual ~CarouselDelegate() = default;
    virtual double valueForOption(CarouselView* carousel, Option option, double defaultValue) { return defaultValue; }
    virtual bool shouldSelectItemAtIndex(CarouselView* carousel, int index) { return true; }
    virtual void didSelectItemAtIndex(CarouselView* carousel, int index) {}
    virtual void currentItemIndexDidChange(CarouselView* carousel) {}
    virtual void willBeginDragging(CarouselView* carousel) {}
    virtual void didEndDragging(CarouselView* carousel, bool willDecelerate) {}
    virtual void didEndDecelerating(CarouselView* carousel) {}
    virtual void didEndScrollingAnimation(CarouselView* carousel) {}
};

class CarouselView : public View {
    Q_OBJECT
public:
    enum class Type { Linear, Rotary, InvertedRotary, Cylinder, InvertedCylinder, Wheel, InvertedWheel, CoverFlow,
                      CoverFlow2, TimeMachine, InvertedTimeMachine, Custom };

    static constexpr double kScrollDuration = 0.4;
    // A press held this long is no tap.
    static constexpr qint64 kMaximumTapMs = 500;

    explicit CarouselView(QWidget* parent = nullptr);
    ~CarouselView() override;

    CarouselDataSource* dataSource() const { return m_dataSource.get(); }
    void setDataSource(CarouselDataSource* dataSource) { m_dataSource.reset(dataSource); }
    CarouselDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(CarouselDelegate* delegate) { m_delegate.reset(delegate); }

    Type type() const { return m_type; }
    void setType(Type type) { m_type = type; }
    double scrollSpeed() const { return m_scrollSpeed; }
    void setScrollSpeed(double speed) { m_scrollSpeed = speed; }
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate) { m_decelerationRate = rate; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isWrapEnabled() const;

    // Drops every item view and asks the data source again.
    void reloadData();
    int numberOfItems() const { return m_count; }
    int currentItemIndex() const;
    QWidget* currentItemView() const { return itemViewAtIndex(currentItemIndex()); }
    QWidget* itemViewAtIndex(int index) const;
    int indexOfItemView(const QWidget* view) const;
    QList<QWidget*> visibleItemViews() const;
    double itemWidth() const;

    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset);
    void scrollToItemAtIndex(int index, bool animated);
    bool isScrolling() const { return m_animating; }

    // Steps one item forward every interval (0: off, the default); a drag
    // pauses the stepping, which goes on one interval after the finger
    // lifts.
    double autoscrollInterval() const { return m_autoscrollInterval; }
    void setAutoscrollInterval(double seconds);

    bool isDragging() const { return m_dragging; }
    void beginDragging();
    void dragToOffset(double offset);
    void endDragging();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double wrappedOffsetForItem(int index) const;
    double clampedOffset(double offset) const;
    int clampedIndex(int index) const;
    void layoutItems();
    void updateCurrentIndex();
    void startScroll(double to, bool decelerating);
    void scrollStep();

    WeakDelegate<CarouselDataSource> m_dataSource;
    WeakDelegate<CarouselDelegate> m_delegate;
    Type m_type = Type::Linear;
    double m_scrollSpeed = 1.0;
    double m_decelerationRate = 0.95;
    bool m_pagingEnabled = false;
    bool m_scrollEnabled = true;
    int m_count = 0;
    double m_scrollOffset = 0;
    int m_lastIndex = -1;
    QWidget* m_container = nullptr;
    QMap<int, QPointer<QWidget>> m_itemViews;
    QList<QPointer<QWidget>> m_pool;

    bool m_dragging = false;
    double m_dragStartOffset = 0;
    bool m_pressed = false;
    QPointF m_pressPosition;
    qint64 m_pressMs = 0;

    bool m_animating = false;
    bool m_decelerating = false;
    double m_from = 0;
    double m_to = 0;
    qint64 m_startMs = 0;
    ScheduledTask m_tick;
    double m_autoscrollInterval = 0;
    std::unique_ptr<Timer> m_autoscroll;
};

} // namespace platform
