#pragma once
// A named serial queue: tasks run one after another, in the order they were
// added, on one worker thread of its own (or, through asyncOrRunHere, on the
// caller's thread while the queue is idle). The label is kept in full (tests
// read it); the operating system's thread name is cut to its 15-byte limit.
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue(); // runs what is queued, then joins the worker

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }

    void async(std::function<void()> task);
    // Like async(), but when the queue is idle (nothing running, nothing
    // waiting) the task runs at once on the calling thread, holding the
    // queue: tasks still run one at a time and in order, and isCurrent()
    // and currentLabel() hold inside it. Waking the sleeping worker costs
    // more than a short task, so this suits short work handed over now and
    // then; the caller never waits for other tasks.
    void asyncOrRunHere(std::function<void()> task);
    // Runs the task on the queue and waits for it. Called from the queue's
    // own thread it runs the task at once instead of deadlocking.
    void sync(const std::function<void()>& task);

    bool isCurrent() const;
    // The label of the serial queue running the calling thread, or empty.
    static QString currentLabel();

private:
    void run();
    void runHere(const std::function<void()>& task);

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_running = false; // a task runs, on the worker or on a caller's thread
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace platform
