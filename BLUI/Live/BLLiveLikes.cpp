#include "BLUI/Live/BLLiveLikes.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveToolBar.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BLMessage.h"
#include "realtime/BLRoomMessage.h"

#include <utility>

namespace {

// The look: sizes in points.
constexpr struct {
    double areaWidth = 120;
    double areaHeight = 200;
} kLiveLikesStyle;

// How often others' likes show, apart from the look.
constexpr struct {
    // At most one heart this often.
    qint64 heartIntervalMs = 80;
    // Others' likes may come hundreds a second: their count reaches the
    // label once a frame, not once a like (each new text lays the screen
    // out again and paints what lies under the label).
    std::chrono::milliseconds labelFrame{16};
} kLiveLikesTiming;

} // namespace

BLLiveLikes::BLLiveLikes(BLLiveRoomFlow& flow, bool isAnchor, qint64 likeNumber, QObject* parent)
    : QObject(parent), m_flow(flow), m_isAnchor(isAnchor), m_likeNumber(likeNumber)
{
}

void BLLiveLikes::setupLikeView(QWidget* parent)
{
    auto* likes = new BLClikLikeView(m_isAnchor);
    likes->setBackgroundColor(Qt::transparent);
    likes->setWidth(kLiveLikesStyle.areaWidth);
    likes->setHeight(kLiveLikesStyle.areaHeight);
    likes->setDelegate(this);
    connect(likes, &BLClikLikeView::frameAdvanced, this, &BLLiveLikes::showPendingLikeNumber);
    platform::addSubview(parent, likes);
    platform::Constraints::make(likes)
        .right(0)
        .bottom(-BLLiveToolBar::kHeight)
        .size(kLiveLikesStyle.areaWidth, kLiveLikesStyle.areaHeight);
    m_clikLikeView = likes;
}

void BLLiveLikes::likeViewCliked()
{
    emit touched();
    if (!m_isAnchor)
        sendClickLike();
}

void BLLiveLikes::contentTapped()
{
    if (m_isAnchor)
        return;
    if (m_clikLikeView)
        m_clikLikeView->createALikeView();
    sendClickLike();
}

void BLLiveLikes::sendClickLike()
{
    ++m_likeNumber;
    updateLikeNumber(m_likeNumber);
    m_flow.sendMessage(std::exchange(m_clickedLike, true) ? BLRoomMessageTypeLike : BLRoomMessageTypeFirstLike);
}

void BLLiveLikes::receivedLike(const BLMessage& message)
{
    if (message.senderID == BLUserInfo::uidString())
        return;
    ++m_likeNumber;
    showAlikeView();
}

void BLLiveLikes::showAlikeView()
{
    showAlikeViewInterval(kLiveLikesTiming.heartIntervalMs);
}

void BLLiveLikes::showAlikeViewInterval(qint64 intervalMs)
{
    const double now = platform::Clock::shared().nowMs() / 1000.0;
    const qint64 nowMs = qint64(now * 1000);
    if (m_lastShowLikeAnimationTime == 0 || nowMs - qint64(m_lastShowLikeAnimationTime * 1000) > intervalMs) {
        startLikeViewAnimation();
        m_lastShowLikeAnimationTime = now;
    }
    updateLikeNumberSoon();
}

void BLLiveLikes::startLikeViewAnimation()
{
    if (m_clikLikeView)
        m_clikLikeView->createALikeView();
}

// While hearts fly their next frame shows the count; otherwise a frame's
// time from now does.
void BLLiveLikes::updateLikeNumberSoon()
{
    if (std::exchange(m_likeLabelPending, true))
        return;
    if (m_clikLikeView && !m_clikLikeView->heartArray().isEmpty())
        return;
    platform::dispatch::mainAfter(kLiveLikesTiming.labelFrame, [self = QPointer<BLLiveLikes>(this)] {
        if (self)
            self->showPendingLikeNumber();
    });
}

void BLLiveLikes::showPendingLikeNumber()
{
    if (std::exchange(m_likeLabelPending, false))
        updateLikeNumber(m_likeNumber);
}

void BLLiveLikes::updateLikeNumber(qint64 number)
{
    if (m_likeCountLabel)
        m_likeCountLabel->setText(BLString::stringWithCount(number));
}
