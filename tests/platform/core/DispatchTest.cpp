/*
 * Checks the main-thread dispatch helpers, the ManualTime clock and SerialQueue. The mainAsync,
 * mainGuarded and mainNextTurn tests post from worker threads or from the test itself, then spin
 * the event loop with waitUntil or processEvents and check thread, order and whether guards were
 * honoured. The ManualTime tests drive mainAfter tasks by advancing a fake clock, while one test
 * uses real timers when no ManualTime exists. The SerialQueue tests cover ordering on a single
 * worker, reentrant sync, asyncOrRunHere on idle and busy queues, exceptions, and a task deleting
 * its own queue. The handOver helper forces either the caller path or the worker path of
 * asyncOrRunHere.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/ManualTime.h"
#include "platform/SerialQueue.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

TEST(Dispatch, MainAsyncFromWorkerRunsOnMainThreadInOrder)
{
    // The order vector needs no lock because every task touches it on the main thread; allOnMain
    // is atomic because it is initialised off that thread.
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            platform::dispatch::mainAsync([&, i] {
                allOnMain = allOnMain && platform::dispatch::isMainThread();
                order.push_back(i);
            });
    });
    // After the join all five posts are queued, so only the main loop's order decides the result.
    worker.join();
    ASSERT_TRUE(bltest::waitUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnMain);
}

TEST(Dispatch, GuardedTaskIsSkippedWhenGuardIsGone)
{
    bool ran = false;
    // The guard is deleted after the task is posted but before any event is processed, so the task
    // must be dropped.
    auto* guard = new QObject;
    platform::dispatch::mainAsync(guard, [&] { ran = true; });
    delete guard;
    bltest::processEvents();
    EXPECT_FALSE(ran);
}

TEST(Dispatch, GuardedCompletionRunsOnTheMainThreadWithItsArguments)
{
    auto guard = std::make_unique<QObject>();
    QList<QPair<int, QString>> answers;
    bool onMain = false;
    // mainGuarded returns a plain std::function that can be called from any thread; each call
    // carries its arguments over to the main thread.
    std::function<void(int, const QString&)> completion =
        platform::dispatch::mainGuarded(guard.get(), [&](int code, const QString& text) {
            onMain = platform::dispatch::isMainThread();
            answers << qMakePair(code, text);
        });
    std::thread worker([completion] {
        QString text = QStringLiteral("登录");
        completion(1003, text);
        text.clear(); // the main queue got its own copy
    });
    worker.join();
    // Checked straight after the join: a completion run inline on the worker would already have
    // filled answers.
    EXPECT_TRUE(answers.isEmpty()) << "never on the calling thread";
    ASSERT_TRUE(bltest::waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(answers, (QList<QPair<int, QString>>{{1003, QStringLiteral("登录")}}));

    // This call is posted but the guard dies before the main loop reaches it, so answers stays at
    // one entry.
    std::thread late([completion] { completion(0, QString()); });
    late.join();
    guard.reset();
    bltest::processEvents();
    EXPECT_EQ(answers.size(), 1) << "the guard went before the answer reached the main queue";
}

TEST(Dispatch, MainAfterUsesTheSystemSchedulerWithoutManualTime)
{
    bool ran = false;
    platform::dispatch::mainAfter(5ms, [&] { ran = true; });
    EXPECT_TRUE(bltest::waitUntil([&] { return ran; }));

    bool cancelledRan = false;
    // The 30 ms marker is due after the cancelled 5 ms task, so by the time the marker has run,
    // the cancelled task would have run too had cancel failed.
    const auto id = platform::dispatch::mainAfter(5ms, [&] { cancelledRan = true; });
    platform::dispatch::cancel(id);
    bool marker = false;
    platform::dispatch::mainAfter(30ms, [&] { marker = true; });
    ASSERT_TRUE(bltest::waitUntil([&] { return marker; }));
    EXPECT_FALSE(cancelledRan);
}

// A next turn is no delay: it comes with the manual clock standing still,
// after work posted before it, and never once its guard is gone.
TEST(Dispatch, NextTurnComesWithoutTheClockAfterPostedWorkAndNotAfterItsGuard)
{
    // The fake clock is never advanced here, so only next-turn and posted work can run.
    platform::ManualTime time(1000);
    QStringList order;
    auto kept = std::make_unique<QObject>();
    auto* gone = new QObject;
    platform::dispatch::mainNextTurn(kept.get(), [&] { order << QStringLiteral("next turn"); });
    platform::dispatch::mainNextTurn(gone, [&] { order << QStringLiteral("gone"); });
    platform::dispatch::mainAsync([&] { order << QStringLiteral("posted"); });
    delete gone;
    // After two entries appear, one more processEvents gives a wrongly kept "gone" task the chance
    // to show up.
    ASSERT_TRUE(bltest::waitUntil([&] { return order.size() == 2; }));
    bltest::processEvents();
    // "posted" comes first even though the next turn was requested before it.
    EXPECT_EQ(order, (QStringList{"posted", "next turn"}));
}

TEST(ManualTime, RunsDueTasksInTimeOrderAndMovesTheClock)
{
    platform::ManualTime time(1000);
    std::vector<std::pair<int, qint64>> runs;
    platform::dispatch::mainAfter(300ms, [&] { runs.push_back({3, time.nowMs()}); });
    platform::dispatch::mainAfter(100ms, [&] {
        runs.push_back({1, time.nowMs()});
        // Work scheduled from a task runs in the same advance when due.
        platform::dispatch::mainAfter(50ms, [&] { runs.push_back({2, time.nowMs()}); });
    });
    const auto cancelled = platform::dispatch::mainAfter(200ms, [&] { runs.push_back({99, 0}); });
    platform::dispatch::cancel(cancelled);

    // Advancing to 1250 runs the 100 ms task at 1100, which schedules 50 ms more, due at 1150 and
    // so run in the same advance. The 300 ms task (1300) is not yet due, and the cancelled 200 ms
    // task never runs.
    time.advance(250ms);
    EXPECT_EQ(runs, (std::vector<std::pair<int, qint64>>{{1, 1100}, {2, 1150}}));
    EXPECT_EQ(time.nowMs(), 1250);
    // The step lands exactly on 1300, so a task due at exactly the new time runs.
    time.advance(50ms);
    EXPECT_EQ(runs.back(), (std::pair<int, qint64>{3, 1300}));
    EXPECT_EQ(time.pendingCount(), 0);
    // While ManualTime exists, Clock::shared reports the fake time.
    EXPECT_EQ(platform::Clock::shared().nowMs(), 1300);
}

TEST(SerialQueue, RunsTasksInOrderOnOneNamedThread)
{
    platform::SerialQueue queue(QStringLiteral("com.bemo.live.NSFileManagerBL"));
    // Plain containers suffice because a serial queue runs its tasks one at a time.
    std::vector<int> order;
    std::set<std::thread::id> threads;
    QString seenLabel;
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
            seenLabel = platform::SerialQueue::currentLabel();
        });
    // An empty sync returns only after all 100 earlier tasks have run.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(threads.size(), 1u);
    // The worker is a different thread, and outside a task currentLabel is empty.
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_EQ(seenLabel, queue.label());
    EXPECT_TRUE(platform::SerialQueue::currentLabel().isEmpty());
}

TEST(SerialQueue, SyncFromItsOwnThreadDoesNotDeadlock)
{
    platform::SerialQueue queue(QStringLiteral("reentrant"));
    bool inner = false;
    // The inner sync on the same queue must run inline; waiting for the queue would wait on
    // itself.
    queue.sync([&] { queue.sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(SerialQueue, AsyncOrRunHereOnAnIdleQueueRunsAtOnceOnTheCallerHoldingTheQueue)
{
    platform::SerialQueue queue(QStringLiteral("com.bemo.bmLive"));
    std::thread::id ranOn;
    QString labelInside;
    bool currentInside = false;
    std::atomic<bool> addedRan{false};
    bool addedRanInside = true;
    std::thread::id addedRanOn;
    // On an idle queue the task runs on the caller while holding the queue. The task added inside
    // it goes to the worker but must wait, and the 20 ms sleep gives the worker the chance to run
    // it too early.
    queue.asyncOrRunHere([&] {
        ranOn = std::this_thread::get_id();
        labelInside = platform::SerialQueue::currentLabel();
        currentInside = queue.isCurrent();
        // Added meanwhile, a task waits until this one gives the queue back.
        queue.async([&] {
            addedRanOn = std::this_thread::get_id();
            addedRan = true;
        });
        std::this_thread::sleep_for(20ms);
        addedRanInside = addedRan;
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(labelInside, QStringLiteral("com.bemo.bmLive"));
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_TRUE(platform::SerialQueue::currentLabel().isEmpty());
    EXPECT_FALSE(addedRanInside) << "two tasks of the queue at once";
    queue.sync([] {});
    EXPECT_TRUE(addedRan);
    EXPECT_NE(addedRanOn, std::this_thread::get_id()) << "what was added meanwhile goes to the worker";
}

TEST(SerialQueue, AsyncOrRunHereBehindOtherTasksWaitsItsTurnWithoutHoldingTheCaller)
{
    platform::SerialQueue queue(QStringLiteral("busy"));
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    std::vector<int> order;
    std::set<std::thread::id> threads;
    const auto record = [&](int step) {
        return [&, step] {
            order.push_back(step);
            threads.insert(std::this_thread::get_id());
        };
    };
    // The gate holds task 0 on the worker, so the queue stays busy while tasks 1 to 3 are handed
    // over.
    queue.async([opened, step = record(0)] {
        opened.wait();
        step();
    });
    // On a busy queue the task is queued behind the others and the call returns without running
    // it.
    queue.asyncOrRunHere(record(1));
    queue.async(record(2));
    queue.asyncOrRunHere(record(3));
    EXPECT_TRUE(order.empty()) << "the caller ran a task of a busy queue";
    gate.set_value();
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// Four threads each hand over 2000 tasks, alternating async and asyncOrRunHere. The running
// counter catches two tasks at once, and lastOf checks that each thread's steps arrive
// consecutively. lastOf needs no lock only because tasks never overlap.
TEST(SerialQueue, TasksFromManyThreadsNeverOverlapAndKeepEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kTasksEach = 2000;
    platform::SerialQueue queue(QStringLiteral("shared"));
    std::atomic<int> running{0};
    int overlaps = 0;
    int outOfOrder = 0;
    int ran = 0;
    std::vector<int> lastOf(kThreads, -1);
    const auto task = [&](int thread, int step) {
        return [&, thread, step] {
            // fetch_add returns the previous count; a nonzero value means another task was
            // mid-run.
            if (running.fetch_add(1) != 0)
                ++overlaps;
            if (step != lastOf[thread] + 1)
                ++outOfOrder;
            lastOf[thread] = step;
            ++ran;
            running.fetch_sub(1);
        };
    };
    std::vector<std::thread> callers;
    for (int thread = 0; thread < kThreads; ++thread)
        callers.emplace_back([&, thread] {
            for (int step = 0; step < kTasksEach; ++step) {
                if (step % 2)
                    queue.async(task(thread, step));
                else
                    queue.asyncOrRunHere(task(thread, step));
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    queue.sync([] {});
    EXPECT_EQ(ran, kThreads * kTasksEach);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(outOfOrder, 0);
}

namespace {

// A task handed to asyncOrRunHere on an idle queue runs on the caller; one
// behind a busy queue runs on the worker. Both must keep what the header
// promises a task.
enum class Path { Caller, Worker };

// Hands the task over on the path asked for; returns once it was handed.
void handOver(platform::SerialQueue& queue, Path path, std::function<void()> task)
{
    // A fresh queue is idle, so the task runs on this thread before the call returns.
    if (path == Path::Caller) {
        queue.asyncOrRunHere(std::move(task));
        return;
    }
    // The blocker keeps the worker busy until the task is queued behind it; opening the gate
    // afterwards lets both run on the worker.
    std::promise<void> gate;
    queue.async([opened = gate.get_future().share()] { opened.wait(); });
    queue.asyncOrRunHere(std::move(task));
    gate.set_value();
}

} // namespace

TEST(SerialQueue, ATaskThatThrowsEndsOnlyItselfOnEitherPath)
{
    for (const Path path : {Path::Caller, Path::Worker}) {
        platform::SerialQueue queue(QStringLiteral("throws"));
        // On both paths the exception stays inside the queue and never reaches handOver's caller.
        EXPECT_NO_THROW(handOver(queue, path, [] { throw std::runtime_error("refused"); }));
        // The label is cleared even when the task threw on the caller path.
        EXPECT_TRUE(platform::SerialQueue::currentLabel().isEmpty());
        bool nextRan = false;
        queue.sync([&] { nextRan = true; });
        EXPECT_TRUE(nextRan) << "the queue goes on after a task that threw";
        // sync() wakes its caller from inside the task, so the worker may still
        // be letting go of the queue for a moment: ask again until it is idle.
        const auto ranHere = [&queue] {
            std::atomic<bool> here = false;
            const auto caller = std::this_thread::get_id();
            // here becomes true only when an idle queue ran the task on the caller; waitUntil
            // retries until that happens.
            queue.asyncOrRunHere([&] { here = std::this_thread::get_id() == caller; });
            queue.sync([] {});
            return here.load();
        };
        EXPECT_TRUE(bltest::waitUntil(ranHere, std::chrono::seconds(5))) << "the queue is idle again";
        // Unlike async, sync rethrows the task's exception to the waiting caller.
        EXPECT_THROW(queue.sync([] { throw std::runtime_error("waited for"); }), std::runtime_error)
            << "sync hands the exception to the caller who waits";
    }
}

TEST(SerialQueue, ATaskMayLetItsOwnQueueGoOnEitherPath)
{
    for (const Path path : {Path::Caller, Path::Worker}) {
        // Allocated on the heap so the task can delete the queue.
        auto* queue = new platform::SerialQueue(QStringLiteral("self-ending"));
        std::promise<void> behindRan;
        handOver(*queue, path, [queue, &behindRan] {
            // Queued behind this task, then the queue goes from inside it.
            queue->async([&behindRan] { behindRan.set_value(); });
            delete queue;
        });
        // There is no timeout here; if behindRan is never set, the test hangs.
        behindRan.get_future().wait();
        SUCCEED() << "the task queued behind the one that let its queue go still ran";
    }
}
