#include "platform/DecodeQueue.h"

#include "platform/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace platform {

struct DecodeQueue::Threads {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    int count = 0;

    void began()
    {
        std::lock_guard lock(mutex);
        ++count;
    }
    void ended()
    {
        std::lock_guard lock(mutex);
        --count;
        changed.notify_all();
    }
    bool waitForNone(std::chrono::milliseconds atMost) const
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, atMost, [this] { return count == 0; });
    }
};

DecodeQueue::DecodeQueue(int threads)
    : m_threads(std::max(1, threads))
    , m_alive(std::make_shared<Threads>())
    , m_self(std::make_shared<DecodeQueue*>(this))
{
}

DecodeQueue::~DecodeQueue() = default;

void DecodeQueue::add(quint64 id, qint64 bytes, Task task)
{
    m_waiting.push_back({id, bytes, std::move(task)});
    m_waitingBytes += bytes;
    startWaiting();
}

void DecodeQueue::remove(quint64 id)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(), [id](const Waiting& w) { return w.id == id; });
    if (found == m_waiting.end())
        return;
    m_waitingBytes -= found->bytes;
    m_waiting.erase(found);
}

void DecodeQueue::clear()
{
    m_waiting.clear();
    m_waitingBytes = 0;
}

bool DecodeQueue::waitForRunning(std::chrono::milliseconds atMost) const
{
    return m_alive->waitForNone(atMost);
}

void DecodeQueue::startWaiting()
{
    while (m_running < m_threads && !m_waiting.empty()) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_waitingBytes -= next.bytes;
        run(std::move(next.task));
    }
}

void DecodeQueue::run(Task task)
{
    ++m_running;
    m_alive->began();
    std::thread thread([alive = m_alive, weak = std::weak_ptr<DecodeQueue*>(m_self), task = std::move(task)]() mutable {
        task();
        // What the task holds goes here, on its thread, before it counts as
        // ended: it may be the last hold on a large download.
        task = nullptr;
        alive->ended();
        dispatch::mainAsync([weak] {
            if (auto self = weak.lock())
                (**self).taskEnded();
        });
    });
    pthread_setname_np(thread.native_handle(), "image decode");
    thread.detach();
}

void DecodeQueue::taskEnded()
{
    --m_running;
    startWaiting();
    if (m_taskEnded)
        m_taskEnded();
}

} // namespace platform
