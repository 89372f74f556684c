#pragma once
// A movie player that plays nothing: the test says what it reports. The
// owner's play and pause change the state and report it at the next turn
// of the main queue, as a real player does; a seek only moves the time;
// everything else a test scripts:
//
//     platform::FakeMoviePlayer::Recorder made;
//     platform::MoviePlayer::setMaker(made.maker());    // made.last() is the newest
//     ...
//     made.last()->setDuration(61);
//     made.last()->reportLoadState(1 | 2);               // reported at once
//     made.last()->reportPlaybackState(platform::MoviePlayer::PlaybackStatePlaying);
//     made.last()->setCurrentTime(12.5);                  // no report
//     made.last()->reportFinish(platform::MoviePlayer::FinishReasonPlaybackEnded);
//
// It counts the owner's calls and keeps its seeks. Main thread only.
#include "platform/media/MoviePlayer.h"

#include <QList>
#include <QPointer>

namespace platform {

class FakeMoviePlayer : public MoviePlayer {
public:
    explicit FakeMoviePlayer(const QUrl& contentURL) : m_url(contentURL) {}
    ~FakeMoviePlayer() override;

    // Keeps the fakes a maker made, so a test can reach them; a fake that
    // was deleted reads as null.
    class Recorder {
    public:
        Recorder();
        ~Recorder();
        Maker maker();
        FakeMoviePlayer* last() const;
        int count() const;

    private:
        struct Made;
        std::shared_ptr<Made> m_made;
    };

    QUrl contentURL() const override { return m_url; }
    void setShouldAutoplay(bool autoplay) override { m_shouldAutoplay = autoplay; }
    bool shouldAutoplay() const override { return m_shouldAutoplay; }
    void setRepeatMode(RepeatMode mode) override { m_repeatMode = mode; }
    RepeatMode repeatMode() const override { return m_repeatMode; }

    void prepareToPlay() override { ++m_prepareCount; }
    void play() override;
    void pause() override;
    void stop() override;

    double currentPlaybackTime() const override { return m_time; }
    void setCurrentPlaybackTime(double seconds) override;
    double duration() const override { return m_duration; }

    int loadState() const override { return m_loadState; }
    PlaybackState playbackState() const override { return m_state; }

    // Scripting: each report goes out at once.
    void setDuration(double seconds) { m_duration = seconds; }
    void setCurrentTime(double seconds) { m_time = seconds; }
    void reportLoadState(int state);
    void reportPlaybackState(PlaybackState state);
    void reportFinish(FinishReason reason);
    // Sets the state without a report.
    void setPlaybackState(PlaybackState state) { m_state = state; }

    int prepareCount() const { return m_prepareCount; }
    int playCount() const { return m_playCount; }
    int pauseCount() const { return m_pauseCount; }
    int stopCount() const { return m_stopCount; }
    const QList<double>& seeks() const { return m_seeks; }

private:
    QUrl m_url;
    bool m_shouldAutoplay = false;
    RepeatMode m_repeatMode = RepeatMode::None;
    double m_time = 0;
    double m_duration = 0;
    int m_loadState = LoadStateUnknown;
    PlaybackState m_state = PlaybackStateStopped;
    int m_prepareCount = 0;
    int m_playCount = 0;
    int m_pauseCount = 0;
    int m_stopCount = 0;
    QList<double> m_seeks;
    std::function<void()> m_onDestroyed;
    friend class Recorder;
};

} // namespace platform
