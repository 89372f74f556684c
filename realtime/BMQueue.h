#pragma once
// A first-in first-out queue of copied audio frames between the audio
// client's threads and the relay worker. It holds at most `capacity`
// frames: a frame that arrives at a full queue pushes out the oldest one,
// and the drops are counted. The consumer may sleep in waitForObject()
// until a frame arrives instead of looking again and again.
//
// The consumer sleeps on a semaphore, not on a condition variable: a
// waiter woken from pthread_cond_wait takes the mutex back marked as
// contended, so that every wake-up cost the consumer one more futex call
// when it let the mutex go; the semaphore calls the kernel only to sleep
// and, on the producer's side, only when someone sleeps.
#include "sdk/audio/AudioTypes.h"

#include <QSemaphore>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class BMQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 100; // 2 s of 20 ms frames

    explicit BMQueue(std::size_t capacity = kDefaultCapacity);
    // A new queue of the default capacity holding the frame.
    static std::unique_ptr<BMQueue> queueWithObject(sdk::audio::AudioFrame frame);

    void inQueue(sdk::audio::AudioFrame frame);
    // The oldest frame; nothing at once when empty, without taking the lock.
    std::optional<sdk::audio::AudioFrame> outQueue();
    void removeAllObjects();
    // Read without the lock.
    qint64 count() const { return m_count.load(); }
    std::size_t capacity() const { return m_capacity; }
    quint64 droppedCount() const { return m_dropped.load(); }

    // Returns once a frame is queued, wake() was called since the last
    // wait, or the time is up, whichever comes first.
    void waitForObject(std::chrono::milliseconds timeout);
    // Ends the current (or the next) wait at once: how a consumer told to
    // stop is woken.
    void wake();

private:
    const std::size_t m_capacity;
    std::mutex m_lock;
    std::deque<sdk::audio::AudioFrame> m_queue;
    // One permit per frame queued or wake() since the consumer's last wait.
    QSemaphore m_signals;
    std::atomic<qint64> m_count{0};
    std::atomic<quint64> m_dropped{0};
};
