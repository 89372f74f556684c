// The tool bar's picture, introduction and share entries, following the
// host and the user pages opened from the room.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLBusiness/Models/BLRoomAnswer.h"
#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLActionSheet.h"
#include "BLUI/Live/BLLiveIntroduceView.h"
#include "BLUI/Live/BLModifyIntroductionViewController.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/ui/NavigationController.h"
#include "realtime/BLRoomMessage.h"

#include <QJsonObject>

namespace {

// The look: the texts shown.
constexpr struct {
    const char* removeFromMic = "从麦上移除";
    const char* userPage = "查看个人主页";
    const char* musicTitle = "设置背景音";
    const char* music[6] = {"无", "抒情", "安静", "欢快", "治愈", "自然"};
} kLiveRoomActionsStyle;

// The analytics events the tool bar's entries report.
constexpr struct {
    const char* picture = "click_liveroom_pictrue";
    const char* modifyIntroduction = "click_liveroom_modifyintro";
    const char* showIntroduction = "click_liveroom_showintro";
    const char* share = "click_liveroom_share";
} kLiveRoomActionsEvents;

// The introduction sheet's kinds and the follow states, apart from the look.
constexpr struct {
    // The host's introduction sheet offers "修改"; a listener's only closes.
    long hostIntroduction = 0;
    long listenerIntroduction = 1;
    long pricedLiveIntroduction = 2;
    // The follow state recorded from a user's page.
    int followed = 1;
    int notFollowed = 2;
} kLiveRoomActionsCodes;

} // namespace

// ---- Built at load ------------------------------------------------------------------

void BLLiveViewController::setupPicturesAndFollow()
{
    m_pictures->setupPictures({m_infoView, m_backgorundImage, m_scrollView, m_mainContentView});
    // The host's board is a child page of the room.
    if (auto* board = m_pictures->selectPicturesViewController())
        addChildViewController(board);
    if (!m_isAnchor)
        fetchFollowState();
}

// ---- The tool bar's entries ------------------------------------------------------------

void BLLiveViewController::toolBarPictureTapped()
{
    BLClick::event(QString::fromLatin1(kLiveRoomActionsEvents.picture));
    m_pictures->selectImage();
}

void BLLiveViewController::toolBarIntroductionTapped()
{
    BLClick::event(QString::fromLatin1(m_isAnchor ? kLiveRoomActionsEvents.modifyIntroduction
                                                  : kLiveRoomActionsEvents.showIntroduction));
    showIntroduceView();
}

void BLLiveViewController::toolBarShareTapped()
{
    BLClick::event(QString::fromLatin1(kLiveRoomActionsEvents.share));
    showShareView();
}

// ---- Introduction and share --------------------------------------------------------

void BLLiveViewController::showIntroduceView()
{
    auto* sheet = new BLLiveIntroduceView(m_isAnchor ? kLiveRoomActionsCodes.hostIntroduction
                                                     : kLiveRoomActionsCodes.listenerIntroduction);
    sheet->setLiveRoomIntroduction(m_room.introduce());
    QPointer<BLLiveViewController> self(this);
    sheet->setEventBlock([self](BLLiveIntroduceView*, long type) {
        if (!self || type != kLiveRoomActionsCodes.hostIntroduction || !self->navigationController())
            return;
        auto* editor = new BLModifyIntroductionViewController;
        editor->setRoom(self->m_room);
        // The save may answer long after the room moved on (the host
        // started the live meanwhile): it brings the introduction only.
        editor->setCallBack([self](const BLRoom& saved) {
            if (self)
                self->m_room = BLRoomAnswer::taken(self->m_room, saved, BLRoomAnswer::Introduction);
        });
        self->navigationController()->pushViewController(editor, true);
    });
    sheet->showInView(view());
}

// A priced live is not cancelled from the room: the host gets the
// introduction sheet with only "关闭" instead.
void BLLiveViewController::showPricedLiveIntroduction()
{
    auto* sheet = new BLLiveIntroduceView(kLiveRoomActionsCodes.pricedLiveIntroduction);
    sheet->showInView(view());
}

