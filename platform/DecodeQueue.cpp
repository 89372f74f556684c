/*
 * Runs added tasks on a fixed set of detached threads, fed from a main-thread waiting list in
 * arrival order. A task is handed over only while m_running is below the thread count, so the
 * shared handed list never outgrows the threads. The threads share only the Threads block, held by
 * shared_ptr, and reach the queue through a weak pointer to m_self. Each task's end is posted to
 * the main thread, where taskEnded frees a slot and hands over the next task.
 */
#include "platform/DecodeQueue.h"

#include "platform/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace platform {

struct DecodeQueue::Threads {
    std::mutex mutex;
    std::condition_variable changed;
    // Never more than the threads: the queue hands a task over only when
    // one of them is free.
    std::deque<Task> handed;
    int running = 0;
    bool closing = false;

    // One thread's life: the tasks handed over, one after another, until
    // the queue goes. Each end is told to the queue on the main thread.
    static void work(const std::shared_ptr<Threads>& threads, const std::weak_ptr<DecodeQueue*>& queue)
    {
        std::unique_lock lock(threads->mutex);
        for (;;) {
            // Sleeps until a task is handed over or the queue is closing; closing is checked
            // first.
            threads->changed.wait(lock, [&] { return threads->closing || !threads->handed.empty(); });
            if (threads->closing)
                return;
            Task task = std::move(threads->handed.front());
            threads->handed.pop_front();
            ++threads->running;
            lock.unlock();
            task();
            // What the task holds goes here, on its thread: it may be the
            // last hold on a large download.
            task = nullptr;
            // The weak pointer is locked on the main thread, where the queue is also destroyed, so
            // the queue cannot go between the check and the call.
            dispatch::mainAsync([queue] {
                if (auto self = queue.lock())
                    (**self).taskEnded();
            });
            lock.lock();
            --threads->running;
            threads->changed.notify_all();
        }
    }
};

DecodeQueue::DecodeQueue(int threads)
    : m_threads(std::max(1, threads))
    , m_alive(std::make_shared<Threads>())
    , m_self(std::make_shared<DecodeQueue*>(this))
{
}

DecodeQueue::~DecodeQueue()
{
    // Unbegun tasks are moved out under the lock and destroyed after it is released, when this
    // function returns.
    std::deque<Task> unbegun;
    {
        std::lock_guard lock(m_alive->mutex);
        m_alive->closing = true;
        unbegun.swap(m_alive->handed);
    }
    m_alive->changed.notify_all();
}

void DecodeQueue::add(quint64 id, qint64 bytes, Task task)
{
    m_waiting.push_back({id, bytes, std::move(task)});
    m_waitingBytes += bytes;
    startWaiting();
}

void DecodeQueue::remove(quint64 id)
{
    // Only tasks still waiting can be removed; with a repeated id, only the first match goes.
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
    std::unique_lock lock(m_alive->mutex);
    return m_alive->changed.wait_for(lock, atMost,
                                     [this] { return m_alive->running == 0 && m_alive->handed.empty(); });
}

void DecodeQueue::startWaiting()
{
    if (m_running >= m_threads || m_waiting.empty())
        return;
    if (!m_threadsMade) {
        m_threadsMade = true;
        for (int i = 0; i < m_threads; ++i) {
            std::thread thread(&Threads::work, m_alive, std::weak_ptr<DecodeQueue*>(m_self));
            pthread_setname_np(thread.native_handle(), "image decode");
            thread.detach();
        }
    }
    {
        std::lock_guard lock(m_alive->mutex);
        while (m_running < m_threads && !m_waiting.empty()) {
            // Bytes are counted only while a task waits: a task added while a thread is free adds
            // its bytes and loses them in the same call.
            m_waitingBytes -= m_waiting.front().bytes;
            m_alive->handed.push_back(std::move(m_waiting.front().task));
            m_waiting.pop_front();
            ++m_running;
        }
    }
    m_alive->changed.notify_all();
}

void DecodeQueue::taskEnded()
{
    --m_running;
    startWaiting();
    if (m_taskEnded)
        m_taskEnded();
}

} // namespace platform
