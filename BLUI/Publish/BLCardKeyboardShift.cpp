/*
 * Moves a card group's top constraint up when the keyboard would cover or crowd the button below
 * it, and back to rest when the keyboard hides. attach stores weak pointers to the three views;
 * start registers the keyboard observers on short screens only. Both notifications feed
 * setViewFrameForConflictKeyBoardHeight, which measures the shift from the rest position, and
 * moveGroupTop animates the page's relayout. stop drops the observers and any pending first move,
 * and the destructor calls it.
 */
#include "BLUI/Publish/BLCardKeyboardShift.h"

#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Publish/BLOnboardingViews.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"

#include <chrono>

BLCardKeyboardShift::BLCardKeyboardShift(Style style)
    : m_style(style)
    , m_groupTop(BLOnboardingViews::kGroupTop)
{
}

BLCardKeyboardShift::~BLCardKeyboardShift()
{
    stop();
}

bool BLCardKeyboardShift::isSmallScreen()
{
    return BLScreenSize::isShort();
}

void BLCardKeyboardShift::attach(QWidget* pageView, QWidget* group, QWidget* button)
{
    m_pageView = pageView;
    m_group = group;
    m_button = button;
}

void BLCardKeyboardShift::start()
{
    if (!isSmallScreen())
        return;
    auto& centre = platform::NotificationCenter::defaultCenter();
    m_willShow = platform::ObserverToken(centre.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillShowNotification),
        [this](const platform::Notification& note) {
            keyboardWillShow(platform::Keyboard::frameEnd(note).height());
        }));
    m_willHide = platform::ObserverToken(centre.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillHideNotification),
        [this](const platform::Notification&) { keyboardWillHide(); }));
}

void BLCardKeyboardShift::stop()
{
    m_willShow.reset();
    m_willHide.reset();
    if (m_delayed) {
        platform::dispatch::cancel(m_delayed);
        m_delayed = 0;
    }
}

void BLCardKeyboardShift::keyboardWillShow(double keyboardHeight)
{
    const double height = keyboardHeight > 0 ? keyboardHeight : kDefaultKeyboardHeight;
    // Only the first will-show is deferred: m_isFirst is set false here and nowhere set back, so
    // later will-shows, even after stop and start, adjust at once.
    if (!m_isFirst) {
        setViewFrameForConflictKeyBoardHeight(height);
        return;
    }
    m_isFirst = false;
    // The shift lives as long as its page; stop() cancels the late move.
    m_delayed = platform::dispatch::mainAfter(std::chrono::milliseconds(kFirstDelayMs), [this, height] {
        m_delayed = 0;
        setViewFrameForConflictKeyBoardHeight(height);
    });
}

void BLCardKeyboardShift::keyboardWillHide()
{
    setViewFrameForConflictKeyBoardHeight(0);
}

void BLCardKeyboardShift::setViewFrameForConflictKeyBoardHeight(double keyboardHeight)
{
    if (!m_button || !m_pageView)
        return;
    if (keyboardHeight <= 0) {
        moveGroupTop(BLOnboardingViews::kGroupTop);
        return;
    }
    // Where the button's bottom lies with the group at rest.
    const double restBottom
        = platform::frame(m_button).bottom() - (m_groupTop - BLOnboardingViews::kGroupTop);
    const double screenHeight = platform::mainScreenBounds().height();
    // A rest bottom of 540, a 216-point keyboard and a 568-point screen give 188 points covered
    // and a shift of 197 with the 9-point margin.
    const double covered = restBottom + keyboardHeight - screenHeight;
    const double shift = covered + m_style.margin;
    // With moveOnlyWhenCovered the group moves only when the button is actually hidden; otherwise
    // it also moves when the gap is smaller than the margin.
    if (m_style.moveOnlyWhenCovered ? covered <= 0 : shift <= 0)
        return;
    moveGroupTop(BLOnboardingViews::kGroupTop - shift);
}

void BLCardKeyboardShift::moveGroupTop(double top)
{
    if (!m_group || !m_pageView)
        return;
    m_groupTop = top;
    platform::Constraints::make(m_group).top(top);
    // The animation holds the page weakly, so it relays out nothing once the page has gone.
    QPointer<QWidget> pageView = m_pageView;
    platform::animate(m_style.duration, [pageView] {
        if (pageView)
            platform::layoutIfNeeded(pageView);
    });
}
