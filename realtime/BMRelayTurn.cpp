/*
 * One relay turn: incoming bytes are appended to per-source buffers capped at eight chunks, a
 * whole mic chunk is cut out, and a playout chunk is mixed in when one is ready.
 */
#include "realtime/BMRelayTurn.h"

#include "realtime/BMAudioMath.h"

#include <cstring>

void BMRelayTurn::append(QByteArray& pending, const QByteArray& bytes)
{
    pending.append(bytes);
    // The oldest bytes are dropped: with a cap of 32768 and 32770 bytes pending, the excess of 2
    // rounds up to 4 dropped bytes.
    const qsizetype excess = pending.size() - kMaxPendingBytes;
    if (excess > 0) {
        // Whole stereo sample frames only, so the samples stay aligned.
        const qsizetype drop = (excess + 3) / 4 * 4;
        pending.remove(0, drop);
        m_droppedBytes += quint64(drop);
    }
}

BMRelayTurn::Result BMRelayTurn::run(const QByteArray* mic, const QByteArray* speaker, bool measureMic,
                                     bool measureSpeaker, bool pushing)
{
    Result result;
    if (mic)
        append(m_micPending, *mic);
    if (speaker)
        append(m_speakerPending, *speaker);

    // While the mic is short, the playout bytes stay pending, up to the cap.
    if (m_micPending.size() < kChunkBytes) {
        result.idle = true;
        return result;
    }
    std::memcpy(m_micChunk.data(), m_micPending.constData(), kChunkBytes);
    m_micPending.remove(0, kChunkBytes);
    if (measureMic)
        result.micLevel = BMAudioMath::level(m_micChunk.data(), kChunkSamples);

    // Without a whole playout chunk, the mic chunk is published alone and the playout bytes wait
    // for a later turn.
    if (m_speakerPending.size() < kChunkBytes) {
        if (pushing)
            result.chunk = reinterpret_cast<const char*>(m_micChunk.data());
        return result;
    }
    std::memcpy(m_speakerChunk.data(), m_speakerPending.constData(), kChunkBytes);
    m_speakerPending.remove(0, kChunkBytes);
    if (measureSpeaker)
        result.speakerLevel = BMAudioMath::level(m_speakerChunk.data(), kChunkSamples);
    if (pushing) {
        // The result points into m_mix, which every turn reuses, so the caller must publish it
        // before the next run.
        BMAudioMath::mix(m_speakerChunk.data(), m_micChunk.data(), m_mix.data(), kChunkSamples);
        result.chunk = reinterpret_cast<const char*>(m_mix.data());
    }
    return result;
}
