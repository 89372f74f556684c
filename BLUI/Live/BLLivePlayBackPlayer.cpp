/*
 * Drives the replay's movie player, play button, progress bar and loading view. setupPlayer makes
 * a player for an address and subscribes to three of its notifications: load state, playback state
 * and finish. Their handlers update the views and emit playableThrough, stopped and rewound. A
 * repeating timer calls tick, which emits reached with the playback time only while the player is
 * playing, after the start-up delay, and while m_isPulling is false. m_isPulling covers a drag on
 * the progress bar and the player's own seeking. Dragging ends in endDragWithCurrent, which seeks
 * and emits sought; destruction shuts down the timer, the observers and the player.
 */
#include "BLUI/Live/BLLivePlayBackPlayer.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/BLLoadingView.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Live/BLLiveProgressView.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/Button.h"

#include <spdlog/spdlog.h>

using platform::MoviePlayer;

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // A format text: the placeholder is filled with the finish reason code before the toast is
    // shown.
    const char* playbackFailed = "回放播放失败 code (%@)";
    const char* playImage = "icon_bro_playback_start_n";
    const char* playImagePressed = "icon_bro_playback_start_p";
    const char* pauseImage = "icon_bro_playback_pause_n";
    const char* pauseImagePressed = "icon_bro_playback_pause_p";
} kLivePlayBackPlayerStyle;

} // namespace

BLLivePlayBackPlayer::BLLivePlayBackPlayer(const Views& views, QObject* parent)
    : QObject(parent)
    , m_progressView(views.progressView)
    , m_playButton(views.playButton)
    , m_loadingView(views.loadingView)
{
    // views.progressView is used without a check, so it must be set. This object becomes its
    // delegate for the drag callbacks.
    m_progressView->setDelegate(this);
    BLControl::addActionHandler(m_playButton, [this](platform::Control*) { playOrPauseButtonDidClicked(); });
    // The button starts with the play image and not selected.
    playButtonState(true);
    // The timer runs from construction, before any player exists; tick returns early until
    // setupPlayer has made one.
    m_timer = platform::Timer::scheduledTimer(kTickSeconds, true, [this](platform::Timer&) { tick(); });
}

BLLivePlayBackPlayer::~BLLivePlayBackPlayer()
{
    stopPlayback();
}

void BLLivePlayBackPlayer::setupPlayer(const QString& address)
{
    if (m_playButton)
        m_playButton->setEnabled(true);
    showLoading();
    m_player = MoviePlayer::make(QUrl(address));
    // The observers are added before prepareToPlay, so notifications posted while it prepares
    // reach the handlers.
    observePlayer();
    m_player->setShouldAutoplay(true);
    m_player->setRepeatMode(MoviePlayer::RepeatMode::None);
    m_player->prepareToPlay();
}

void BLLivePlayBackPlayer::observePlayer()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Each observer is registered against this player, so it hears only this player's
    // notifications.
    const MoviePlayer* player = m_player.get();
    m_playerObservers.emplace_back(center.addObserver(
        QString::fromLatin1(MoviePlayer::kLoadStateDidChangeNotification),
        [this](const platform::Notification&) { loadStateDidChange(); }, player));
    m_playerObservers.emplace_back(center.addObserver(
        QString::fromLatin1(MoviePlayer::kPlaybackStateDidChangeNotification),
        [this](const platform::Notification&) { playbackStateDidChange(); }, player));
    m_playerObservers.emplace_back(center.addObserver(
        QString::fromLatin1(MoviePlayer::kPlaybackDidFinishNotification),
        [this](const platform::Notification& note) {
            const QVariant reason = note.userInfo.value(QString::fromLatin1(MoviePlayer::kFinishReasonUserInfoKey));
            // A notification without a reason passes -1 to playbackDidFinish.
            playbackDidFinish(reason.isValid() ? reason.toInt() : -1);
        },
        player));
}

