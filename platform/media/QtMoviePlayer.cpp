/*
 * Drives a QMediaPlayer and turns its signals into the base class's load states, playback states
 * and finish notifications. The constructor wires Qt's status, duration, position, playback-state
 * and error signals to handlers. prepareToPlay starts the load and its timeout, and
 * updateLoadState maps the status to bits and starts autoplay. setCurrentPlaybackTime holds a
 * pending target and a seeking state until Qt catches up, and checkProgress watches for a position
 * that stands still. fail() runs once per player: it stops both timers and the player and posts
 * the error finish.
 */
#include "platform/media/QtMoviePlayer.h"

#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

namespace platform {

namespace {

// Example: BufferedMedia with a duration of 61000 ms gives 1|2 = 3. The same status while the
// duration is still 0 gives only 1, so PlaythroughOK and autoplay wait for the length.
int loadStateFor(QMediaPlayer::MediaStatus status, bool durationKnown)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
        // The length is what a caller needs once it can play through.
        return durationKnown ? MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStatePlaythroughOK
                             : MoviePlayer::LoadStatePlayable;
    case QMediaPlayer::BufferingMedia:
        return MoviePlayer::LoadStatePlayable;
    case QMediaPlayer::StalledMedia:
        return MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStateStalled;
    default:
        return MoviePlayer::LoadStateUnknown;
    }
}

} // namespace

QtMoviePlayer::QtMoviePlayer(const QUrl& contentURL)
    : m_url(contentURL)
    , m_output(std::make_unique<QAudioOutput>())
    , m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(kLoadTimeoutMs);
    QObject::connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        // Fires once, kLoadTimeoutMs after prepareToPlay. Only a load that never reached the
        // playable bit fails, so a later stall does not end playback here.
        if (!(m_loadState & LoadStatePlayable))
            fail(QStringLiteral("not playable in time"));
    });
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
                     [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(status); });
    QObject::connect(m_player.get(), &QMediaPlayer::durationChanged, this, [this](qint64) { updateLoadState(); });
    // Example: for a target of 12500, a report at 12200 is 300 away, under 500, and clears the
    // target. A report at 3000 clears it only once more than 1000 ms have passed since the seek.
    QObject::connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        // Near the target, or late enough that Qt went elsewhere (a target
        // past the end).
        if (m_pendingPosition
            && (qAbs(position - *m_pendingPosition) < kSeekToleranceMs || m_sinceSeek.elapsed() > kSeekToleranceMs * 2))
            m_pendingPosition.reset();
    });
    m_stallTimer.setInterval(kStallCheckMs);
    QObject::connect(&m_stallTimer, &QTimer::timeout, this, [this] { checkProgress(); });
    QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        // Any change of Qt's state restarts the stall count, and the watch runs only while
        // playing.
        m_stillFor = 0;
        if (state == QMediaPlayer::PlayingState)
            m_stallTimer.start();
        else
            m_stallTimer.stop();
        // During a seek the change is not posted; the seeking state is what playbackState()
        // reports then, and the deferred reset posts the outcome.
        if (!m_seeking)
            postPlaybackStateDidChange();
    });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
                     [this](QMediaPlayer::Error, const QString& message) { fail(message); });
}

QtMoviePlayer::~QtMoviePlayer()
{
    // No signal of the player reaches this half-destroyed object.
    m_player->disconnect(this);
}

