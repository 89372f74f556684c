/*
 * Checks BMQueue, the frame queue between audio callbacks and the relay's worker. The tests cover
 * first-in-first-out order, an empty optional from an empty queue, and a fixed capacity that drops
 * the oldest frame and counts each drop. They also cover clearing, and a blocking wait that ends
 * on a new frame, on wake(), or on timeout. Each frame is tagged by repeating one byte, so its
 * data shows which frame came out.
 */
#include "realtime/BMQueue.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Four copies of the tag byte let a comparison of the data tell which frame left the queue.
sdk::audio::AudioFrame frame(char tag)
{
    sdk::audio::AudioFrame f;
    f.data = QByteArray(4, tag);
    return f;
}
} // namespace

TEST(BMQueueTest, FramesLeaveInArrivalOrder)
{
    BMQueue queue;
    EXPECT_FALSE(queue.outQueue().has_value());
    queue.inQueue(frame('a'));
    queue.inQueue(frame('b'));
    EXPECT_EQ(queue.count(), 2);
    EXPECT_EQ(queue.outQueue()->data, QByteArray(4, 'a'));
    EXPECT_EQ(queue.outQueue()->data, QByteArray(4, 'b'));
    EXPECT_FALSE(queue.outQueue().has_value());
    EXPECT_EQ(queue.count(), 0);
}

TEST(BMQueueTest, QueueMadeWithAFrameHoldsItFirst)
{
    // A queue made from a frame has the default capacity and holds that frame ahead of anything
    // added later.
    const std::unique_ptr<BMQueue> queue = BMQueue::queueWithObject(frame('a'));
    EXPECT_EQ(queue->count(), 1);
    EXPECT_EQ(queue->capacity(), BMQueue::kDefaultCapacity);
    queue->inQueue(frame('b'));
    EXPECT_EQ(queue->outQueue()->data, QByteArray(4, 'a'));
    EXPECT_EQ(queue->outQueue()->data, QByteArray(4, 'b'));
    EXPECT_FALSE(queue->outQueue().has_value());
}

TEST(BMQueueTest, FullQueueDropsTheOldestAndCountsIt)
{
    // With capacity 3, adding five frames drops 'a' and then 'b', leaving c, d and e with a drop
    // count of 2.
    BMQueue queue(3);
    for (char tag : {'a', 'b', 'c', 'd', 'e'})
        queue.inQueue(frame(tag));
    EXPECT_EQ(queue.count(), 3);
    EXPECT_EQ(queue.droppedCount(), 2u);
    EXPECT_EQ(queue.outQueue()->data, QByteArray(4, 'c'));
}

TEST(BMQueueTest, RemoveAllEmptiesTheQueue)
{
    BMQueue queue;
    queue.inQueue(frame('a'));
    queue.removeAllObjects();
    EXPECT_EQ(queue.count(), 0);
    EXPECT_FALSE(queue.outQueue().has_value());
}

// A consumer that waits an hour is woken by whatever ends its wait: a frame
// from another thread, wake() during the wait, or wake() just before it.
TEST(BMQueueTest, AWaitEndsWithAFrameOrAWake)
{
    enum class Ender { FrameDuringWait, WakeDuringWait, WakeBeforeWait };
    for (const Ender ender : {Ender::FrameDuringWait, Ender::WakeDuringWait, Ender::WakeBeforeWait}) {
        BMQueue queue;
        // The wake happens before the consumer thread exists, so the queue must remember it for
        // the coming wait.
        if (ender == Ender::WakeBeforeWait)
            queue.wake();
        // started only shows that the thread began running. The wait itself may begin a little
        // later, so a wake sent "during" the wait may in fact come just before it.
        std::atomic<bool> started{false};
        std::atomic<bool> returned{false};
        std::thread consumer([&] {
            started = true;
            queue.waitForObject(std::chrono::hours(1));
            returned = true;
        });
        ASSERT_TRUE(bltest::waitUntil([&] { return started.load(); }));
        if (ender == Ender::FrameDuringWait)
            queue.inQueue(frame('a'));
        else if (ender == Ender::WakeDuringWait)
            queue.wake();
        // A wake that came before the wait started is kept for it.
        EXPECT_TRUE(bltest::waitUntil([&] { return returned.load(); })) << "ender " << int(ender);
        // If the wait has not ended, a wake lets join return instead of blocking for the hour.
        if (!returned)
            queue.wake();
        consumer.join();
    }
}

TEST(BMQueueTest, AWaitWithoutFramesEndsWhenItsTimeIsUp)
{
    BMQueue queue;
    // With nothing queued, the wait returns after about 5 ms and leaves the queue empty.
    queue.waitForObject(std::chrono::milliseconds(5));
    EXPECT_EQ(queue.count(), 0);
}
