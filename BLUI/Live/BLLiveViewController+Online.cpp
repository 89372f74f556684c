// The state timer's tick: the online users, the comment list and the
// speaking ring on the host's card.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveOnlineUsers.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "platform/ui/Label.h"
#include "realtime/BMMultiLiveManagerImp.h"
#include "realtime/BMSDKClient.h"

namespace {

// When the host counts as speaking, apart from the look: a level above
// this one.
constexpr struct {
    double speakingLevel = 35.0;
} kLiveRoomOnlineLevels;

} // namespace

void BLLiveViewController::timeToCheakState()
{
    reloadOnlinUsers();
    reloadCommentTableView();
    getAnchorSpeakingState();
}

// The strip locks the listener's page while it drags; its count is the
// state view's subtitle.
void BLLiveViewController::setupOnlineUserView(QWidget* parent)
{
    m_online->setupOnlineUserView(parent)->setSuperVC(this);
    if (m_stateView)
        m_online->setCountLabel(m_stateView->subTitleLabel());
}

void BLLiveViewController::endpointsUpdateInfo(qint32 eventId)
{
    m_online->endpointsUpdateInfo(eventId);
}

bool BLLiveViewController::isSpeaking(double level)
{
    return level > kLiveRoomOnlineLevels.speakingLevel;
}

// Each read of a level resets it, so both are read on every tick.
void BLLiveViewController::getAnchorSpeakingState()
{
    if (!m_infoView || m_infoView->isHidden() || m_room.roomState() != BLRoom::Living)
        return;
    auto manager = BMSDKClient::sharedClient().multiLiveManager();
    const double speaker = manager ? manager->speakerDB() : 0;
    const double mic = manager ? manager->micDB() : 0;
    const double level = m_isAnchor ? mic : speaker;
    if (isSpeaking(level))
        m_infoView->startSpeakingAnimation();
    else
        m_infoView->stopSpeakingAnimation();
}

