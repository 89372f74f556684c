#include "platform/Dispatch.h"

#include <QTimer>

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

void mainNextTurn(QObject* guard, std::function<void()> task)
{
    // A timer of its own fires at the loop's next pass over its sources, after
    // input and sockets; a zero single shot would be posted work, run in the
    // same pass as the work posted meanwhile.
    auto* timer = new QTimer(guard);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, task = std::move(task)] {
        timer->deleteLater();
        task();
    });
    timer->start(0);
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
