#pragma once
// The thread on which a networked client keeps its socket, timers and
// devices, and from which it reports: completions and listener calls of the
// vendor clients arrive off the main thread, as the room layer expects.
#include <QString>
#include <QThread>

#include <functional>
#include <mutex>

class QObject;

namespace sdk::net {

class LinkThread {
public:
    // The name is the thread's object name (cut to 15 bytes for the OS).
    explicit LinkThread(const QString& name);
    ~LinkThread(); // stop()

    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;

    // Runs the task on the thread, after those posted before it; dropped
    // once the thread stops.
    void post(std::function<void()> task);
    // Runs the task on the thread and waits; at once when called there.
    void runSync(const std::function<void()>& task);
    bool isCurrent() const;
    // Runs what is posted and ends the thread; objects made on it must be
    // gone first (runSync their deletion).
    void stop();

private:
    void invoke(std::function<void()> task, Qt::ConnectionType type);

    QThread m_thread;
    std::mutex m_mutex;
    QObject* m_context = nullptr; // lives on the thread; null once stopping

};

} // namespace sdk::net
