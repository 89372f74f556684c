/*
 * Bounded frame queue: producers append under the mutex and give one semaphore permit per frame,
 * the consumer pops under the same mutex, and m_count mirrors the size so that emptiness can be
 * seen without locking.
 */
#include "realtime/BMQueue.h"

#include <algorithm>
#include <limits>

// A capacity of 0 becomes 1, so the queue can always hold at least one frame.
BMQueue::BMQueue(std::size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

std::unique_ptr<BMQueue> BMQueue::queueWithObject(sdk::audio::AudioFrame frame)
{
    auto queue = std::make_unique<BMQueue>();
    queue->inQueue(std::move(frame));
    return queue;
}

void BMQueue::inQueue(sdk::audio::AudioFrame frame)
{
    {
        std::lock_guard lock(m_lock);
        // When the queue is full the oldest frame goes first: at capacity 100, the 101st frame
        // pushes out frame 1 and m_dropped becomes 1.
        if (m_queue.size() >= m_capacity) {
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(std::move(frame));
        m_count = qint64(m_queue.size());
    }
    // The permit is given only after the frame is in the deque and in m_count, so a woken consumer
    // finds it.
    m_signals.release();
}

std::optional<sdk::audio::AudioFrame> BMQueue::outQueue()
{
    // This is the fast path without the lock; the check under the lock still covers a count that
    // is out of date.
    if (m_count.load() == 0)
        return std::nullopt;
    std::lock_guard lock(m_lock);
    if (m_queue.empty())
        return std::nullopt;
    sdk::audio::AudioFrame frame = std::move(m_queue.front());
    m_queue.pop_front();
    m_count = qint64(m_queue.size());
    return frame;
}

void BMQueue::removeAllObjects()
{
    std::lock_guard lock(m_lock);
    m_queue.clear();
    m_count = 0;
}

void BMQueue::waitForObject(std::chrono::milliseconds timeout)
{
    if (m_count.load() == 0)
        m_signals.tryAcquire(1, int(std::clamp<qint64>(timeout.count(), 0, std::numeric_limits<int>::max())));
    // The permits of frames the consumer is about to take: they must not
    // end its next wait at once. A frame queued after this leaves its own.
    m_signals.tryAcquire(m_signals.available());
}

void BMQueue::wake()
{
    m_signals.release();
}
