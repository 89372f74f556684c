#pragma once
// The other speakers' frames waiting to be played, and the playout frame
// mixed from them once a tick. A speaker starts playing once
// kPrebufferFrames of its frames wait, so that the jitter between its clock
// and ours does not starve the mix, and pauses when its queue runs dry; a
// queue keeps the newest frames only. Used on the audio thread only.
#include <QByteArray>

#include <deque>
#include <map>
#include <vector>

namespace sdk::audio {

class SpeakerMix {
public:
    static constexpr std::size_t kPrebufferFrames = 2;

    explicit SpeakerMix(std::size_t maxQueuedFrames) : m_maxQueuedFrames(maxQueuedFrames) {}

    // One frame of 16-bit PCM in the machine's order.
    void push(qint64 speaker, QByteArray frame);
    void forget(qint64 speaker);
    void clear();

    // The sum of the playing speakers' next frames, clamped; silence when
    // nobody plays.
    QByteArray mixNext();

private:
    struct Speaker {
        std::deque<QByteArray> frames;
        bool playing = false;
    };

    static QByteArray mix(const std::vector<const QByteArray*>& frames);

    const std::size_t m_maxQueuedFrames;
    std::map<qint64, Speaker> m_speakers;
    // The frames mixed in one tick; kept so that a tick allocates nothing.
    std::vector<const QByteArray*> m_fronts;
};

} // namespace sdk::audio
