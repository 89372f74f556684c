#pragma once
// A named serial queue: tasks run one after another, in the order they were
// added, on one worker thread of its own (or, through asyncOrRunHere, on the
// caller's thread while the queue is idle). The label is kept in full (tests
// read it); the operating system's thread name is cut to its 15-byte limit.
//
// What a task may do, wherever it runs:
// - add tasks to its own queue, and sync() on it (that runs at once);
// - let its own queue go: the destructor then returns without waiting for
//   the task, and what was queued behind it still runs, in order, on the
//   worker, which ends after it;
// - throw: the exception ends that task only. It is reported and the queue
//   goes on; it never reaches the caller of async() or asyncOrRunHere(),
//   who did not wait for the task (sync() hands it to its caller, who did).
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace platform {

class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Runs what is queued, then joins the worker (unless called from one of
    // the queue's own tasks, see above).
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const;

    void async(std::function<void()> task);
    // Like async(), but when the queue is idle (nothing running, nothing
    // waiting) the task runs at once on the calling thread, holding the
    // queue: tasks still run one at a time and in order, and isCurrent()
    // and currentLabel() hold inside it. Waking the sleeping worker costs
    // more than a short task, so this suits short work handed over now and
    // then; the caller never waits for other tasks.
    void asyncOrRunHere(std::function<void()> task);
    // Runs the task on the queue and waits for it; an exception of the task
    // comes back to the caller. Called from the queue's own thread it runs
    // the task at once instead of deadlocking.
    void sync(const std::function<void()>& task);

    bool isCurrent() const;
    // The label of the serial queue running the calling thread, or empty.
    static QString currentLabel();

private:
    struct State;
    // The queue whose task the calling thread runs, if any.
    static thread_local const State* t_current;

    // Shared with the worker and with a caller running a task here, so that
    // a task may let the queue go while they still use it.
    std::shared_ptr<State> m_state;
    std::thread m_worker;
};

} // namespace platform
