#include "realtime/BMQueue.h"

BMQueue::BMQueue(std::size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

void BMQueue::inQueue(sdk::audio::AudioFrame frame)
{
    {
        std::lock_guard lock(m_lock);
        if (m_queue.size() >= m_capacity) {
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(std::move(frame));
        m_count = qint64(m_queue.size());
    }
    m_arrived.notify_one();
}

std::optional<sdk::audio::AudioFrame> BMQueue::outQueue()
{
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
    std::unique_lock lock(m_lock);
    m_arrived.wait_for(lock, timeout, [this] { return !m_queue.empty() || m_woken; });
    m_woken = false;
}

void BMQueue::wake()
{
    {
        std::lock_guard lock(m_lock);
        m_woken = true;
    }
    m_arrived.notify_all();
}