void BLLivePlayBackPlayer::loadStateDidChange()
{
    if (!m_player)
        return;
    const int state = m_player->loadState();
    spdlog::info("【回放】load state {}", state);
    // The load state is a set of bits, and playthrough is tested first, so a state with both the
    // playthrough and stalled bits counts as playable. The progress bar gets whole seconds and the
    // signal gets minutes: for example, 480.7 seconds gives 480 and 8.01.
    if (state & MoviePlayer::LoadStatePlaythroughOK) {
        const double duration = m_player->duration();
        if (m_progressView)
            m_progressView->setupWithDuration(qint64(duration));
        emit playableThrough(duration / 60);
        hideLoading();
        // Clears a seek's m_isPulling once the player can play through again, so ticks resume.
        m_isPulling = false;
    } else if (state & MoviePlayer::LoadStateStalled) {
        showLoading();
    } else {
        hideLoading();
    }
}

void BLLivePlayBackPlayer::playbackStateDidChange()
{
    if (!m_player)
        return;
    const int state = m_player->playbackState();
    switch (state) {
    case MoviePlayer::PlaybackStateStopped:
        spdlog::info("【回放】playback state stopped ({})", state);
        hideLoading();
        stop();
        m_isPulling = false;
        break;
    case MoviePlayer::PlaybackStatePlaying:
        spdlog::info("【回放】playback state playing ({})", state);
        playButtonState(false);
        // Progress waits kDelayProgress after each playing report; until the delay fires, tick
        // does not move the bar or emit reached.
        m_delayProgress.schedule(kDelayProgress, [this] {
            m_isDelayProgress = true;
            m_isPulling = false;
        });
        break;
    case MoviePlayer::PlaybackStatePaused:
        spdlog::info("【回放】playback state paused ({})", state);
        hideLoading();
        // Ticks stop advancing while paused, until the next playing report and its delay.
        m_isDelayProgress = false;
        break;
    case MoviePlayer::PlaybackStateInterrupted:
        spdlog::info("【回放】playback state interrupted ({})", state);
        break;
    case MoviePlayer::PlaybackStateSeekingForward:
    case MoviePlayer::PlaybackStateSeekingBackward:
        spdlog::info("【回放】playback state seeking ({})", state);
        showLoading();
        // Ticks are skipped from here until a playthrough load state, the progress delay or a stop
        // clears m_isPulling.
        m_isPulling = true;
        break;
    default:
        spdlog::info("【回放】playback state {}", state);
        hideLoading();
        break;
    }
}

void BLLivePlayBackPlayer::playbackDidFinish(int reason)
{
    switch (reason) {
    case MoviePlayer::FinishReasonPlaybackEnded:
        spdlog::info("【回放】playback ended ({})", reason);
        hideLoading();
        // stop pauses, resets the bar, shows the play image and pauses the timer. rewound lets the
        // pictures start again from the first record, and the player then goes back to zero.
        stop();
        emit rewound();
        if (m_player)
            m_player->setCurrentPlaybackTime(0);
        break;
    case MoviePlayer::FinishReasonPlaybackError:
        spdlog::info("【回放】playback error ({})", reason);
        hideLoading();
        BLToast::showToast(BLFormatText::filled(BLFormatText::localized(kLivePlayBackPlayerStyle.playbackFailed),
                                                {QString::number(reason)}));
        break;
    case MoviePlayer::FinishReasonUserExited:
        spdlog::info("【回放】playback exited ({})", reason);
        hideLoading();
        break;
    default:
        spdlog::info("【回放】playback finished ({})", reason);
        break;
    }
}

// The replay waits at the start, paused, with the host layer.
void BLLivePlayBackPlayer::stop()
{
    if (m_player)
        m_player->pause();
    if (m_progressView)
        m_progressView->updateWithCurrent(0);
    playButtonState(true);
    m_isDelayProgress = false;
    pauseTimer();
    emit stopped();
}

// The three checks must all pass before anything moves: no drag or seek, a player that is playing,
// and the start-up delay passed.
void BLLivePlayBackPlayer::tick()
{
    if (m_isPulling || !m_player)
        return;
    const double time = m_player->currentPlaybackTime();
    if (m_player->playbackState() != MoviePlayer::PlaybackStatePlaying)
        return;
    if (!m_isDelayProgress)
        return;
    if (m_progressView)
        m_progressView->updateWithCurrent(qint64(time));
    emit reached(time);
}

