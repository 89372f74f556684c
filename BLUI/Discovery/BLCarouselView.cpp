/*
 * Drives a wrapping, paged carousel of banner pages, with a page-dot control and a repeating timer
 * that advances it. The owner sets the page count: two or more pages turn the timer, the dots and
 * scrolling on, and fewer turn them off. The carousel then asks back for the count and for page
 * views. Each fill, tap and page change goes to the single event callback with its index. Drags
 * and long presses pause the timer, and the destructor stops it.
 */
#include "BLUI/Discovery/BLCarouselView.h"

#include "BLCore/NSTimer+BL.h"
#include "BLUI/Discovery/BLCarouselWrapperView.h"
#include "platform/Timer.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PageControl.h"

#include <algorithm>
#include <climits>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double scrollSpeed = 2.0;
    double decelerationRate = 1.0;
    double dotsBottom = 8;
    double dotsSideMargin = 40;
    double dotsHeight = 12;
    float heightRatio = 280.0f / 690.0f;
} kCarouselStyle;

} // namespace

BLCarouselView::BLCarouselView()
{
    setup();
}

BLCarouselView::~BLCarouselView()
{
    // The timer's action calls step on this view, so the timer is stopped before the view goes.
    BLTimer::stopTimer(m_timer.get());
}

double BLCarouselView::height()
{
    // Example: a screen 375 points wide gives 375 × 0.4058 ≈ 152.2 points.
    return platform::mainScreenBounds().width() * double(kCarouselStyle.heightRatio);
}

void BLCarouselView::setup()
{
    setObjectName(QStringLiteral("carouselView"));
    auto* carousel = new platform::CarouselView;
    carousel->setObjectName(QStringLiteral("carousel"));
    carousel->setScrollEnabled(false);
    carousel->setType(platform::CarouselView::Type::Linear);
    carousel->setScrollSpeed(kCarouselStyle.scrollSpeed);
    carousel->setDecelerationRate(kCarouselStyle.decelerationRate);
    carousel->setPagingEnabled(true);
    carousel->setDelegate(this);
    carousel->setDataSource(this);
    platform::addSubview(this, carousel);
    platform::Constraints::make(carousel).edges();
    carousel->setScrollEnabled(true);
    carousel->scrollToItemAtIndex(1, true);
    m_carousel = carousel;

    auto* dots = new platform::PageControl;
    dots->setObjectName(QStringLiteral("pageControl"));
    dots->setCurrentPage(0);
    dots->setPageIndicatorImage(platform::Image::named(QString::fromLatin1(kDotImage)));
    dots->setCurrentPageIndicatorImage(platform::Image::named(QString::fromLatin1(kCurrentDotImage)));
    platform::addSubview(this, dots);
    // Centred, 8 points above the bottom, the screen's width less 40 and 12 points high; raised so
    // it draws over the pages.
    platform::Constraints::make(dots).centerX().bottom(-kCarouselStyle.dotsBottom)
        .size(platform::mainScreenBounds().width() - kCarouselStyle.dotsSideMargin, kCarouselStyle.dotsHeight);
    dots->show();
    dots->raise();
    m_pageControl = dots;

    // No page count is set yet, so the timer runs and fire() steps once straight away;
    // setPagesCount later stops it if there are fewer than two pages.
    startTimer();
    m_timer->fire();
}

void BLCarouselView::startTimer()
{
    // Replaces any earlier timer; the new one repeats every m_animationDuration seconds, 3.0 by
    // default.
    m_timer = platform::Timer::scheduledTimer(m_animationDuration, true, [this](platform::Timer&) { step(); });
}

void BLCarouselView::setPagesCount(qint64 count)
{
    m_totalPagesCount = count;
    m_pageControl->setNumberOfPages(int(std::clamp<qint64>(count, 0, INT_MAX)));
    // Example: 1 page stops the timer, hides the dots and turns off scrolling. A later count of 3
    // starts a new timer if the old one is gone or no longer valid.
    const bool scrolls = count > 1;
    if (!scrolls)
        BLTimer::stopTimer(m_timer.get());
    else if (!m_timer || !m_timer->isValid())
        startTimer();
    m_pageControl->setHidden(!scrolls);
    m_carousel->setScrollEnabled(scrolls);
}

void BLCarouselView::reloadData()
{
    m_carousel->reloadData();
}

void BLCarouselView::step()
{
    const qint64 current = m_carousel->currentItemIndex();
    // With 3 pages, index 0 goes to 1, 1 to 2 and 2 to 3; an index of 3 or more asks for 3 again.
    const qint64 target = current < m_totalPagesCount ? current + 1 : m_totalPagesCount;
    m_carousel->scrollToItemAtIndex(int(target), true);
}

void BLCarouselView::longTapGestureAction(platform::GestureRecognizer* recognizer)
{
    // Other gesture states leave the timer as it is.
    if (recognizer->state() == platform::GestureRecognizer::State::Began)
        BLTimer::pauseTimer(m_timer.get());
    else if (recognizer->state() == platform::GestureRecognizer::State::Ended)
        BLTimer::resumeTimer(m_timer.get());
}

int BLCarouselView::numberOfItemsInCarousel(platform::CarouselView*)
{
    return int(std::clamp<qint64>(m_totalPagesCount, 0, INT_MAX));
}

QWidget* BLCarouselView::viewForItemAtIndex(platform::CarouselView*, int index, QWidget* reusingView)
{
    QWidget* page = reusingView;
    if (!page) {
        page = new BLCarouselWrapperView;
        // A new page gets the screen's width and the carousel's height, plus its own long-press
        // recognizer, once. A reused page keeps both, and either kind is refilled through the
        // FillPage event.
        platform::setFrame(page, QRectF(0, 0, platform::mainScreenBounds().width(), height()));
        platform::addGestureRecognizer(
            page, new platform::LongPressGestureRecognizer(
                      [this](platform::GestureRecognizer* recognizer) { longTapGestureAction(recognizer); }));
    }
    report(page, FillPage, index);
    return page;
}

double BLCarouselView::valueForOption(platform::CarouselView* carousel, Option option, double defaultValue)
{
    switch (option) {
    case Option::Wrap:
        return 1;
    case Option::Spacing:
        return 1.0;
    case Option::FadeMax:
        // Setup makes the carousel Linear, so this falls back to the default unless the type is
        // changed to Custom.
        return carousel->type() == platform::CarouselView::Type::Custom ? 0 : defaultValue;
    default:
        return defaultValue;
    }
}

void BLCarouselView::didSelectItemAtIndex(platform::CarouselView* carousel, int index)
{
    report(carousel->currentItemView(), TapPage, index);
}

void BLCarouselView::currentItemIndexDidChange(platform::CarouselView* carousel)
{
    m_pageControl->setCurrentPage(carousel->currentItemIndex());
    report(carousel->currentItemView(), PageChanged, carousel->currentItemIndex());
}

void BLCarouselView::willBeginDragging(platform::CarouselView*)
{
    BLTimer::pauseTimer(m_timer.get());
}

void BLCarouselView::didEndDragging(platform::CarouselView*, bool)
{
    BLTimer::resumeTimerAfterTimeInterval(m_timer.get(), m_animationDuration);
}

void BLCarouselView::report(QWidget* pageView, PageEvent event, int index)
{
    if (m_block)
        m_block(pageView, event, index);
}
