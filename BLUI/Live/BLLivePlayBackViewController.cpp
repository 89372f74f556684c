// The playback screen's start, its routing between the parts, and leaving.
#include "BLUI/Live/BLLivePlayBackViewController.h"

#include "BLBusiness/Services/BLLiveService.h"
#include "BLCore/BLClick.h"
#include "BLUI/Live/BLLivePlayBackAutomation.h"
#include "BLUI/Live/BLLivePlayBackLayout.h"
#include "BLUI/Live/BLLivePlayBackLikes.h"
#include "BLUI/Live/BLLivePlayBackPictures.h"
#include "BLUI/Live/BLLivePlayBackPlayer.h"
#include "BLUI/Live/BLLivePlayBackViews.h"
#include "platform/AudioSession.h"
#include "platform/ui/NavigationController.h"

#include <spdlog/spdlog.h>

namespace {

// What the screen reports.
constexpr struct {
    // The event name sent through BLClick from viewWillAppear, so it is reported on every
    // appearance of the screen, not only the first.
    const char* load = "load_playback";
} kLivePlayBackViewControllerEvents;

// What the player's course changes in the pictures.
void keepPicturesInStep(BLLivePlayBackViewController* screen, BLLivePlayBackPlayer* player,
                        BLLivePlayBackPictures* pictures)
{
    // Once the player reports how far the recording plays, the screen asks the pictures part for
    // the records over that many minutes, with the room ID it holds at that moment, which is the
    // looked-up room if the look-up has answered.
    QObject::connect(player, &BLLivePlayBackPlayer::playableThrough, screen,
                     [screen](double minutes) { screen->fetchPlaybackData(minutes); });
    QObject::connect(player, &BLLivePlayBackPlayer::reached, pictures, &BLLivePlayBackPictures::showPlaybackData);
    QObject::connect(player, &BLLivePlayBackPlayer::sought, pictures, &BLLivePlayBackPictures::seek);
    // On a stop, the pictures part is called with false.
    QObject::connect(player, &BLLivePlayBackPlayer::stopped, pictures,
                     [pictures] { pictures->setpptImageViewShowAndUserInfoViewHide(false); });
    QObject::connect(player, &BLLivePlayBackPlayer::rewound, pictures, &BLLivePlayBackPictures::rewind);
}

} // namespace

BLLivePlayBackViewController::BLLivePlayBackViewController(const BLRoom& room, const std::optional<BLUser>& user)
    : m_room(room)
    , m_user(user)
{
}

void BLLivePlayBackViewController::setRoom(const BLRoom& room)
{
    // The parts are built from m_room and m_user in viewDidLoad, so a later change would leave
    // them on another room. After the view has loaded, the call is logged and ignored.
    if (isViewLoaded()) {
        spdlog::warn("【回放】the room is set once the screen shows room {}: kept", m_room.roomID());
        return;
    }
    m_room = room;
}

void BLLivePlayBackViewController::setUser(const std::optional<BLUser>& user)
{
    if (isViewLoaded()) {
        spdlog::warn("【回放】the host is set once the screen shows room {}: kept", m_room.roomID());
        return;
    }
    m_user = user;
}

void BLLivePlayBackViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLivePlayBackViewController"));
    BLLivePlayBackAutomation::screenLoaded(this);
    // The audio session is switched to the playback category and activated on each view load.
    // Nothing in this file sets it back.
    auto& session = platform::AudioSession::sharedInstance();
    session.setCategory(platform::AudioSession::Category::Playback);
    session.setActive(true);
    setStatusBarStyle(StatusBarStyle::LightContent);
    // The live service is a child of the screen, not of a part. The likes part and the enter call
    // below both use it.
    auto* liveService = new BLLiveService(this);
    const BLLivePlayBackLayout layout = BLLivePlayBackLayout::build(view(), m_room, m_user);
    // The layout is built first because every part takes its views from it. The views part is
    // connected before queryRoom runs. The player is made before that call too, because
    // roomQueried uses m_player without a null check.
    m_views = new BLLivePlayBackViews(this, layout, m_room, m_user);
    m_pictures = new BLLivePlayBackPictures(layout.pictureView, layout.userInfoView, this);
    m_likes = new BLLivePlayBackLikes({layout.likeLabel, layout.likeArea}, liveService, m_room, this);
    connect(m_views, &BLLivePlayBackViews::roomQueried, this, &BLLivePlayBackViewController::roomQueried);
    connect(m_views, &BLLivePlayBackViews::closeRequested, this, &BLLivePlayBackViewController::close);
    m_player = new BLLivePlayBackPlayer({layout.progressView, layout.playButton, layout.loadingView}, this);
    keepPicturesInStep(this, m_player, m_pictures);
    m_views->queryRoom();
    // Only a viewer who is not the host asks for the follow status, so the host never gets a
    // follow button.
    if (!m_views->viewerIsAnchor())
        m_views->fetchFollowStatus();
    // The answer is only logged; a failed enter changes nothing on the screen.
    liveService->enterLive(m_room.roomID(), [](const BLAnswer<QJsonValue>& answer) {
        if (answer.succeeded())
            spdlog::info("【回放】进入回放房间成功");
    });
}

void BLLivePlayBackViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    BLClick::event(QString::fromLatin1(kLivePlayBackViewControllerEvents.load));
}

void BLLivePlayBackViewController::viewDidDisappear(bool animated)
{
    BLViewController::viewDidDisappear(animated);
    // Out of sight the replay holds still, so it never plays unseen; the
    // host's page that it opened itself is the one it plays on under.
    platform::NavigationController* navigation = navigationController();
    // With no navigation controller or no views part, the replay does not count as under its host
    // page, so it pauses. After a close, m_closed skips the pause because the player is already
    // stopped.
    const bool underItsHostPage = navigation && m_views && navigation->topViewController() == m_views->hostPage();
    if (m_player && !m_closed && !underItsHostPage)
        m_player->pause();
}

void BLLivePlayBackViewController::touchesBegan(QMouseEvent* event)
{
    BLViewController::touchesBegan(event);
    // Before viewDidLoad there is no likes part, so touches then count nothing.
    if (m_likes)
        m_likes->touch();
}

void BLLivePlayBackViewController::roomQueried(const BLRoom& room)
{
    // A look-up that answers once the user closed the screen starts no
    // player and shows no alert over a screen on its way out.
    if (m_closed)
        return;
    // The looked-up room replaces the stored one, so later record fetches and the likes upload use
    // its ID.
    m_room = room;
    m_likes->roomQueried(room);
    // An empty video URL means there is no recording yet. The alert is shown, its button requests
    // a close, and no player is set up.
    if (room.videoUrl().isEmpty())
        return m_views->showPendingRecordingAlert();
    m_player->setupPlayer(room.videoUrl());
}

// ---- What the parts own -----------------------------------------------------------

void BLLivePlayBackViewController::beginDrag()
{
    // Each forwarder checks its part because the parts exist only after viewDidLoad. Before that,
    // the call does nothing.
    if (m_player)
        m_player->beginDrag();
}

void BLLivePlayBackViewController::endDragWithCurrent(qint64 current)
{
    if (m_player)
        m_player->endDragWithCurrent(current);
}

void BLLivePlayBackViewController::valueChanged(double value)
{
    if (m_player)
        m_player->valueChanged(value);
}

void BLLivePlayBackViewController::playOrPauseButtonDidClicked()
{
    if (m_player)
        m_player->playOrPauseButtonDidClicked();
}

void BLLivePlayBackViewController::playButtonState(bool showPlay)
{
    if (m_player)
        m_player->playButtonState(showPlay);
}

void BLLivePlayBackViewController::fetchPlaybackData(double minutes)
{
    if (m_pictures)
        m_pictures->fetchPlaybackData(m_room.roomID(), minutes);
}

void BLLivePlayBackViewController::showPlaybackData(double seconds)
{
    if (m_pictures)
        m_pictures->showPlaybackData(seconds);
}

void BLLivePlayBackViewController::setPPTImageReocrd(const BLRecord& record)
{
    if (m_pictures)
        m_pictures->setPPTImageReocrd(record);
}

void BLLivePlayBackViewController::setpptImageViewShowAndUserInfoViewHide(bool show)
{
    if (m_pictures)
        m_pictures->setpptImageViewShowAndUserInfoViewHide(show);
}

// ---- Leaving -----------------------------------------------------------------

void BLLivePlayBackViewController::close()
{
    // Only the first successful stop leaves the screen. A second tap, a close after leaveLiveRoom,
    // or a close before the view loaded finds stopOnce false and does not move.
    if (stopOnce())
        closeScreen(isPush(), m_closeBlock);
}

// The router takes the screen off its stack itself.
void BLLivePlayBackViewController::leaveLiveRoom()
{
    // The result is ignored because the router removes the screen either way.
    stopOnce();
}

bool BLLivePlayBackViewController::stopOnce()
{
    // Returns false while the parts are missing or once stopped. For example, close followed by
    // leaveLiveRoom uploads the likes and stops the player only once, because m_closed is set
    // before either step.
    if (m_closed || !m_likes || !m_player)
        return false;
    m_closed = true;
    m_likes->upload(m_room.roomID());
    m_player->stopPlayback();
    return true;
}
