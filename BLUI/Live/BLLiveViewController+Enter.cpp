// Signing in, entering the room, the host's start and a lost audio room.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Live/BLCountDownView.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveLabel.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "platform/Timer.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/AudioTypes.h"
#include "sdk/im/IMTypes.h"

#include <spdlog/spdlog.h>

namespace {

// The look: the texts shown.
constexpr struct {
    const char* loginFailed = "登录直播失败";
    const char* hostAbsent = "播主暂时不在";
    const char* hostEnterFailed = "主播大大，您的直播间有小情绪了开播失败，请重新进入安抚TA";
    const char* listenerEnterFailed = "直播间受到灵魂暴击，重新进入拯救TA";
    const char* onAirTitle = "直播中";
} kLiveRoomEnterStyle;

} // namespace

void BLLiveViewController::startSignIn()
{
    if (m_room.roomID() <= 0 || m_room.shortRoomID() <= 0) {
        spdlog::warn("【直播间】the room has no room id or audio room id; not entering");
        return;
    }
    if (m_isAnchor && m_room.startNow() && m_room.roomState() == BLRoom::NotStarted) {
        showCountDown();
        m_delayedEntry.schedule(std::chrono::milliseconds(qint64(kCountDownSeconds * 1000)), [this] { loginLiveSDK(); });
        return;
    }
    loginLiveSDK();
}

void BLLiveViewController::loginLiveSDK()
{
    if (m_flow && !m_closedDown)
        m_flow->loginLiveSDK();
}

void BLLiveViewController::loginLiveSDKFailed(int code)
{
    spdlog::warn("【直播间】real-time sign-in failed code={}", code);
    BLToast::showToast(BLLocalizedString(kLiveRoomEnterStyle.loginFailed), view());
}

void BLLiveViewController::enterChatRoomComplete(int code, bool hostAbsent)
{
    // After 10003 the chat group waits for a later entry to start anything.
    if (hostAbsent)
        return;
    // A listener counts the room in; the host who made the group waits for
    // its audio room.
    if (code == 0 && !m_isAnchor)
        getOnlineUser();
    if (code == 0 || code == sdk::im::code::kGroupIdUsedByOther || code == sdk::im::code::kGroupIdUsedBySelf)
        createTimer();
}

void BLLiveViewController::anchorAbsent()
{
    BLToast::showToast(BLLocalizedString(kLiveRoomEnterStyle.hostAbsent), view());
}

void BLLiveViewController::enterRoomFailed(int code)
{
    spdlog::warn("【直播间】entering the audio room failed code={}", code);
    const char* text = m_isAnchor ? kLiveRoomEnterStyle.hostEnterFailed : kLiveRoomEnterStyle.listenerEnterFailed;
    BLToast::showToast(BLLocalizedString(text), view());
    // The host's start failed with its entry: the card offers it again, as
    // before the tap; nothing starts until the next tap.
    if (m_isAnchor && m_room.roomState() == BLRoom::NotStarted)
        offerStartAgain();
}

void BLLiveViewController::enterRoomSucceed()
{
    // In again: a later activation need not enter once more. Being in the
    // audio room says nothing of the live being on air (liveOnAir does).
    m_avRoomClosed = false;
    getOnlineUser();
    createTimer();
}

// The flow tells this only once the host is in its audio room after a
// successful start: then, and not before, listeners hear the host.
void BLLiveViewController::liveStarted()
{
    m_room.setRoomState(BLRoom::Living);
    if (m_stateView)
        m_stateView->titleLabel()->setText(BLLocalizedString(kLiveRoomEnterStyle.onAirTitle));
    BLToast::showToast(BLCountDownView::heardText(), view());
}

void BLLiveViewController::startLiveFailed(const QString& message)
{
    BLToast::showToast(message, view());
    offerStartAgain();
}

// A listener told that the live is on air (the host's 105, or the
// service's room): the flow enters the audio room; the screen shows it.
void BLLiveViewController::liveOnAir()
{
    if (m_room.roomState() == BLRoom::Living)
        return;
    m_room.setRoomState(BLRoom::Living);
    platform::removeFromSuperview(m_statrTimeLabel);
    if (m_stateView)
        m_stateView->titleLabel()->setText(BLLocalizedString(kLiveRoomEnterStyle.onAirTitle));
    if (m_infoView)
        m_infoView->setupWithRoom(m_room);
}

// The audio room went without being asked to (1005: its host left, the
// live ended, the service restarted): nothing failed, so nothing is said;
// the flow tries again on its timer, and so does the next activation. The
// exits the screen asks for are answered to the flow, and the screen is
// gone by then.
void BLLiveViewController::audioRoomExited(int code)
{
    if (code == sdk::audio::code::kRoomClosed)
        m_avRoomClosed = true;
    else if (code != 0)
        spdlog::warn("【直播间】the audio room was left with code={}", code);
}

void BLLiveViewController::applicationBecomeActive()
{
    if (m_avRoomClosed && m_flow && !m_closedDown)
        m_flow->enterAgain();
}

// ---- The host's start ------------------------------------------------------

void BLLiveViewController::startLive()
{
    m_room.setStartNow(true);
    clickStartButtonaction();
}

void BLLiveViewController::clickStartButtonaction()
{
    if (BMSDKClient::sharedClient().getLoginUser().isEmpty() || m_closedDown)
        return;
    showCountDown();
    m_delayedEntry.schedule(std::chrono::milliseconds(qint64(kCountDownSeconds * 1000)), [this] {
        if (m_flow && !m_closedDown)
            m_flow->startLiveNow();
    });
    if (m_infoView)
        m_infoView->setupWithRoom(m_room);
    platform::removeFromSuperview(m_statrTimeLabel);
}

void BLLiveViewController::showCountDown()
{
    // No parent screen: "观众可以听到你说话了" waits for the live on air.
    auto* countDown = new BLCountDownView;
    BLLiveCornerMask::apply(countDown, kCountDownSide / 2);
    platform::addSubview(view(), countDown);
    if (m_infoView)
        platform::Constraints::make(countDown)
            .centerX(platform::centerXOf(m_infoView))
            .top(platform::topOf(m_infoView))
            .size(kCountDownSide, kCountDownSide);
}

// ---- The state timer ----------------------------------------------------------

void BLLiveViewController::createTimer()
{
    if (m_timer || m_closedDown)
        return;
    m_timer = platform::Timer::scheduledTimer(kStateTimerSeconds, true, [this](platform::Timer&) { timeToCheakState(); });
}