void QtMoviePlayer::setRepeatMode(RepeatMode mode)
{
    m_repeatMode = mode;
    // Infinite loops for RepeatMode::One, a single pass otherwise.
    m_player->setLoops(mode == RepeatMode::One ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void QtMoviePlayer::prepareToPlay()
{
    if (m_prepared || m_failed)
        return;
    // Set before the address check, so a rejected address is not retried by later calls or by
    // play().
    m_prepared = true;
    if (!isLoadableURL(m_url))
        return fail(QStringLiteral("only http and https addresses are played"));
    m_loadTimer.start();
    m_player->setSource(m_url);
}

void QtMoviePlayer::play()
{
    if (m_failed)
        return;
    // Calling play() before prepareToPlay starts the load first. Marking autoplay done keeps
    // updateLoadState from calling play again when the load completes.
    prepareToPlay();
    m_autoplayDone = true;
    m_player->play();
}

void QtMoviePlayer::pause()
{
    if (!m_failed)
        m_player->pause();
}

void QtMoviePlayer::stop()
{
    // Also cancels a pending autoplay and the load timeout. m_prepared stays set, so a later
    // prepareToPlay does not load again.
    m_autoplayDone = true;
    m_loadTimer.stop();
    m_player->stop();
}

double QtMoviePlayer::currentPlaybackTime() const
{
    // During a seek this returns the target rather than Qt's older position, so an owner reading
    // the time right after setting it sees its own value.
    return (m_pendingPosition ? *m_pendingPosition : m_player->position()) / 1000.0;
}

void QtMoviePlayer::setCurrentPlaybackTime(double seconds)
{
    if (m_failed)
        return;
    // Negative seconds clamp to 0; 12.5 s becomes 12500 ms. The direction is measured from a
    // still-pending target if there is one, so two seeks in a row compare with each other.
    const qint64 target = qMax<qint64>(0, qint64(seconds * 1000));
    const qint64 from = m_pendingPosition ? *m_pendingPosition : m_player->position();
    m_seeking = target >= from ? PlaybackStateSeekingForward : PlaybackStateSeekingBackward;
    // Qt reports the new position only once the backend got there.
    m_pendingPosition = target;
    m_sinceSeek.start();
    // This post is queued ahead of the deferred reset below. Observers therefore read the seeking
    // state first, then the state Qt is in.
    postPlaybackStateDidChange();
    m_player->setPosition(target);
    // The seek is under way once Qt took the position; the state it ends
    // in follows the seeking state.
    dispatch::mainAsync(this, [this] {
        m_seeking.reset();
        postPlaybackStateDidChange();
    });
}

double QtMoviePlayer::duration() const
{
    // Clamped so a negative length from Qt reads as 0.
    return qMax<qint64>(0, m_player->duration()) / 1000.0;
}

MoviePlayer::PlaybackState QtMoviePlayer::playbackState() const
{
    // The seeking state masks Qt's state until the deferred reset in setCurrentPlaybackTime runs.
    if (m_seeking)
        return *m_seeking;
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return PlaybackStatePlaying;
    case QMediaPlayer::PausedState:
        return PlaybackStatePaused;
    default:
        return PlaybackStateStopped;
    }
}

void QtMoviePlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    // Fails before the load state is read, so an undecodable file ends with the error reason and
    // no load change.
    if (status == QMediaPlayer::InvalidMedia)
        return fail(QStringLiteral("the recording cannot be decoded"));
    updateLoadState();
    if (status == QMediaPlayer::EndOfMedia)
        postPlaybackDidFinish(FinishReasonPlaybackEnded);
}

void QtMoviePlayer::updateLoadState()
{
    if (m_failed)
        return;
    const int state = loadStateFor(m_player->mediaStatus(), m_player->duration() > 0);
    // Both the status and the duration signals call here, so only a real change of the bits is
    // posted.
    if (state == m_loadState)
        return;
    m_loadState = state;
    if (state & LoadStatePlayable)
        m_loadTimer.stop();
    postLoadStateDidChange();
    // Autoplay waits for the length, which owners read once they can play
    // through, and which a file that cannot be decoded never has.
    if ((state & LoadStatePlaythroughOK) && m_shouldAutoplay && !m_autoplayDone) {
        m_autoplayDone = true;
        m_player->play();
    }
}

void QtMoviePlayer::checkProgress()
{
    const qint64 position = m_player->position();
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    // Buffering or stalled media that stands still is waiting for data, so only buffered or loaded
    // media counts toward a stall.
    const bool buffered = status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::LoadedMedia;
    const bool standsStill = position == m_lastPosition && buffered && !m_failed
                             && m_player->playbackState() == QMediaPlayer::PlayingState;
    m_lastPosition = position;
    // Each still tick adds kStallCheckMs. Example: three 500 ms ticks reach 1500 and replace the
    // output; any movement resets the count to 0.
    m_stillFor = standsStill ? m_stillFor + kStallCheckMs : 0;
    if (m_stillFor < kStallMs)
        return;
    m_stillFor = 0;
    spdlog::warn("【播放器】playback stood still at {} ms: a fresh audio output", position);
    replaceAudioOutput();
}

void QtMoviePlayer::replaceAudioOutput()
{
    // The new output takes the old one's volume and mute. It is attached before the old one is
    // released by the move below, so the player never points at a freed output.
    auto fresh = std::make_unique<QAudioOutput>();
    fresh->setVolume(m_output->volume());
    fresh->setMuted(m_output->isMuted());
    m_player->setAudioOutput(fresh.get());
    m_output = std::move(fresh);
}

void QtMoviePlayer::fail(const QString& reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_loadTimer.stop();
    m_stallTimer.stop();
    spdlog::warn("【播放器】playback failed: {}", reason.toStdString());
    // m_failed is already set, so from here on updateLoadState, play, pause and seeks do nothing.
    m_player->stop();
    postPlaybackDidFinish(FinishReasonPlaybackError);
}

} // namespace platform
