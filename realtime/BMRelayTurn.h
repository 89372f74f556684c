#pragma once
// One turn of the relay worker, without threads or clocks: the pending
// bytes of both sources, the chunk cutting, the levels and the mix. The
// microphone drives the pace: nothing happens until a whole 4096-byte mic
// chunk is pending; the playout is mixed in only when a whole playout chunk
// is pending, otherwise the mic chunk goes out alone.
#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>

class BMRelayTurn {
public:
    static constexpr int kChunkBytes = 4096;
    static constexpr int kChunkSamples = kChunkBytes / 2;
    // A source that delivers without the other (playout without a
    // microphone) must not grow its pending bytes without end.
    static constexpr int kMaxPendingBytes = 8 * kChunkBytes;

    struct Result {
        bool idle = false; // less than one mic chunk pending: the worker sleeps
        std::optional<double> micLevel;
        std::optional<double> speakerLevel;
        const char* chunk = nullptr; // kChunkBytes to publish, valid until the next turn
    };

    // mic and speaker: the bytes of the frame taken from each queue, or
    // null when that queue was empty. Levels are measured only when asked.
    Result run(const QByteArray* mic, const QByteArray* speaker, bool measureMic, bool measureSpeaker, bool pushing);

    int micPendingBytes() const { return int(m_micPending.size()); }
    int speakerPendingBytes() const { return int(m_speakerPending.size()); }
    quint64 droppedPendingBytes() const { return m_droppedBytes; }

private:
    void append(QByteArray& pending, const QByteArray& bytes);

    QByteArray m_micPending;
    QByteArray m_speakerPending;
    std::array<qint16, kChunkSamples> m_micChunk{};
    std::array<qint16, kChunkSamples> m_speakerChunk{};
    std::array<qint16, kChunkSamples> m_mix{}; // reused for the whole life of the worker
    quint64 m_droppedBytes = 0;
};
