// The playback screen's start, its room look-up, the follow, share and
// introduction, and leaving.
#include "BLUI/Live/BLLivePlayBackViewController.h"

#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveAlertView.h"
#include "BLUI/Live/BLLiveIntroduceView.h"
#include "BLUI/Live/BLLivePlayBackAutomation.h"
#include "BLUI/Live/BLLiveShare.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/AudioSession.h"
#include "platform/Timer.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

#include <spdlog/spdlog.h>

namespace {

constexpr const char* kLoadingRoom = "房间信息加载中...";
constexpr const char* kListenersSuffix = "人";
constexpr const char* kPendingImage = "icon_bro_popup_playback";
constexpr const char* kPendingMessage = "正在生成回放，大约需要3分钟\n请稍候查看";
constexpr const char* kPendingButton = "知道了";
// The introduction sheet with a close button only.
constexpr long kReadOnlyIntroduction = 1;

// A service that answers even when the screen that asked is gone (the
// shared progress indicator must still be hidden), and goes once it has
// answered.
template <class Service>
Service* detachedService()
{
    return new Service(nullptr);
}

void freeService(QObject* service)
{
    if (service)
        service->deleteLater();
}

} // namespace

BLLivePlayBackViewController::BLLivePlayBackViewController(const BLRoom& room, const std::optional<BLUser>& user)
    : m_room(room)
    , m_user(user)
{
}

BLLivePlayBackViewController::~BLLivePlayBackViewController()
{
    stopPlayback();
}

void BLLivePlayBackViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLivePlayBackViewController"));
    BLLivePlayBackAutomation::screenLoaded(this);
    auto& session = platform::AudioSession::sharedInstance();
    session.setCategory(platform::AudioSession::Category::Playback);
    session.setActive(true);
    setStatusBarStyle(StatusBarStyle::LightContent);
    m_liveService = new BLLiveService(this);
    setupViews();
    queryRoom();
    m_timer = platform::Timer::scheduledTimer(kTickSeconds, true, [this](platform::Timer&) { tick(); });
    if (!viewerIsAnchor())
        fetchFollowStatus();
    m_liveService->enterLive(m_room.roomID(), [](const BLAnswer<QJsonValue>& answer) {
        if (answer.succeeded())
            spdlog::info("【回放】进入回放房间成功");
    });
}

void BLLivePlayBackViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    BLClick::event(QStringLiteral("load_playback"));
}

qint64 BLLivePlayBackViewController::anchorUid() const
{
    return m_user ? m_user->uid() : m_room.anthorUID();
}

bool BLLivePlayBackViewController::viewerIsAnchor() const
{
    return anchorUid() == BLUserInfo::uid();
}

// ---- The room look-up -----------------------------------------------------------

void BLLivePlayBackViewController::queryRoom()
{
    BLToast::showProgress(BLLocalizedString(kLoadingRoom));
    auto* service = detachedService<BLLiveService>();
    QPointer<BLLivePlayBackViewController> self(this);
    service->queryRoomWithID(m_room.roomID(), [self, service](const BLAnswer<BLRoom>& answer) {
        BLToast::hideProgress();
        freeService(service);
        if (!self)
            return;
        if (!answer.succeeded() || !answer.value)
            return BLToast::showToast(answer.message);
        self->roomQueried(*answer.value);
    });
}

void BLLivePlayBackViewController::roomQueried(const BLRoom& room)
{
    m_room = room;
    m_roomLoaded = true;
    if (m_stateView)
        m_stateView->subTitleLabel()->setText(BLString::stringWithCount(room.joinedUserCount())
                                              + BLLocalizedString(kListenersSuffix));
    // Taps before the answer are replaced by the room's count.
    m_likeNumber = room.praiseCount();
    if (m_likeLabel)
        m_likeLabel->setText(BLString::stringWithCount(room.praiseCount()));
    if (m_diamondLabel)
        m_diamondLabel->setText(BLString::stringWithCount(room.diamonds()));
    if (room.videoUrl().isEmpty())
        return showPendingRecordingAlert();
    if (m_playButton)
        m_playButton->setEnabled(true);
    setupPlayer(room.videoUrl());
}

