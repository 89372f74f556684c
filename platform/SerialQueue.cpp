#include "platform/SerialQueue.h"

#include <pthread.h>

namespace platform {

namespace {
thread_local const SerialQueue* t_currentQueue = nullptr;
}

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label))
{
    m_worker = std::thread([this] { run(); });
    const QByteArray osName = m_label.toUtf8().right(15);
    pthread_setname_np(m_worker.native_handle(), osName.constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
    }
}

void SerialQueue::async(std::function<void()> task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialQueue::asyncOrRunHere(std::function<void()> task)
{
    if (!task)
        return;
    {
        std::unique_lock lock(m_mutex);
        if (m_running || !m_tasks.empty()) {
            m_tasks.push_back(std::move(task));
            lock.unlock();
            m_wake.notify_one();
            return;
        }
        m_running = true;
    }
    runHere(task);
}

void SerialQueue::runHere(const std::function<void()>& task)
{
    // Gives the queue back even when the task throws, and hands what was
    // queued meanwhile to the worker.
    struct Holding {
        SerialQueue* queue;
        const SerialQueue* outer = t_currentQueue;
        ~Holding()
        {
            t_currentQueue = outer;
            // Notified under the lock: once it is released, a worker told
            // to stop may end and the queue go.
            std::lock_guard lock(queue->m_mutex);
            queue->m_running = false;
            if (!queue->m_tasks.empty() || queue->m_stopping)
                queue->m_wake.notify_one();
        }
    } holding{this};
    t_currentQueue = this;
    task();
}

void SerialQueue::sync(const std::function<void()>& task)
{
    if (!task)
        return;
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    async([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const
{
    return t_currentQueue == this;
}

QString SerialQueue::currentLabel()
{
    return t_currentQueue ? t_currentQueue->label() : QString();
}

void SerialQueue::run()
{
    t_currentQueue = this;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_running && (m_stopping || !m_tasks.empty()); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_running = true;
        }
        task();
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
}

} // namespace platform
