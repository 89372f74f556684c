#pragma once
// The decodes of the image loader: they run on `threads` threads of the
// queue's own (made at the first task, ended when the queue goes), and
// the rest wait in the order they came. A task waiting holds the bytes it
// was added with (a download to decode), and the queue counts them, so
// that its owner can keep them within a bound.
//
//     DecodeQueue decodes(2);
//     decodes.add(id, bytes.size(), [bytes] { decode(bytes); });
//     decodes.remove(id);                     // nobody waits for it now
//
// Nothing joins the threads: a picture may keep a decoder busy for
// minutes, and the application must quit all the same. The queue may go
// while tasks run; they end by themselves, and their threads with them, so
// a task holds only what it shares (never a raw pointer to what its owner
// frees). waitForRunning() lets the owner give them a moment to end first.
//
// Main thread, but for the tasks, which run on their own threads.
#include <QtGlobal>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace platform {

class DecodeQueue {
public:
    using Task = std::function<void()>;

    explicit DecodeQueue(int threads);
    // Drops the tasks not yet begun and ends the idle threads; a task under
    // way runs on, and its thread ends after it.
    ~DecodeQueue();

    DecodeQueue(const DecodeQueue&) = delete;
    DecodeQueue& operator=(const DecodeQueue&) = delete;

    // Runs the task as soon as a thread is free; until then it holds
    // `bytes`. `id` names it for remove().
    void add(quint64 id, qint64 bytes, Task task);
    // A task not yet begun is dropped, unrun.
    void remove(quint64 id);
    void clear();

    // Called after a task's thread ended and the next task began, when
    // there is room again.
    void setTaskEnded(std::function<void()> callback) { m_taskEnded = std::move(callback); }

    qint64 waitingBytes() const { return m_waitingBytes; }
    int waitingCount() const { return int(m_waiting.size()); }
    int runningCount() const { return m_running; }

    // Waits at most `atMost` until no task runs; whether none does.
    bool waitForRunning(std::chrono::milliseconds atMost) const;

private:
    struct Waiting {
        quint64 id;
        qint64 bytes;
        Task task;
    };
    // What the threads share with the queue, which they may outlive: the
    // tasks handed to them and how many run.
    struct Threads;

    void startWaiting();
    void taskEnded();

    int m_threads;
    std::deque<Waiting> m_waiting;
    qint64 m_waitingBytes = 0;
    // Tasks handed to the threads whose end the main thread has not heard.
    int m_running = 0;
    bool m_threadsMade = false;
    std::function<void()> m_taskEnded;
    std::shared_ptr<Threads> m_alive;
    // The ends of tasks reach the queue through this, and only while it lives.
    std::shared_ptr<DecodeQueue*> m_self;
};

} // namespace platform
