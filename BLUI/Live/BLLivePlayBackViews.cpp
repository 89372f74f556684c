/*
 * Wires the replay's room views and answers them. The constructor hooks up the avatar, close,
 * share and introduction buttons. The room look-up fills the listener and diamond counts and
 * passes the fresh room on through roomQueried, and the follow check adds a follow button for a
 * viewer who does not follow the host. Every host-dependent call takes the host's ID from
 * anchorUid. Both the close button and the pending-recording alert only emit closeRequested, which
 * leaves the screen to decide how to leave.
 */
#include "BLUI/Live/BLLivePlayBackViews.h"

#include "BLBusiness/Models/BLRoomAnswer.h"
#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Live/BLLiveAlertView.h"
#include "BLUI/Live/BLLivePlayBackLayout.h"
#include "BLUI/Live/BLLiveIntroduceView.h"
#include "BLUI/Live/BLLiveShare.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* loadingRoom = "房间信息加载中...";
    const char* listenersSuffix = "人";
    const char* pendingImage = "icon_bro_popup_playback";
    const char* pendingMessage = "正在生成回放，大约需要3分钟\n请稍候查看";
    const char* pendingButton = "知道了";
    long readOnlyIntroduction = 1; // the introduction sheet with a close button only
} kLivePlayBackViewsStyle;

// What the replay's buttons report.
constexpr struct {
    const char* close = "click_playback_close";
    const char* anchorAvatar = "click_playback_anchoravator";
    const char* share = "click_playback_share";
    const char* showIntroduction = "click_playback_showintro";
} kLivePlayBackViewsEvents;

} // namespace

// The screen is the QObject parent, so this part is deleted with it. Both services are children of
// this part.
BLLivePlayBackViews::BLLivePlayBackViews(BLViewController* screen, const BLLivePlayBackLayout& layout,
                                         const BLRoom& room, const std::optional<BLUser>& user)
    : QObject(screen)
    , m_screen(screen)
    , m_liveService(new BLLiveService(this))
    , m_friendService(new BLFriendService(this))
    , m_stateView(layout.stateView)
    , m_diamondLabel(layout.diamondLabel)
    , m_room(room)
    , m_user(user)
{
    // A host watching their own replay gets an avatar that takes no taps, so no page for
    // themselves is opened.
    if (viewerIsAnchor())
        platform::setUserInteractionEnabled(m_stateView->avatarButton(), false);
    else
        BLControl::addActionHandler(m_stateView->avatarButton(), [this](platform::Control*) { avatarTapped(); });
    BLControl::addActionHandler(layout.closeButton, [this](platform::Control*) {
        BLClick::event(QString::fromLatin1(kLivePlayBackViewsEvents.close));
        emit closeRequested();
    });
    BLControl::addActionHandler(layout.shareButton, [this](platform::Control*) { shareTapped(); });
    BLControl::addActionHandler(layout.introduceButton, [this](platform::Control*) { introduceTapped(); });
}

qint64 BLLivePlayBackViews::anchorUid() const
{
    // A given user takes precedence over the room's host ID. Without one, the ID comes from
    // m_room, which showRoom replaces after each look-up.
    return m_user ? m_user->uid() : m_room.anthorUID();
}

bool BLLivePlayBackViews::viewerIsAnchor() const
{
    return anchorUid() == BLUserInfo::uid();
}

// ---- The room look-up -----------------------------------------------------------

void BLLivePlayBackViews::queryRoom()
{
    // The indicator goes with the screen; the look-up goes with this part.
    m_screen->showProgress(BLLocalizedString(kLivePlayBackViewsStyle.loadingRoom));
    // The indicator is hidden on every answer. A failure, or a success without a room, shows the
    // answer's message and emits nothing, so the screen never sets up a player.
    m_liveService->queryRoomWithID(m_room.roomID(), [this](const BLAnswer<BLRoom>& answer) {
        BLToast::hideProgress();
        if (!answer.succeeded() || !answer.value)
            return BLToast::showToast(answer.message);
        // A look-up never takes the room's state back.
        const BLRoom room = BLRoomAnswer::taken(m_room, *answer.value);
        showRoom(room);
        emit roomQueried(room);
    });
}

