#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace platform::dispatch {

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void mainAsync(std::function<void()> task)
{
    auto* app = QCoreApplication::instance();
    if (!app || !task)
        return;
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void mainAsync(QObject* guard, std::function<void()> task)
{
    QPointer<QObject> weak(guard);
    mainAsync([weak, task = std::move(task)] {
        if (weak)
            task();
    });
}

void onMain(std::function<void()> task)
{
    if (!task)
        return;
    if (isMainThread())
        task();
    else
        mainAsync(std::move(task));
}

Scheduler::TaskId mainAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    return Scheduler::shared().schedule(delay, std::move(task));
}

void cancel(Scheduler::TaskId id)
{
    Scheduler::shared().cancel(id);
}

} // namespace platform::dispatch
