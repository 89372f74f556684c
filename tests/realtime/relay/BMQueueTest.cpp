#include "realtime/BMQueue.h"

#include <gtest/gtest.h>

namespace {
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

TEST(BMQueueTest, FullQueueDropsTheOldestAndCountsIt)
{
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
