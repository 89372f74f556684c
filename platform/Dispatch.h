#pragma once
// Grand Central Dispatch in the shape the system uses it: the main queue
// (the Qt main thread's event loop), delayed work on the main queue through
// the shared scheduler, and named serial queues with one worker thread each.
#include "platform/Scheduler.h"

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class QObject;

namespace platform::dispatch {

bool isMainThread();

// Runs the task on the main thread, after the work already queued there.
// Safe from any thread.
void mainAsync(std::function<void()> task);

// Same, but the task is skipped when the guard object is gone by then.
void mainAsync(QObject* guard, std::function<void()> task);

// Runs the task on the main thread at a later turn of its loop, once what
// already waits there besides posted work (input, sockets, timers) has had
// its turn; skipped when the guard is gone by then. Not on the scheduler's
// clock: it is "after what waits", not a delay. Call it on the main thread.
void mainNextTurn(QObject* guard, std::function<void()> task);

// Runs the task now when already on the main thread, else posts it.
void onMain(std::function<void()> task);

// A completion that may be called on any thread, turned into one that runs
// on the main queue, and only while the guard lives: the way a screen takes
// an answer that arrives on a client library's thread.
//
//     client.loginWithUid(uid, sign, dispatch::mainGuarded(this, [this](int code) {
//         ... // main thread, and this screen still exists
//     }));
//
// Make it on the main thread (where the guard lives); the arguments are
// copied to the main queue.
template <class Completion>
auto mainGuarded(QObject* guard, Completion completion)
{
    return [weak = QPointer<QObject>(guard), completion = std::move(completion)](auto&&... args) {
        auto values = std::make_tuple(std::decay_t<decltype(args)>(std::forward<decltype(args)>(args))...);
        mainAsync([weak, completion, values = std::move(values)]() mutable {
            if (weak)
                std::apply(completion, std::move(values));
        });
    };
}

// Runs the task on the main thread after the delay, through the shared
// scheduler (tests install a manual one). Returns an id for cancel().
Scheduler::TaskId mainAfter(std::chrono::milliseconds delay, std::function<void()> task);
void cancel(Scheduler::TaskId id);

} // namespace platform::dispatch
