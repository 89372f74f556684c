/*
 * Implements a fake movie player that counts play, pause and stop calls, records seeks and posts
 * notifications on demand, along with a Recorder that supplies the player maker and tracks the
 * fakes still alive. The Recorder keeps its list in a shared Made block. Each player it makes
 * holds an m_onDestroyed hook with a weak pointer to that block, so the player removes itself when
 * destroyed. The Recorder's destructor clears the maker and those hooks, so players destroyed
 * later touch nothing.
 */
#include "platform/media/FakeMoviePlayer.h"

#include <QList>

namespace platform {

struct FakeMoviePlayer::Recorder::Made {
    QList<FakeMoviePlayer*> players;
};

FakeMoviePlayer::~FakeMoviePlayer()
{
    if (m_onDestroyed)
        m_onDestroyed();
}

FakeMoviePlayer::Recorder::Recorder() : m_made(std::make_shared<Made>()) {}

FakeMoviePlayer::Recorder::~Recorder()
{
    MoviePlayer::setMaker({});
    for (FakeMoviePlayer* player : m_made->players)
        player->m_onDestroyed = nullptr;
}

MoviePlayer::Maker FakeMoviePlayer::Recorder::maker()
{
    std::weak_ptr<Made> weak = m_made;
    return [weak](const QUrl& url) -> std::unique_ptr<MoviePlayer> {
        auto player = std::make_unique<FakeMoviePlayer>(url);
        // Without a live Recorder, the player is still made but is not tracked.
        if (auto made = weak.lock()) {
            FakeMoviePlayer* raw = player.get();
            made->players.append(raw);
            raw->m_onDestroyed = [weak, raw] {
                if (auto made = weak.lock())
                    made->players.removeAll(raw);
            };
        }
        return player;
    };
}

FakeMoviePlayer* FakeMoviePlayer::Recorder::last() const
{
    // Gives the most recently made player that is still alive, or null when none is.
    return m_made->players.isEmpty() ? nullptr : m_made->players.last();
}

int FakeMoviePlayer::Recorder::count() const
{
    return int(m_made->players.size());
}

void FakeMoviePlayer::play()
{
    ++m_playCount;
    m_state = PlaybackStatePlaying;
    postPlaybackStateDidChange();
}

void FakeMoviePlayer::pause()
{
    ++m_pauseCount;
    m_state = PlaybackStatePaused;
    postPlaybackStateDidChange();
}

void FakeMoviePlayer::stop()
{
    ++m_stopCount;
    m_state = PlaybackStateStopped;
    postPlaybackStateDidChange();
}

void FakeMoviePlayer::setCurrentPlaybackTime(double seconds)
{
    // Each seek is kept in call order and also becomes the current time.
    m_seeks.append(seconds);
    m_time = seconds;
}

void FakeMoviePlayer::reportLoadState(int state)
{
    m_loadState = state;
    postNow(kLoadStateDidChangeNotification);
}

void FakeMoviePlayer::reportPlaybackState(PlaybackState state)
{
    m_state = state;
    postNow(kPlaybackStateDidChangeNotification);
}

void FakeMoviePlayer::reportFinish(FinishReason reason)
{
    postNow(kPlaybackDidFinishNotification, int(reason));
}

} // namespace platform