bool BLLivePlayBackPlayer::isTimerRunning() const
{
    // The timer counts as running only while it is valid and its next fire date is not the distant
    // future, which is how pauseTimer suspends it without invalidating it.
    return m_timer && m_timer->isValid() && m_timer->fireDateMs() != platform::Timer::kDistantFuture;
}

void BLLivePlayBackPlayer::pauseTimer()
{
    if (m_timer)
        m_timer->setFireDateMs(platform::Timer::kDistantFuture);
}

void BLLivePlayBackPlayer::resumeTimer()
{
    // Setting the fire date to now makes the next tick due at once.
    if (m_timer)
        m_timer->setFireDateMs(platform::Clock::shared().nowMs());
}

void BLLivePlayBackPlayer::playOrPauseButtonDidClicked()
{
    if (!m_player || !m_playButton)
        return;
    // The selected state stands for playing. A press flips it, then plays or pauses to match, and
    // playButtonState(!selected) keeps the image in step: selected shows the pause image.
    const bool selected = !m_playButton->isSelected();
    m_playButton->setSelected(selected);
    if (!selected) {
        pauseTimer();
        m_player->pause();
    } else {
        resumeTimer();
        m_player->prepareToPlay();
        m_player->play();
    }
    playButtonState(!selected);
}

void BLLivePlayBackPlayer::beginDrag()
{
    m_isPulling = true;
}

void BLLivePlayBackPlayer::endDragWithCurrent(qint64 current)
{
    if (!m_player) {
        // Nothing to seek: the drag only ends.
        m_isPulling = false;
        return;
    }
    // A drag that ends on a player that is not playing and has a known duration starts playback.
    // With a duration of 0 it only seeks.
    if (m_player->playbackState() != MoviePlayer::PlaybackStatePlaying && m_player->duration() > 0) {
        m_player->prepareToPlay();
        m_player->play();
        resumeTimer();
    }
    m_isPulling = false;
    // The seek uses the whole-second value from the progress bar, and sought carries the same
    // value to the pictures.
    m_player->setCurrentPlaybackTime(double(current));
    emit sought(double(current));
    playButtonState(true);
}

// Value changes during a drag are ignored; only the end of the drag seeks.
void BLLivePlayBackPlayer::valueChanged(double) {}

void BLLivePlayBackPlayer::showLoading()
{
    if (m_loadingView)
        m_loadingView->show();
}

void BLLivePlayBackPlayer::hideLoading()
{
    if (m_loadingView)
        m_loadingView->hide();
}

// Called from the destructor. The timer is invalidated, the pending delay is cancelled and the
// observers are released before the player is stopped.
void BLLivePlayBackPlayer::stopPlayback()
{
    if (m_timer)
        m_timer->invalidate();
    m_delayProgress.cancel();
    m_playerObservers.clear();
    if (m_player)
        m_player->stop();
}

void BLLivePlayBackPlayer::pause()
{
    if (!m_player)
        return;
    // Clearing autoplay keeps the player from starting again on its own after this pause.
    m_player->setShouldAutoplay(false);
    pauseTimer();
    m_player->pause();
    playButtonState(true);
}

void BLLivePlayBackPlayer::playButtonState(bool showPlay)
{
    if (!m_playButton)
        return;
    // Selected mirrors playing, so showing the play image leaves the button unselected.
    m_playButton->setSelected(!showPlay);
    if (showPlay)
        BLButton::setImageNormalNameHighlightedName(m_playButton,
                                                    QString::fromLatin1(kLivePlayBackPlayerStyle.playImage),
                                                    QString::fromLatin1(kLivePlayBackPlayerStyle.playImagePressed));
    else
        BLButton::setImageNormalNameHighlightedName(m_playButton,
                                                    QString::fromLatin1(kLivePlayBackPlayerStyle.pauseImage),
                                                    QString::fromLatin1(kLivePlayBackPlayerStyle.pauseImagePressed));
}