void BLLivePlayBackViewController::showPendingRecordingAlert()
{
    auto* alert = new BLLiveAlertView(QString::fromUtf8(kPendingImage), BLLocalizedString(kPendingMessage), {BLLocalizedString(kPendingButton)},
                                      [this](BLLiveAlertView*, int) { close(); });
    alert->setObjectName(QStringLiteral("pendingRecordingAlert"));
    platform::addSubview(view(), alert);
    platform::Constraints::make(alert).edges();
}

// ---- Follow, the host's page, share, introduction -------------------------------------------

void BLLivePlayBackViewController::fetchFollowStatus()
{
    auto* service = new BLFriendService(this);
    service->fetchFollowStatusFromUser(BLUserInfo::uid(), anchorUid(), [this](const BLAnswer<bool>& follows) {
        if (!follows.succeeded() || follows.value.value_or(false) || !m_stateView)
            return;
        m_stateView->addFollowButtonWithActionHandler([this] { followAnchor(); });
    });
}

void BLLivePlayBackViewController::followAnchor()
{
    BLToast::showProgress(QString());
    auto* service = detachedService<BLFriendService>();
    QPointer<BLLivePlayBackViewController> self(this);
    service->followUser(anchorUid(), [self, service](const BLAnswer<>& answer) {
        BLToast::hideProgress();
        freeService(service);
        // A failed follow leaves the button, without a message.
        if (self && answer.succeeded() && self->m_stateView)
            self->m_stateView->removeFollowButton();
    });
}

void BLLivePlayBackViewController::avatarTapped()
{
    BLClick::event(QStringLiteral("click_playback_anchoravator"));
    if (auto* navigation = navigationController())
        navigation->pushViewController(new BLGuestViewController(anchorUid()), true);
}

void BLLivePlayBackViewController::shareTapped()
{
    BLClick::event(QStringLiteral("click_playback_share"));
    BLLiveShare::showSocialViewWithMessage(
        this, {m_user ? m_user->headImageURL() : QString(), m_room.title(), m_room.desc(), m_room.roomID()});
}

void BLLivePlayBackViewController::introduceTapped()
{
    BLClick::event(QStringLiteral("click_playback_showintro"));
    auto* sheet = new BLLiveIntroduceView(kReadOnlyIntroduction);
    sheet->setLiveRoomIntroduction(m_room.introduce());
    sheet->showInView(view());
}

// ---- Likes -------------------------------------------------------------------

void BLLivePlayBackViewController::touchesBegan(QMouseEvent* event)
{
    BLViewController::touchesBegan(event);
    if (m_room.isAnthor())
        return;
    if (m_clikLikeView)
        m_clikLikeView->createALikeView();
    countLike();
}

void BLLivePlayBackViewController::likeViewCliked()
{
    if (!m_room.isAnthor())
        countLike();
}

void BLLivePlayBackViewController::countLike()
{
    ++m_likeNumber;
    if (m_likeLabel)
        m_likeLabel->setText(BLString::stringWithCount(m_likeNumber));
}

// ---- Leaving -----------------------------------------------------------------

void BLLivePlayBackViewController::close()
{
    if (m_closed)
        return;
    if (m_timer)
        m_timer->invalidate();
    // Only a total that started from the room's own count is uploaded.
    if (m_roomLoaded)
        m_liveService->uploadLikeNumberWithRoomID(m_room.roomID(), m_likeNumber, [](const BLAnswer<>&) {});
    stopPlayback();
    m_closed = true;
    closeScreen(m_isPush, m_closeBlock);
}

void BLLivePlayBackViewController::stopPlayback()
{
    if (m_timer)
        m_timer->invalidate();
    m_delayProgress.cancel();
    m_playerObservers.clear();
    if (m_player)
        m_player->stop();
}
