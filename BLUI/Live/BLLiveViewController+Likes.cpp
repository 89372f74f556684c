// Likes: a listener's taps send them (211 first, then 210) and count at
// once; likes of other members count when they arrive and release at most
// one heart per 80 ms. Their count reaches the label with the hearts' next
// frame: hundreds of likes a second cost one repaint per frame for both.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLCore/NSString+BL.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "realtime/BLRoomMessage.h"

#include <utility>

namespace {

constexpr double kLikeAreaWidth = 120;
constexpr double kLikeAreaHeight = 200;
constexpr qint64 kHeartIntervalMs = 80;
// Others' likes may come hundreds a second: their count reaches the label
// once a frame, not once a like (each new text lays the screen out again
// and paints what lies under the label).
constexpr std::chrono::milliseconds kLikeLabelFrame{16};

} // namespace

void BLLiveViewController::setupLikeView(QWidget* parent)
{
    auto* likes = new BLClikLikeView(m_isAnchor);
    likes->setBackgroundColor(Qt::transparent);
    likes->setWidth(kLikeAreaWidth);
    likes->setHeight(kLikeAreaHeight);
    likes->setDelegate(this);
    connect(likes, &BLClikLikeView::frameAdvanced, this, &BLLiveViewController::showPendingLikeNumber);
    platform::addSubview(parent, likes);
    platform::Constraints::make(likes)
        .right(0)
        .bottom(-BLLiveToolBar::kHeight)
        .size(kLikeAreaWidth, kLikeAreaHeight);
    m_clikLikeView = likes;
}

// The like button releases its own heart on a listener's screen.
void BLLiveViewController::likeViewCliked()
{
    resetSubviewState();
    if (!m_isAnchor)
        sendClickLike();
}

void BLLiveViewController::contentViewClick()
{
    resetSubviewState();
    if (m_isAnchor)
        return;
    if (m_clikLikeView)
        m_clikLikeView->createALikeView();
    sendClickLike();
}

void BLLiveViewController::sendClickLike()
{
    ++m_likeNumber;
    updateLikeNumber(m_likeNumber);
    if (!m_clickedLike) {
        m_clickedLike = true;
        sendMessage(BLRoomMessageTypeFirstLike);
    } else {
        sendMessage(BLRoomMessageTypeLike);
    }
}

void BLLiveViewController::showAlikeView()
{
    showAlikeViewInterval(kHeartIntervalMs);
}

void BLLiveViewController::showAlikeViewInterval(qint64 intervalMs)
{
    const double now = platform::Clock::shared().nowMs() / 1000.0;
    const qint64 nowMs = qint64(now * 1000);
    if (m_lastShowLikeAnimationTime == 0 || nowMs - qint64(m_lastShowLikeAnimationTime * 1000) > intervalMs) {
        startLikeViewAnimation();
        m_lastShowLikeAnimationTime = now;
    }
    updateLikeNumberSoon();
}

void BLLiveViewController::startLikeViewAnimation()
{
    if (m_clikLikeView)
        m_clikLikeView->createALikeView();
}

// While hearts fly their next frame shows the count; otherwise a frame's
// time from now does.
void BLLiveViewController::updateLikeNumberSoon()
{
    if (std::exchange(m_likeLabelPending, true))
        return;
    if (m_clikLikeView && !m_clikLikeView->heartArray().isEmpty())
        return;
    platform::dispatch::mainAfter(kLikeLabelFrame, [self = QPointer<BLLiveViewController>(this)] {
        if (self)
            self->showPendingLikeNumber();
    });
}

void BLLiveViewController::showPendingLikeNumber()
{
    if (std::exchange(m_likeLabelPending, false))
        updateLikeNumber(m_likeNumber);
}

void BLLiveViewController::updateLikeNumber(qint64 number)
{
    if (m_likeCountLabel)
        m_likeCountLabel->setText(BLString::stringWithCount(number));
}
