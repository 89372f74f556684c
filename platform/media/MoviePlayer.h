#pragma once
// The platform's movie player in the shape screens use it: made on an
// address, prepared, played, paused, stopped and moved in time, reporting
// through the notification centre with the player as the notification's
// object. Only its sound is used; it never shows a picture.
//
//     std::unique_ptr<platform::MoviePlayer> player = platform::MoviePlayer::make(url);
//     auto token = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
//         platform::MoviePlayer::kLoadStateDidChangeNotification, [&](const auto&) { ... }, player.get()));
//     player->setShouldAutoplay(true);
//     player->prepareToPlay();      // plays by itself once it can
//
// Codes, as the screens know them: load state bits (1 playable, 2 playable
// through, 4 stalled), playback states (0 stopped, 1 playing, 2 paused,
// 3 interrupted, 4 and 5 seeking forward and backward, around a seek) and
// finish reasons (0 ended, 1 error, 2 user exited) under
// kFinishReasonUserInfoKey.
//
// make() builds the Qt Multimedia player unless a test installed another
// maker (the fake). Only http and https addresses load; any other ends at
// once with the error reason and a log line. Main thread only; the
// notifications are posted on the main thread, never from inside a call
// the owner makes, so an owner may delete the player from a handler.
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

class MoviePlayer {
public:
    enum LoadState { LoadStateUnknown = 0, LoadStatePlayable = 1, LoadStatePlaythroughOK = 2, LoadStateStalled = 4 };
    enum PlaybackState {
        PlaybackStateStopped = 0,
        PlaybackStatePlaying = 1,
        PlaybackStatePaused = 2,
        PlaybackStateInterrupted = 3,
        PlaybackStateSeekingForward = 4,
        PlaybackStateSeekingBackward = 5,
    };
    enum FinishReason { FinishReasonPlaybackEnded = 0, FinishReasonPlaybackError = 1, FinishReasonUserExited = 2 };
    enum class RepeatMode { None, One };

    static constexpr const char* kLoadStateDidChangeNotification = "MPMoviePlayerLoadStateDidChangeNotification";
    static constexpr const char* kPlaybackStateDidChangeNotification = "MPMoviePlayerPlaybackStateDidChangeNotification";
    static constexpr const char* kPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
    static constexpr const char* kFinishReasonUserInfoKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

    using Maker = std::function<std::unique_ptr<MoviePlayer>(const QUrl& contentURL)>;

    virtual ~MoviePlayer() = default;

    // The installed maker's player, else the Qt Multimedia one.
    static std::unique_ptr<MoviePlayer> make(const QUrl& contentURL);
    // Tests put their fake in; an empty maker restores the real player.
    static void setMaker(Maker maker);
    // Whether an address may be loaded at all: http or https with a host.
    static bool isLoadableURL(const QUrl& url);

    virtual QUrl contentURL() const = 0;
    virtual void setShouldAutoplay(bool autoplay) = 0;
    virtual bool shouldAutoplay() const = 0;
    virtual void setRepeatMode(RepeatMode mode) = 0;
    virtual RepeatMode repeatMode() const = 0;

    virtual void prepareToPlay() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    // Seconds, fractional.
    virtual double currentPlaybackTime() const = 0;
    virtual void setCurrentPlaybackTime(double seconds) = 0;
    // Seconds; 0 while unknown.
    virtual double duration() const = 0;

    virtual int loadState() const = 0;
    virtual PlaybackState playbackState() const = 0;

protected:
    // Post on the default centre with this player as the object, at the
    // next turn of the main queue, unless the player is gone by then.
    void postLoadStateDidChange();
    void postPlaybackStateDidChange();
    void postPlaybackDidFinish(FinishReason reason);
    // The same, at once: for calls that do not come from the owner.
    void postNow(const char* name, int finishReason = -1);

private:
    void postLater(const char* name, int finishReason = -1);

    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

} // namespace platform