void BLLivePlayBackViews::showRoom(const BLRoom& room)
{
    m_room = room;
    // The labels are QPointers, so a view that is already gone is skipped. Each count goes through
    // BLString::stringWithCount, and the pill's count then gets the listeners suffix.
    if (m_stateView)
        m_stateView->subTitleLabel()->setText(BLString::stringWithCount(room.joinedUserCount())
                                              + BLLocalizedString(kLivePlayBackViewsStyle.listenersSuffix));
    if (m_diamondLabel)
        m_diamondLabel->setText(BLString::stringWithCount(room.diamonds()));
}

void BLLivePlayBackViews::showPendingRecordingAlert()
{
    auto* alert = new BLLiveAlertView(QString::fromUtf8(kLivePlayBackViewsStyle.pendingImage),
                                      BLLocalizedString(kLivePlayBackViewsStyle.pendingMessage),
                                      {BLLocalizedString(kLivePlayBackViewsStyle.pendingButton)},
                                      [this](BLLiveAlertView*, int) { emit closeRequested(); });
    alert->setObjectName(QStringLiteral("pendingRecordingAlert"));
    platform::addSubview(m_screen->view(), alert);
    // The alert is pinned to all edges of the screen's view, so it covers the whole screen.
    platform::Constraints::make(alert).edges();
}

// ---- Follow, the host's page, share, introduction -------------------------------------------

void BLLivePlayBackViews::fetchFollowStatus()
{
    m_friendService->fetchFollowStatusFromUser(BLUserInfo::uid(), anchorUid(), [this](const BLAnswer<bool>& follows) {
        // value_or(false) treats a successful answer with no value as not following, so the button
        // is still added. A failed fetch adds nothing.
        if (!follows.succeeded() || follows.value.value_or(false) || !m_stateView)
            return;
        m_stateView->addFollowButtonWithActionHandler([this] { followAnchor(); });
        // The new follow button is registered with m_followRequests under the host's ID.
        m_followRequests.attach(m_stateView->followButton(), anchorUid());
    });
}

void BLLivePlayBackViews::followAnchor()
{
    // One follow at a time: a second tap sends none.
    const auto answer = m_followRequests.start(anchorUid(), [this](const BLAnswer<>& answer) {
        BLToast::hideProgress();
        // A failed follow leaves the button, without a message.
        if (answer.succeeded() && m_stateView)
            m_stateView->removeFollowButton();
    });
    // With no answer handler returned, neither the indicator nor a follow request is started.
    if (!answer)
        return;
    m_screen->showProgress(QString());
    m_friendService->followUser(anchorUid(), *answer);
}

void BLLivePlayBackViews::avatarTapped()
{
    BLClick::event(QString::fromLatin1(kLivePlayBackViewsEvents.anchorAvatar));
    if (auto* navigation = m_screen->navigationController()) {
        // Each tap pushes a new page, and m_hostPage tracks the latest one. Being a QPointer, it
        // goes null once that page is deleted. Nothing is pushed when the screen has no navigation
        // controller.
        m_hostPage = new BLGuestViewController(anchorUid());
        navigation->pushViewController(m_hostPage, true);
    }
}

void BLLivePlayBackViews::shareTapped()
{
    BLClick::event(QString::fromLatin1(kLivePlayBackViewsEvents.share));
    // Without a host user, the share gets an empty image URL. The title, description and ID come
    // from the latest room.
    BLLiveShare::showSocialViewWithMessage(
        m_screen, {m_user ? m_user->headImageURL() : QString(), m_room.title(), m_room.desc(), m_room.roomID()});
}

void BLLivePlayBackViews::introduceTapped()
{
    BLClick::event(QString::fromLatin1(kLivePlayBackViewsEvents.showIntroduction));
    // Each tap makes a new read-only sheet with the latest room's introduction.
    auto* sheet = new BLLiveIntroduceView(kLivePlayBackViewsStyle.readOnlyIntroduction);
    sheet->setLiveRoomIntroduction(m_room.introduce());
    sheet->showInView(m_screen->view());
}
