// The playback screen's player: its set-up and notifications, the 0.1 s
// tick, the play button, the seek at the end of a drag, and Stop.
#include "BLUI/Live/BLLivePlayBackViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/BLLoadingView.h"
#include "BLUI/Live/BLLiveProgressView.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/Button.h"

#include <spdlog/spdlog.h>

using platform::MoviePlayer;

namespace {

// The localized toast format; playbackDidFinish fills its placeholder with the finish reason's
// number.
constexpr const char* kPlaybackFailed = "回放播放失败 code (%@)";

} // namespace

void BLLivePlayBackViewController::setupPlayer(const QString& address)
{
    showLoading();
    // Any earlier player is replaced; observing it before prepareToPlay means state reports raised
    // while preparing reach the handlers.
    m_player = MoviePlayer::make(QUrl(address));
    observePlayer();
    m_player->setShouldAutoplay(true);
    m_player->setRepeatMode(MoviePlayer::RepeatMode::None);
    m_player->prepareToPlay();
}

void BLLivePlayBackViewController::observePlayer()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Each observer is limited to this player as sender, so other movie players' notifications do
    // not reach this screen.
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
            // A notification without a reason becomes -1, which only falls to the logging default
            // in playbackDidFinish.
            playbackDidFinish(reason.isValid() ? reason.toInt() : -1);
        },
        player));
}

void BLLivePlayBackViewController::loadStateDidChange()
{
    if (!m_player)
        return;
    const int state = m_player->loadState();
    spdlog::info("【回放】load state {}", state);
    // Load state is a bit set, so play-through wins over stalled when both are set. The duration
    // is in seconds: 3600 sets a 3600-second bar and asks for 60 minutes of records;
    // fetchPlaybackData ignores repeats.
    if (state & MoviePlayer::LoadStatePlaythroughOK) {
        const double duration = m_player->duration();
        if (m_progressView)
            m_progressView->setupWithDuration(qint64(duration));
        fetchPlaybackData(duration / 60);
        hideLoading();
        m_isPulling = false;
    } else if (state & MoviePlayer::LoadStateStalled) {
        showLoading();
    } else {
        hideLoading();
    }
}

void BLLivePlayBackViewController::playbackStateDidChange()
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
        // For kDelayProgress after each playing report, tick leaves the bar and pictures alone,
        // since it returns until m_isDelayProgress is set; the delayed step also ends any pulling.
        m_delayProgress.schedule(kDelayProgress, [this] {
            m_isDelayProgress = true;
            m_isPulling = false;
        });
        break;
    case MoviePlayer::PlaybackStatePaused:
        spdlog::info("【回放】playback state paused ({})", state);
        hideLoading();
        // Clearing the flag makes the next playing report wait the delay again before the bar
        // follows.
        m_isDelayProgress = false;
        break;
    case MoviePlayer::PlaybackStateInterrupted:
        spdlog::info("【回放】playback state interrupted ({})", state);
        break;
    case MoviePlayer::PlaybackStateSeekingForward:
    case MoviePlayer::PlaybackStateSeekingBackward:
        spdlog::info("【回放】playback state seeking ({})", state);
        showLoading();
        // Seeking marks the player as pulling, so tick skips until a play-through report or the
        // delay after playing clears it.
        m_isPulling = true;
        break;
    default:
        spdlog::info("【回放】playback state {}", state);
        hideLoading();
        break;
    }
}

void BLLivePlayBackViewController::playbackDidFinish(int reason)
{
    switch (reason) {
    case MoviePlayer::FinishReasonPlaybackEnded:
        spdlog::info("【回放】playback ended ({})", reason);
        hideLoading();
        stop();
        // The timeline cursor goes back to kNone so the pictures restart from the first record,
        // and the player, paused by stop(), is put back at 0.
        m_timeline.setLastIndex(BLLivePlayBackTimeline::kNone);
        if (m_player)
            m_player->setCurrentPlaybackTime(0);
        break;
    case MoviePlayer::FinishReasonPlaybackError:
        spdlog::info("【回放】playback error ({})", reason);
        hideLoading();
        BLToast::showToast(BLFormatText::filled(BLFormatText::localized(kPlaybackFailed), {QString::number(reason)}));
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
void BLLivePlayBackViewController::stop()
{
    if (m_player)
        m_player->pause();
    if (m_progressView)
        m_progressView->updateWithCurrent(0);
    playButtonState(true);
    m_isDelayProgress = false;
    pauseTimer();
    setpptImageViewShowAndUserInfoViewHide(false);
}

void BLLivePlayBackViewController::tick()
{
    // The checks run in this order: a drag or seek in progress, no player, not playing, and the
    // start-up delay not yet passed; any of them skips the tick.
    if (m_isPulling || !m_player)
        return;
    const double time = m_player->currentPlaybackTime();
    if (m_player->playbackState() != MoviePlayer::PlaybackStatePlaying)
        return;
    if (!m_isDelayProgress)
        return;
    if (m_progressView)
        m_progressView->updateWithCurrent(qint64(time));
    showPlaybackData(time);
}

bool BLLivePlayBackViewController::isTimerRunning() const
{
    // pauseTimer parks the fire date at kDistantFuture instead of invalidating, so a running timer
    // is one that is valid and not parked.
    return m_timer && m_timer->isValid() && m_timer->fireDateMs() != platform::Timer::kDistantFuture;
}

void BLLivePlayBackViewController::pauseTimer()
{
    if (m_timer)
        m_timer->setFireDateMs(platform::Timer::kDistantFuture);
}

void BLLivePlayBackViewController::resumeTimer()
{
    if (m_timer)
        m_timer->setFireDateMs(platform::Clock::shared().nowMs());
}

void BLLivePlayBackViewController::playOrPauseButtonDidClicked()
{
    if (!m_player || !m_playButton)
        return;
    // The button's selected state flips with each click: selected means playing, unselected means
    // paused.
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

void BLLivePlayBackViewController::beginDrag()
{
    m_isPulling = true;
}

void BLLivePlayBackViewController::endDragWithCurrent(qint64 current)
{
    if (!m_player) {
        // Nothing to seek: the drag only ends.
        m_isPulling = false;
        return;
    }
    // A drag on a replay that is not playing starts it, but only once the duration is known.
    if (m_player->playbackState() != MoviePlayer::PlaybackStatePlaying && m_player->duration() > 0) {
        m_player->prepareToPlay();
        m_player->play();
        resumeTimer();
    }
    m_isPulling = false;
    // current is in seconds, as on the bar; the kSeek cursor makes this step search the records,
    // so the picture for the new time shows at once instead of waiting for the next tick.
    m_player->setCurrentPlaybackTime(double(current));
    m_timeline.setLastIndex(BLLivePlayBackTimeline::kSeek);
    showPlaybackData(double(current));
    playButtonState(true);
}

// Moving the thumb does nothing by itself; the seek happens only when the drag ends.
void BLLivePlayBackViewController::valueChanged(double) {}

void BLLivePlayBackViewController::showLoading()
{
    // The loading indicator is the view held in m_toastView.
    if (m_toastView)
        m_toastView->show();
}

void BLLivePlayBackViewController::hideLoading()
{
    if (m_toastView)
        m_toastView->hide();
}
