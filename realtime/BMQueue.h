#pragma once
// A first-in first-out queue of copied audio frames between the audio
// client's threads and the relay worker. It holds at most `capacity`
// frames: a frame that arrives at a full queue pushes out the oldest one,
// and the drops are counted.
#include "sdk/audio/AudioTypes.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

class BMQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 100; // 2 s of 20 ms frames

    explicit BMQueue(std::size_t capacity = kDefaultCapacity);

    void inQueue(sdk::audio::AudioFrame frame);
    // The oldest frame; nothing at once when empty, without taking the lock.
    std::optional<sdk::audio::AudioFrame> outQueue();
    void removeAllObjects();
    // Read without the lock.
    qint64 count() const { return m_count.load(); }
    std::size_t capacity() const { return m_capacity; }
    quint64 droppedCount() const { return m_dropped.load(); }

private:
    const std::size_t m_capacity;
    std::mutex m_lock;
    std::deque<sdk::audio::AudioFrame> m_queue;
    std::atomic<qint64> m_count{0};
    std::atomic<quint64> m_dropped{0};
};
