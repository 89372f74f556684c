#pragma once
// The banner carousel of the feed header: wrapping, paged, linear pages
// with image dots, stepped forward by a repeating timer every 3.0 s. A drag
// pauses the timer until 3.0 s after the finger lifts; a long press pauses
// it until its release, which steps at once. With one page or none there
// is no timer, no dots and no dragging; two or more pages bring them back.
//
// Page events go to one callback: 0 a page view is about to show an item
// and must be filled, 1 the current page was tapped, 2 the current page
// changed. The timer runs on the shared clock (platform::Timer) and goes
// with the view. Main thread only.
#include "platform/ui/PageControl.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/View.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace platform {
class GestureRecognizer;
class Timer;
} // namespace platform

class BLCarouselView : public platform::View,
                       public platform::CarouselDataSource,
                       public platform::CarouselDelegate {
    Q_OBJECT
public:
    enum PageEvent { FillPage = 0, TapPage = 1, PageChanged = 2 };
    using Block = std::function<void(QWidget* pageView, int pageEvent, int index)>;

    static constexpr double kAnimationDuration = 3.0;
    static constexpr const char* kDotImage = "banner_above_default";
    static constexpr const char* kCurrentDotImage = "banner_above_selected";

    BLCarouselView();
    ~BLCarouselView() override;

    // The screen's width × 280/690, the ratio in single precision.
    static double height();

    void setPagesCount(qint64 count);
    qint64 totalPagesCount() const { return m_totalPagesCount; }
    void reloadData();
    void setEventBlock(Block block) { m_block = std::move(block); }
    // One timer tick: the next page, the first after the last.
    void step();
    void longTapGestureAction(platform::GestureRecognizer* recognizer);

    platform::CarouselView* carousel() const { return m_carousel; }
    platform::PageControl* pageControl() const { return m_pageControl; }
    platform::Timer* timer() const { return m_timer.get(); }
    double animationDuration() const { return m_animationDuration; }

    int numberOfItemsInCarousel(platform::CarouselView* carousel) override;
    QWidget* viewForItemAtIndex(platform::CarouselView* carousel, int index, QWidget* reusingView) override;
    double valueForOption(platform::CarouselView* carousel, Option option, double defaultValue) override;
    void didSelectItemAtIndex(platform::CarouselView* carousel, int index) override;
    void currentItemIndexDidChange(platform::CarouselView* carousel) override;
    void willBeginDragging(platform::CarouselView* carousel) override;
    void didEndDragging(platform::CarouselView* carousel, bool willDecelerate) override;

private:
    void setup();
    void startTimer();
    void report(QWidget* pageView, PageEvent event, int index);

    QPointer<platform::CarouselView> m_carousel;
    QPointer<platform::PageControl> m_pageControl;
    Block m_block;
    std::unique_ptr<platform::Timer> m_timer;
    double m_animationDuration = kAnimationDuration;
    qint64 m_totalPagesCount = 0;
};
