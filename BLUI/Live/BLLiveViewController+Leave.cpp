// Leaving the room: the close button, the host's end and cancel, the end of
// the live reaching a member, the end of the login, closing down and the
// finish page.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLBusiness/Services/BLLiveService.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Live/BLFinishLiveViewController.h"
#include "BLUI/Live/BLLiveAlertView.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "platform/IdleTimer.h"
#include "platform/Timer.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/NavigationController.h"
#include "realtime/BLLiveRoomFlow.h"

#include <spdlog/spdlog.h>

namespace {

// The look: pictures and the texts shown.
constexpr struct {
    const char* endImage = "icon_bro_popup_end";
    const char* endMessage = "确定结束直播吗？";
    const char* deleteImage = "icon_bro_popup_delete";
    const char* deleteMessage = "你要删除这场直播预告吗？";
    const char* cancelTitle = "取消";
    const char* confirmTitle = "确定";
    // The confirming button's place among the two titles above.
    int confirmIndex = 1;
    const char* cancelled = "取消直播成功";
    const char* exitFailed = "退出直播间失败";
} kLiveRoomLeaveStyle;

// The analytics events of leaving, ending and cancelling.
constexpr struct {
    const char* closeWhileOnAir = "click_liveroom_canclecloseroom";
    const char* close = "click_liveroom_closeroom";
    const char* cancelEnd = "click_liveroom_cancledeletepreview";
    const char* confirmEnd = "click_liveroom_confirmcloseroom";
    const char* confirmDelete = "click_liveroom_confirmdeletepreview";
} kLiveRoomLeaveEvents;

} // namespace

// ---- The close button --------------------------------------------------------

void BLLiveViewController::closeButtonTapped()
{
    // Every tap reports the likes first; the answer is not needed.
    m_liveService->uploadLikeNumberWithRoomID(m_room.roomID(), m_likes->likeNumber(), [](const BLAnswer<>&) {});
    if (m_isAnchor && m_room.roomState() == BLRoom::Living) {
        BLClick::event(QString::fromLatin1(kLiveRoomLeaveEvents.closeWhileOnAir));
        return anchorExitLive();
    }
    BLClick::event(QString::fromLatin1(kLiveRoomLeaveEvents.close));
    leaveRooms();
    close();
}

void BLLiveViewController::leaveRooms()
{
    if (m_isAnchor && m_room.roomState() == BLRoom::NotStarted)
        leaveKeepingChatGroup();
    else
        removeSDKDelegate();
}

// The router takes the screen off its stack itself.
void BLLiveViewController::leaveLiveRoom()
{
    if (m_closedDown)
        return;
    m_liveService->uploadLikeNumberWithRoomID(m_room.roomID(), m_likes->likeNumber(), [](const BLAnswer<>&) {});
    leaveRooms();
    liveVCWillClosed();
}

// The host of a live that has not started keeps the chat group it made; an
// audio room it entered is left, so it is not on air after it went.
void BLLiveViewController::leaveKeepingChatGroup()
{
    m_leftRooms = true;
    if (m_flow)
        m_flow->leaveKeepingChatGroup();
}

void BLLiveViewController::removeSDKDelegate()
{
    m_leftRooms = true;
    if (m_flow)
        m_flow->removeSDKDelegate();
}

BLLiveAlertView* BLLiveViewController::showAlert(const QString& imageName, const QString& message,
                                                 std::function<void(BLLiveAlertView*, int)> handler)
{
    const QStringList titles = {BLLocalizedString(kLiveRoomLeaveStyle.cancelTitle),
                                BLLocalizedString(kLiveRoomLeaveStyle.confirmTitle)};
    auto* alert = new BLLiveAlertView(imageName, message, titles, std::move(handler));
    platform::addSubview(view(), alert);
    platform::Constraints::make(alert).edges();
    return alert;
}

// ---- The host ends the live ------------------------------------------------------

void BLLiveViewController::anchorExitLive()
{
    const QString message = BLLocalizedString(kLiveRoomLeaveStyle.endMessage);
    showAlert(QString::fromUtf8(kLiveRoomLeaveStyle.endImage), message, [this](BLLiveAlertView* alert, int index) {
        if (index != kLiveRoomLeaveStyle.confirmIndex) {
            BLClick::event(QString::fromLatin1(kLiveRoomLeaveEvents.cancelEnd));
            return platform::removeFromSuperview(alert);
        }
        BLClick::event(QString::fromLatin1(kLiveRoomLeaveEvents.confirmEnd));
        if (!askToLeave())
            return;
        m_liveService->anthorEndLive(m_room.roomID(), [this](const BLAnswer<BLLiveEnd>& answer) {
            if (!leaveAnswered())
                return;
            if (!answer.succeeded() || !answer.value)
                return BLToast::showToast(answer.message, view());
            removeSDKDelegate();
            liveVCWillClosed();
            showLiveFinishViewController(*answer.value);
        });
    });
}

