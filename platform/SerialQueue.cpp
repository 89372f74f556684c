#include "platform/SerialQueue.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <exception>
#include <utility>
#include <mutex>

#include <pthread.h>

namespace platform {

struct SerialQueue::State {
    explicit State(QString label) : label(std::move(label)) {}

    // One task, on whichever thread: the queue is marked as the current one
    // while it runs, and whatever it throws stays with it.
    void runTask(const std::function<void()>& task);
    void runWorker();
    // Gives the queue back after a task that ran on a caller's thread.
    void release();

    const QString label;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool running = false; // a task runs, on the worker or on a caller's thread
    bool stopping = false;
};

thread_local const SerialQueue::State* SerialQueue::t_current = nullptr;

namespace {

void report(const QString& label, const char* what)
{
    qCritical("a task of the serial queue %s threw: %s", qUtf8Printable(label), what);
}

} // namespace

void SerialQueue::State::runTask(const std::function<void()>& task)
{
    const State* outer = std::exchange(t_current, this);
    try {
        task();
    } catch (const std::exception& error) {
        report(label, error.what());
    } catch (...) {
        report(label, "an exception of unknown type");
    }
    t_current = outer;
}

void SerialQueue::State::runWorker()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return !running && (stopping || !tasks.empty()); });
            if (tasks.empty())
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
            running = true;
        }
        runTask(task);
        std::lock_guard lock(mutex);
        running = false;
    }
}

void SerialQueue::State::release()
{
    // Notified under the lock: once it is released, a worker told to stop
    // may end.
    std::lock_guard lock(mutex);
    running = false;
    if (!tasks.empty() || stopping)
        wake.notify_one();
}

SerialQueue::SerialQueue(QString label)
    : m_state(std::make_shared<State>(std::move(label)))
{
    m_worker = std::thread([state = m_state] { state->runWorker(); });
    const QByteArray osName = m_state->label.toUtf8().right(15);
    pthread_setname_np(m_worker.native_handle(), osName.constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (!m_worker.joinable())
        return;
    // From one of its own tasks the queue is not given back until after
    // this returns: the worker finishes on its own, holding the state.
    if (isCurrent())
        m_worker.detach();
    else
        m_worker.join();
}

const QString& SerialQueue::label() const
{
    return m_state->label;
}

void SerialQueue::async(std::function<void()> task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

void SerialQueue::asyncOrRunHere(std::function<void()> task)
{
    if (!task)
        return;
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->running || !m_state->tasks.empty()) {
            m_state->tasks.push_back(std::move(task));
            lock.unlock();
            m_state->wake.notify_one();
            return;
        }
        m_state->running = true;
    }
    // Held here: the task may let the queue go.
    const std::shared_ptr<State> state = m_state;
    state->runTask(task);
    state->release();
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
    std::exception_ptr failure;
    async([&] {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

bool SerialQueue::isCurrent() const
{
    return t_current == m_state.get();
}

QString SerialQueue::currentLabel()
{
    return t_current ? t_current->label : QString();
}

} // namespace platform
