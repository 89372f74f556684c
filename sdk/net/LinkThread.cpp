/*
 * Runs tasks on one named QThread through a QObject context moved onto it. post queues a task and
 * runSync waits for it, both through invoke, which does nothing once stop has taken the context.
 */
#include "sdk/net/LinkThread.h"

#include <QMetaObject>
#include <QObject>

namespace sdk::net {

LinkThread::LinkThread(const QString& name)
{
    m_thread.setObjectName(name);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

LinkThread::~LinkThread()
{
    stop();
}

void LinkThread::invoke(std::function<void()> task, Qt::ConnectionType type)
{
    std::unique_lock lock(m_mutex);
    if (!m_context)
        return;
    // Posting under the lock keeps stop from taking and deleting the context between the check and
    // the post.
    if (type == Qt::QueuedConnection) {
        QMetaObject::invokeMethod(m_context, std::move(task), type);
        return;
    }
    QObject* context = m_context;
    // The blocking call waits without the mutex, so a task running on the thread can itself call
    // post or stop without deadlocking.
    lock.unlock();
    QMetaObject::invokeMethod(context, std::move(task), type);
}

void LinkThread::post(std::function<void()> task)
{
    invoke(std::move(task), Qt::QueuedConnection);
}

void LinkThread::runSync(const std::function<void()>& task)
{
    // A blocking call to its own thread would never return, so the task runs in place.
    if (isCurrent()) {
        task();
        return;
    }
    invoke([&task] { task(); }, Qt::BlockingQueuedConnection);
}

bool LinkThread::isCurrent() const
{
    return QThread::currentThread() == &m_thread;
}

void LinkThread::stop()
{
    QObject* context = nullptr;
    {
        std::lock_guard lock(m_mutex);
        std::swap(context, m_context);
    }
    if (!context)
        return;
    // Deleting the context on its thread drops whatever is still posted.
    if (isCurrent())
        delete context;
    else
        QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace sdk::net
