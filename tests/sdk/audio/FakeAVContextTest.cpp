/*
 * Unit tests for FakeAVContext. Each test drives the fake through its public calls and its
 * scripting hooks, then reads back what it reports through RoomDelegate, AudioDataDelegate and its
 * own counters. Each asynchronous call is followed by waitIdle before any check, so the delegate
 * answers have already arrived. The two recorder structs only append what they receive, so each
 * list keeps the order of arrival.
 */
#include "sdk/audio/FakeAVContext.h"

#include <gtest/gtest.h>

using namespace sdk::audio;

namespace {

// Keeps each result code in the order the callbacks deliver it, so a test can compare whole
// sequences such as {10003, 0}.
struct RoomRecorder : RoomDelegate {
    QList<int> entered;
    QList<int> exited;
    QList<int> endpointEvents;
    void onEnterRoomComplete(int result) override { entered.append(result); }
    void onExitRoomComplete(int result) override { exited.append(result); }
    void onEndpointsUpdateInfo(int eventId, const QList<Endpoint>&) override { endpointEvents.append(eventId); }
};

struct FrameRecorder : AudioDataDelegate {
    QList<int> sources;
    // Always returns 0; the test only looks at which sources arrived.
    int onAudioFrame(const AudioFrame&, int source) override
    {
        sources.append(source);
        return 0;
    }
};

} // namespace

TEST(FakeAVContextTest, EntryOutcomeArrivesThroughTheRoomDelegate)
{
    FakeAVContext context;
    RoomRecorder room;
    EnterRoomParam param;
    param.roomId = 4242;
    // Only the next entry fails. The second enterRoom below reports 0 and sets the room, which is
    // why entered ends as {10003, 0}.
    context.failNextEnter(10003);
    context.enterRoom(&room, param);
    context.waitIdle();
    EXPECT_EQ(context.currentRoomId(), 0u);
    EXPECT_EQ(context.room(), nullptr);

    context.enterRoom(&room, param);
    context.waitIdle();
    EXPECT_EQ(room.entered, (QList<int>{10003, 0}));
    EXPECT_EQ(context.currentRoomId(), 4242u);
    ASSERT_NE(context.room(), nullptr);
    EXPECT_EQ(context.room()->roomId(), 4242u);

    context.simulateEndpoints(endpointevent::kHasAudio, {});
    context.setExitResult(1005);
    context.exitRoom();
    context.waitIdle();
    EXPECT_EQ(room.endpointEvents, QList<int>{endpointevent::kHasAudio});
    EXPECT_EQ(room.exited, QList<int>{1005});
    EXPECT_EQ(context.currentRoomId(), 0u);
}

TEST(FakeAVContextTest, FramesReachTheDelegateOnlyForRegisteredSources)
{
    FakeAVContext context;
    FrameRecorder frames;
    AudioFrame frame;
    frame.data = QByteArray(kFrameBytes, '\0');
    // With no delegate set and no source registered, the frame goes nowhere and deliverFrame
    // reports false.
    EXPECT_FALSE(context.deliverFrame(source::kMic, frame));

    context.setAudioDataDelegate(&frames);
    context.registerAudioDataCallback(source::kMic);
    EXPECT_TRUE(context.deliverFrame(source::kMic, frame));
    EXPECT_FALSE(context.deliverFrame(source::kPlayout, frame));

    context.unregisterAudioDataCallbackAll();
    EXPECT_FALSE(context.deliverFrame(source::kMic, frame));
    EXPECT_EQ(frames.sources, QList<int>{source::kMic});
}

TEST(FakeAVContextTest, MicrophoneSwitchFollowsTheScript)
{
    FakeAVContext context;
    // The first two calls use up the two scripted failures. The third falls back to success, and
    // all three count as switches.
    context.scriptMicResults({false, false});
    EXPECT_FALSE(context.enableMic(true));
    EXPECT_FALSE(context.enableMic(true));
    EXPECT_TRUE(context.enableMic(true));
    EXPECT_TRUE(context.micOn());
    EXPECT_EQ(context.micSwitchCount(), 3);
}

TEST(FakeAVContextTest, StartAndStopAreCountedAndAnswered)
{
    FakeAVContext context;
    int started = -1;
    context.setStartResult(1201);
    context.start([&](int code) { started = code; });
    context.waitIdle();
    EXPECT_EQ(started, 1201);
    EXPECT_FALSE(context.isStarted());
    context.setStartResult(0);
    context.start([&](int code) { started = code; });
    context.waitIdle();
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(context.isStarted());
    // stop accepts a null callback, and isStarted is already false without a waitIdle.
    context.stop(nullptr);
    EXPECT_FALSE(context.isStarted());
    EXPECT_EQ(context.startCount(), 2);
    EXPECT_EQ(context.stopCount(), 1);
}
