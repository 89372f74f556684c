#pragma once
// The replay of an ended live: its recording as sound through the
// platform's movie player, the host's pictures at the moments the host
// showed them (BLLivePlayBackTimeline), and around them the status pill
// ("回放", the listeners), the like and diamond totals, the progress bar,
// play/pause, share, introduction and close. A listener's taps on the
// screen are likes, uploaded as one total when the screen closes.
//
//     auto* screen = new BLLivePlayBackViewController(room, host);   // host may be absent
//     screen->setCloseBlock([] { ... });    // run on close instead of popping to the root
//
// The parts live in their own files: +Views.cpp builds the views in the
// order they stack, +Player.cpp answers the player and drives the tick,
// the play button and the seek, +Timeline.cpp fetches the records and
// shows the picture due.
//
// Lifetime and threads: main thread. The 0.1 s tick runs from load; the
// tick and the player stop on close and whenever the screen goes (its
// destructor: popped, or dropped with its root at the end of the login).
// Answers of the room look-up reach the shared progress indicator even
// after the screen went.
#include "BLUI/Common/BLViewController.h"

#include "BLBusiness/Models/BLRecord.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Live/BLClikLikeViewDelegate.h"
#include "BLUI/Live/BLLivePlayBackTimeline.h"
#include "BLUI/Live/BLLiveProgressViewDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ScheduledTask.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Button;
class Label;
class MoviePlayer;
class Timer;
} // namespace platform

class BLClikLikeView;
class BLLiveProgressView;
class BLLiveService;
class BLLiveShowPictureView;
class BLLiveStateView;
class BLLoadingView;

class BLLivePlayBackViewController : public BLViewController,
                                     public BLLiveProgressViewDelegate,
                                     public BLClikLikeViewDelegate {
    Q_OBJECT
public:
    static constexpr double kTickSeconds = 0.1;
    static constexpr std::chrono::milliseconds kDelayProgress{100};

    BLLivePlayBackViewController(const BLRoom& room, const std::optional<BLUser>& user);
    ~BLLivePlayBackViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void touchesBegan(QMouseEvent* event) override;

    const BLRoom& room() const { return m_room; }
    const std::optional<BLUser>& user() const { return m_user; }

    // YES from the constructor; decides how the screen leaves when no close
    // callback is set.
    bool isPush() const { return m_isPush; }

    // Run on close instead of leaving the navigation stack.
    const std::function<void()>& closeBlock() const { return m_closeBlock; }
    void setCloseBlock(std::function<void()> closeBlock) { m_closeBlock = std::move(closeBlock); }

    // BLLiveProgressViewDelegate
    void beginDrag() override;
    void endDragWithCurrent(qint64 current) override;
    void valueChanged(double value) override;

    // What tests and the automation channel read.
    platform::MoviePlayer* player() const { return m_player.get(); }
    bool isPulling() const { return m_isPulling; }
    bool isDelayProgress() const { return m_isDelayProgress; }
    qint64 likeNumber() const { return m_likeNumber; }
    // BLClikLikeViewDelegate: a tap on the like area, whose heart it raises.
    void likeViewCliked() override;
    qint64 totalTime() const { return m_totalTime; }
    const BLLivePlayBackTimeline& timeline() const { return m_timeline; }
    bool isTimerRunning() const;
    // The address of the picture on screen, empty while the host layer shows.
    QString pictureAddress() const { return m_pictureAddress; }

    // Record fetch with the recording's length in minutes, and the
    // timeline step at a playback time in seconds.
    void fetchPlaybackData(double minutes);
    void showPlaybackData(double seconds);

private:
    // A like of this viewer: the count and its label.
    void countLike();
    // Views (+Views.cpp).
    void setupViews();
    void setupBackground();
    void setupUserInfoView();
    void setupStateView();
    void setupCountPills();
    void setupControls();
    platform::Label* addCountPill(const char* imageName, const char* labelName, QWidget* under);
    void playButtonState(bool showPlay);

    // Look-up and leaving (this file).
    void queryRoom();
    void roomQueried(const BLRoom& room);
    void showPendingRecordingAlert();
    void fetchFollowStatus();
    void followAnchor();
    void avatarTapped();
    void shareTapped();
    void introduceTapped();
    void close();
    void stopPlayback();

    // The player, the tick, the button and the seek (+Player.cpp).
    void setupPlayer(const QString& address);
    void observePlayer();
    void loadStateDidChange();
    void playbackStateDidChange();
    void playbackDidFinish(int reason);
    void stop();
    void tick();
    void pauseTimer();
    void resumeTimer();
    void playOrPauseButtonDidClicked();
    void showLoading();
    void hideLoading();

    // Pictures (+Timeline.cpp).
    void applyTimelineChange(const BLLivePlayBackTimeline::Change& change);
    void setPPTImageReocrd(const BLRecord& record);
    void setpptImageViewShowAndUserInfoViewHide(bool show);

    qint64 anchorUid() const;
    bool viewerIsAnchor() const;

    BLRoom m_room;
    std::optional<BLUser> m_user;
    bool m_isPush = true;
    std::function<void()> m_closeBlock;

    std::unique_ptr<platform::MoviePlayer> m_player;
    std::vector<platform::ObserverToken> m_playerObservers;
    std::unique_ptr<platform::Timer> m_timer;
    platform::ScheduledTask m_delayProgress;
    bool m_isPulling = false;
    bool m_isDelayProgress = false;
    bool m_roomLoaded = false;
    bool m_closed = false;
    bool m_fetchingRecords = false;
    qint64 m_totalTime = 0;
    BLLivePlayBackTimeline m_timeline;
    qint64 m_likeNumber = 0;
    QString m_pictureAddress;

    QPointer<BLLiveService> m_liveService;

    QPointer<BLLiveStateView> m_stateView;
    QPointer<platform::Label> m_likeLabel;
    QPointer<platform::Label> m_diamondLabel;
    QPointer<QWidget> m_userInfoView;
    QPointer<QWidget> m_avatarImageView;
    QPointer<platform::Label> m_roomTitleLabel;
    QPointer<platform::Label> m_userNameLabel;
    QPointer<BLLiveShowPictureView> m_pptImageView;
    QPointer<BLLiveProgressView> m_progressView;
    QPointer<BLClikLikeView> m_clikLikeView;
    QPointer<platform::Button> m_playButton;
    QPointer<platform::Button> m_closeButton;
    QPointer<BLLoadingView> m_toastView;
};