// An end or a cancel navigates on its answer, so the screen asks for one at
// a time: a second tap on the confirming button while the answer is on its
// way sends nothing (an identical request would hear the same answer and
// navigate again).
bool BLLiveViewController::askToLeave()
{
    if (m_leaveAsked || m_closedDown)
        return false;
    m_leaveAsked = true;
    return true;
}

// Whether the answer may still act: not once the screen closed down
// meanwhile (closed, left for another room, or the login ended).
bool BLLiveViewController::leaveAnswered()
{
    m_leaveAsked = false;
    return !m_closedDown;
}

// ---- The host cancels a scheduled live -------------------------------------------------

void BLLiveViewController::clickCancelLive()
{
    if (!m_room.isFree()) {
        // A priced live is not cancelled from the room.
        spdlog::info("【直播间】cancel of a priced live {} asked for; nothing cancelled", m_room.roomID());
        return showPricedLiveIntroduction();
    }
    showCancelLiveView();
}

void BLLiveViewController::showCancelLiveView()
{
    const QString message = BLLocalizedString(kLiveRoomLeaveStyle.deleteMessage);
    showAlert(QString::fromUtf8(kLiveRoomLeaveStyle.deleteImage), message, [this](BLLiveAlertView* alert, int index) {
        if (index != kLiveRoomLeaveStyle.confirmIndex)
            return platform::removeFromSuperview(alert);
        if (!askToLeave())
            return;
        m_liveService->cancelLive(m_room.roomID(), [this](const BLAnswer<QJsonValue>& answer) {
            BLClick::event(QString::fromLatin1(kLiveRoomLeaveEvents.confirmDelete));
            if (!leaveAnswered())
                return;
            if (!answer.succeeded())
                return BLToast::showToast(answer.message, view());
            m_leftRooms = true;
            if (m_flow)
                m_flow->leaveCancelledLive();
            close();
            BLToast::showToast(BLLocalizedString(kLiveRoomLeaveStyle.cancelled), view());
        });
    });
}

// ---- The end of the live, the end of the login ------------------------------------------

void BLLiveViewController::roomEnded(const QString& by)
{
    spdlog::info("【直播间】room {} ended ({})", m_room.roomID(), by.toStdString());
    endRoom();
}

void BLLiveViewController::endRoom()
{
    removeSDKDelegate();
    if (m_room.isAnthor()) {
        liveVCWillClosed();
        return;
    }
    if (!askToLeave())
        return;
    m_liveService->audienceEndLive(m_room.roomID(), [this](const BLAnswer<BLLiveEnd>& answer) {
        if (!leaveAnswered())
            return;
        liveVCWillClosed();
        if (!answer.succeeded() || !answer.value)
            return BLToast::showToast(BLLocalizedString(kLiveRoomLeaveStyle.exitFailed), view());
        showLiveFinishViewController(*answer.value);
    });
}

void BLLiveViewController::loginEnded(const QString& reason)
{
    spdlog::info("【直播间】the login ended ({})", reason.toStdString());
    tokenErrorAction();
}

// The application delegate replaces the root; the screen only goes out.
void BLLiveViewController::tokenErrorAction()
{
    if (m_closedDown)
        return;
    removeSDKDelegate();
    liveVCWillClosed();
}

// ---- Closing down and leaving ---------------------------------------------------------

void BLLiveViewController::liveVCWillClosed()
{
    if (m_closedDown)
        return;
    m_closedDown = true;
    m_delayedEntry.cancel();
    if (m_infoView) {
        m_infoView->cancelDountDownTimerIfNeed();
        m_infoView->stopTimer();
    }
    if (m_timer)
        m_timer->invalidate();
    if (m_gifts)
        m_gifts->close();
    if (m_comments)
        m_comments->detach();
    platform::IdleTimer::setDisabled(false);
    // Every notification the room observes ends here (the wallet's with
    // the gifts, above).
    m_activeObserver.reset();
    m_tokenErrorObserver.reset();
}

void BLLiveViewController::close()
{
    liveVCWillClosed();
    closeScreen(m_isPush, m_closeBlock);
}

void BLLiveViewController::showLiveFinishViewController(const BLLiveEnd& liveEnd)
{
    if (m_timer)
        m_timer->invalidate();
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto* finish = new BLFinishLiveViewController(liveEnd, m_room, m_anchor.value_or(BLUser()));
    finish->setIsPush(m_isPush);
    navigation->pushViewController(finish, true);
}
