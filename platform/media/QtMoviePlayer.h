#pragma once
// The movie player over Qt Multimedia: a QMediaPlayer with a QAudioOutput
// on the default device and no video output. Qt's media status becomes the
// load state bits, its playback state the playback state (with the seeking
// states around a seek), its end of media and its errors the finish
// reasons. An address that is not http or https, an error of the backend or
// a load that has not become playable within kLoadTimeoutMs ends with the
// error reason, once, and a log line: the owner never waits for ever.
//
// Under load, GStreamer's audio sink sometimes stops taking samples after a
// seek: Qt still says it plays, the position stands still, and neither
// pause and play nor another seek gets it going. A watch notices a
// position that stands still for kStallMs while playing buffered media,
// and gives the player a fresh audio output (a new sink), which does.
//
// Main thread only (Qt Multimedia's signals arrive there).
#include "platform/media/MoviePlayer.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace platform {

class QtMoviePlayer : public QObject, public MoviePlayer {
public:
    static constexpr int kLoadTimeoutMs = 15000;
    // A reported position this close to a seek's target ends the seek.
    static constexpr qint64 kSeekToleranceMs = 500;
    static constexpr int kStallCheckMs = 500;
    static constexpr int kStallMs = 1500;

    explicit QtMoviePlayer(const QUrl& contentURL);
    ~QtMoviePlayer() override;

    QUrl contentURL() const override { return m_url; }
    void setShouldAutoplay(bool autoplay) override { m_shouldAutoplay = autoplay; }
    bool shouldAutoplay() const override { return m_shouldAutoplay; }
    void setRepeatMode(RepeatMode mode) override;
    RepeatMode repeatMode() const override { return m_repeatMode; }

    void prepareToPlay() override;
    void play() override;
    void pause() override;
    void stop() override;

    double currentPlaybackTime() const override;
    void setCurrentPlaybackTime(double seconds) override;
    double duration() const override;

    int loadState() const override { return m_loadState; }
    PlaybackState playbackState() const override;

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void updateLoadState();
    void fail(const QString& reason);
    void checkProgress();
    void replaceAudioOutput();

    QUrl m_url;
    bool m_shouldAutoplay = true;
    RepeatMode m_repeatMode = RepeatMode::None;
    bool m_prepared = false;
    bool m_autoplayDone = false;
    bool m_failed = false;
    int m_loadState = LoadStateUnknown;
    std::optional<PlaybackState> m_seeking;
    // Where a seek goes, until Qt reports the player there.
    std::optional<qint64> m_pendingPosition;
    QElapsedTimer m_sinceSeek;
    QTimer m_loadTimer;
    QTimer m_stallTimer;
    qint64 m_lastPosition = -1;
    int m_stillFor = 0;
    // The output outlives the player that plays into it.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};

} // namespace platform
