/*
 * Holds each remote speaker's queued frames and, on each mixNext, sums the fronts of the playing
 * speakers into one playout frame. push keeps only the newest frames per speaker. mixNext first
 * decides who plays and collects their fronts, then mixes, then advances every playing queue; a
 * speaker found empty in that last pass stops until it has prebuffered again.
 */
#include "sdk/audio/net/SpeakerMix.h"

#include "sdk/audio/AudioTypes.h"
#include "sdk/audio/devices/AudioDevice.h"

#include <algorithm>

namespace sdk::audio {

void SpeakerMix::push(qint64 speaker, QByteArray frame)
{
    Speaker& queue = m_speakers[speaker];
    queue.frames.push_back(std::move(frame));
    // With a limit of 10, the 11th push drops the oldest frame, so the queue keeps the newest 10.
    while (queue.frames.size() > m_maxQueuedFrames)
        queue.frames.pop_front();
}

void SpeakerMix::forget(qint64 speaker)
{
    m_speakers.erase(speaker);
}

void SpeakerMix::clear()
{
    m_speakers.clear();
}

QByteArray SpeakerMix::mixNext()
{
    m_fronts.clear();
    for (auto& [uid, speaker] : m_speakers) {
        // A speaker holding 1 frame stays silent; at 2 (kPrebufferFrames) it starts and is mixed
        // this same tick.
        if (!speaker.playing && speaker.frames.size() >= kPrebufferFrames)
            speaker.playing = true;
        if (speaker.playing && !speaker.frames.empty())
            m_fronts.push_back(&speaker.frames.front());
    }
    const QByteArray playout = mix(m_fronts);
    m_fronts.clear();
    for (auto& [uid, speaker] : m_speakers) {
        if (!speaker.playing)
            continue;
        // A speaker that played its last frame on the previous tick stops here, not one tick
        // earlier.
        if (speaker.frames.empty())
            speaker.playing = false;
        else
            speaker.frames.pop_front();
    }
    return playout;
}

QByteArray SpeakerMix::mix(const std::vector<const QByteArray*>& frames)
{
    if (frames.empty())
        return devices::silentFrame();
    // A lone speaker's frame is returned unchanged, with no summing or clamping.
    if (frames.size() == 1)
        return *frames.front();
    QByteArray mix(kFrameBytes, Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(mix.data());
    // Reads kFrameBytes / 2 samples from every frame, so each pushed frame must hold at least
    // kFrameBytes bytes.
    for (int i = 0; i < kFrameBytes / 2; ++i) {
        int sum = 0;
        for (const QByteArray* frame : frames)
            sum += reinterpret_cast<const qint16*>(frame->constData())[i];
        // Two samples of 20000 sum to 40000 and clamp to 32767.
        out[i] = qint16(std::clamp(sum, -32768, 32767));
    }
    return mix;
}

} // namespace sdk::audio