void BLLiveViewController::showShareView()
{
    const QString avatar = m_anchor ? m_anchor->headImageURL() : QString();
    showSocialViewWithMessage(
        BLSocialPageMessage::pageMessageWithImageURL(avatar, m_room.title(), m_room.desc(), m_room.roomID()));
}

// ---- Follow --------------------------------------------------------------------------

void BLLiveViewController::fetchFollowState()
{
    // A room without its host's id has nobody to follow.
    if (m_room.anthorUID() <= 0)
        return;
    if (!m_friendService)
        m_friendService = new BLFriendService(this);
    m_friendService->fetchFollowStatusFromUser(BLUserInfo::uid(), m_room.anthorUID(),
                                               [this](const BLAnswer<bool>& follows) {
                                                   if (follows.succeeded() && !follows.value.value_or(false))
                                                       addFollowButton();
                                               });
}

void BLLiveViewController::addFollowButton()
{
    if (m_stateView && !m_stateView->hasFollowButton()) {
        m_stateView->addFollowButtonWithActionHandler([this] { follow(); });
        m_followRequests.attach(m_stateView->followButton(), m_room.anthorUID());
    }
}

void BLLiveViewController::follow()
{
    if (!m_friendService)
        m_friendService = new BLFriendService(this);
    // The service is the room's own: a room that goes takes the request and
    // its indicator with it. One follow at a time: a second tap sends none.
    const auto answer = m_followRequests.start(m_room.anthorUID(), [this](const BLAnswer<>& answer) {
        BLToast::hideProgress();
        if (!answer.succeeded())
            return;
        m_followState = kLiveRoomActionsCodes.followed;
        if (m_stateView)
            m_stateView->removeFollowButton();
        sendMessage(BLRoomMessageTypeFollow);
    });
    if (!answer)
        return;
    showProgress(QString());
    m_friendService->followUser(m_room.anthorUID(), *answer);
}

void BLLiveViewController::updateFollowStateWithFollowd(bool followd)
{
    m_followState = followd ? kLiveRoomActionsCodes.followed : kLiveRoomActionsCodes.notFollowed;
    if (!m_stateView)
        return;
    if (followd)
        m_stateView->removeFollowButton();
    else
        addFollowButton();
}

// ---- User pages ----------------------------------------------------------------------

void BLLiveViewController::pushGuestPage(qint64 uid)
{
    if (m_isAnchor || uid == BLUserInfo::uid() || !navigationController())
        return;
    navigationController()->pushViewController(new BLGuestViewController(uid), true);
}

void BLLiveViewController::clickUser(const BLUser& user)
{
    pushGuestPage(user.uid());
}

void BLLiveViewController::commentCellDidSelectUser(qint64 uid)
{
    pushGuestPage(uid);
}

// Nothing calls this: only its second button does anything.
void BLLiveViewController::clickSubUserByAnchor(const BLUser& user)
{
    const qint64 uid = user.uid();
    QPointer<BLLiveViewController> self(this);
    const QStringList titles = {BLLocalizedString(kLiveRoomActionsStyle.removeFromMic),
                                BLLocalizedString(kLiveRoomActionsStyle.userPage)};
    auto* sheet = new BLActionSheet(QString(), titles, -1, [self, uid](int index) {
        if (self && index == 1 && self->navigationController())
            self->navigationController()->pushViewController(new BLGuestViewController(uid), true);
    });
    sheet->showInView(view());
}

// Nothing calls this, and no choice does anything.
void BLLiveViewController::showSelectMusicView()
{
    QStringList choices;
    for (const char* choice : kLiveRoomActionsStyle.music)
        choices << BLLocalizedString(choice);
    auto* sheet = new BLActionSheet(BLLocalizedString(kLiveRoomActionsStyle.musicTitle), choices, -1, [](int) {});
    sheet->showInView(view());
}
