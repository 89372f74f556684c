#pragma once
// The replay's player: the movie player that plays the recording (its sound
// only), its notifications, the 0.1 s tick that follows it, the play/pause
// button, the loading indicator and the seek at the end of a drag on the
// progress bar, whose delegate it is.
//
//     auto* player = new BLLivePlayBackPlayer({progress, playButton, loading}, screen);
//     connect(player, &BLLivePlayBackPlayer::reached, pictures, &BLLivePlayBackPictures::showPlaybackData);
//     player->setupPlayer(room.videoUrl());   // once the room look-up gave an address
//
// It tells the rest of the screen what became of the replay through its
// signals: the length known, a tick while playing, a seek, a stop and the
// rewind at the end.
//
// Lifetime and threads: main thread; owned by the screen. The tick runs from
// construction; the tick and the player stop with stopPlayback() (the
// screen's close) or when the part goes with its screen.
#include "BLUI/Live/BLLiveProgressViewDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ScheduledTask.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class BLLiveProgressView;
class BLLoadingView;

namespace platform {
class Button;
class MoviePlayer;
class Timer;
} // namespace platform

class BLLivePlayBackPlayer : public QObject, public BLLiveProgressViewDelegate {
    Q_OBJECT
public:
    static constexpr double kTickSeconds = 0.1;
    static constexpr std::chrono::milliseconds kDelayProgress{100};

    struct Views {
        BLLiveProgressView* progressView = nullptr;
        platform::Button* playButton = nullptr;
        BLLoadingView* loadingView = nullptr;
    };

    BLLivePlayBackPlayer(const Views& views, QObject* parent);
    ~BLLivePlayBackPlayer() override;

    // Enables the play button and plays the recording at this address.
    void setupPlayer(const QString& address);
    // The tick and the player stop for good.
    void stopPlayback();
    // The replay holds still where it is, the play button offering to go
    // on; a recording still loading does not start by itself.
    void pause();

    void playOrPauseButtonDidClicked();
    // The play image (and an unselected button) when showPlay, else the pause image.
    void playButtonState(bool showPlay);

    // BLLiveProgressViewDelegate
    void beginDrag() override;
    void endDragWithCurrent(qint64 current) override;
    void valueChanged(double value) override;

    // What the replay is doing, for tests and the automation channel.
    platform::MoviePlayer* moviePlayer() const { return m_player.get(); }
    bool isPulling() const { return m_isPulling; }
    bool isDelayProgress() const { return m_isDelayProgress; }
    bool isTimerRunning() const;

signals:
    // The player can play through a recording of this many minutes.
    void playableThrough(double minutes);
    // A tick while playing, at this playback time in seconds.
    void reached(double seconds);
    // The user let go of the thumb at this time in seconds.
    void sought(double seconds);
    // The replay waits paused, at the start of the bar.
    void stopped();
    // The recording ended: the replay starts again from its beginning.
    void rewound();

private:
    void observePlayer();
    void loadStateDidChange();
    void playbackStateDidChange();
    void playbackDidFinish(int reason);
    void stop();
    void tick();
    void pauseTimer();
    void resumeTimer();
    void showLoading();
    void hideLoading();

    QPointer<BLLiveProgressView> m_progressView;
    QPointer<platform::Button> m_playButton;
    QPointer<BLLoadingView> m_loadingView;

    std::unique_ptr<platform::MoviePlayer> m_player;
    std::vector<platform::ObserverToken> m_playerObservers;
    std::unique_ptr<platform::Timer> m_timer;
    platform::ScheduledTask m_delayProgress;
    bool m_isPulling = false;
    bool m_isDelayProgress = false;
};
