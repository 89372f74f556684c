/*
 * Drives BMAudioRelay through a fake audio context and fake publishing sessions, to check
 * metering, frame checks, the push-stream lifecycle and which thread does what. The fixture
 * installs a session factory that stores the FakeSessionParts of each session it builds, so tests
 * reach the fake socket and encoder through sessions. TearDown stops metering before destroying
 * the relay. Microphone and playout frames enter through the context as the audio engine would
 * deliver them. Results from the relay's worker arrive asynchronously, so tests that need them
 * poll with waitUntil.
 */
#include "RelayFakes.h"

#include "realtime/BMAudioRelay.h"

#include "platform/Dispatch.h"
#include "platform/ManualTime.h"
#include "sdk/audio/FakeAVContext.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace relaytest;
namespace audio = sdk::audio;

namespace {

// (bytes + 1) / 2 rounds up, so an odd size such as 3841 gets 1921 samples and only the first 3841
// bytes are copied. The frame's description keeps its default values.
audio::AudioFrame frameOf(qint16 value, int bytes = audio::kFrameBytes)
{
    audio::AudioFrame frame;
    const std::vector<qint16> samples(std::size_t((bytes + 1) / 2), value);
    frame.data = QByteArray(reinterpret_cast<const char*>(samples.data()), bytes);
    return frame;
}

class BMAudioRelayTest : public ::testing::Test {
protected:
    audio::FakeAVContext context;
    std::vector<std::shared_ptr<FakeSessionParts>> sessions;
    std::unique_ptr<BMAudioRelay> relay = std::make_unique<BMAudioRelay>();

    void SetUp() override
    {
        // The parts are appended before the session is made, so sessions.back() is always the
        // parts of the session just returned.
        relay->setSessionFactory([this](const LiveAudioConfiguration& configuration) {
            sessions.push_back(std::make_shared<FakeSessionParts>());
            return makeFakeSession(configuration, sessions.back());
        });
    }
    void TearDown() override
    {
        // Metering is stopped against the context while the relay still exists, and only then is
        // the relay destroyed.
        relay->stopCalaVoiceDB(context.audioCtrl());
        relay.reset();
    }
    void feedMic(const audio::AudioFrame& frame, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            context.deliverFrame(audio::source::kMic, frame);
    }
};

} // namespace

// The second start must not register again: the order list holds exactly one playout entry
// followed by one microphone entry.
TEST_F(BMAudioRelayTest, MeteringRegistersPlayoutThenMicrophoneAndStartsOneWorker)
{
    relay->startCalaVoiceDB(context.audioCtrl());
    relay->startCalaVoiceDB(context.audioCtrl());
    EXPECT_TRUE(relay->isSendData());
    EXPECT_EQ(context.registrationOrder(), (QList<int>{audio::source::kPlayout, audio::source::kMic}));
}

TEST_F(BMAudioRelayTest, FramesBeforeTheWorkerStartsAreDropped)
{
    // Metering is started and stopped, then a microphone callback is registered on the context
    // directly. A frame delivered that way must not reach the relay's queue.
    context.setAudioDataDelegate(nullptr);
    relay->startCalaVoiceDB(context.audioCtrl());
    relay->stopCalaVoiceDB(context.audioCtrl());
    context.registerAudioDataCallback(audio::source::kMic);
    feedMic(frameOf(100));
    EXPECT_EQ(relay->micFrameQueue().count(), 0);
}

TEST_F(BMAudioRelayTest, LevelIsTheFirstChunkSinceTheLastRead)
{
    relay->startCalaVoiceDB(context.audioCtrl());
    EXPECT_EQ(relay->micDB(), 0);
    // Two frames hold one whole chunk, and the leftover waits for more samples.
    feedMic(frameOf(100), 2); // one whole chunk, the rest pending
    double level = 0;
    ASSERT_TRUE(bltest::waitUntil([&] { return (level = relay->micDB()) != 0; }));
    // A constant 100 gives 10 * log10(100^2) = 40.
    EXPECT_NEAR(level, 40, 1e-9);
    // Reading the level clears it, so the next read returns 0 until another chunk is measured.
    EXPECT_EQ(relay->micDB(), 0);

    // 4096 bytes of playout at 1000 should read as 60 dB. A microphone frame follows so that the
    // worker has input from both sources.
    context.deliverFrame(audio::source::kPlayout, frameOf(1000, 4096));
    feedMic(frameOf(100), 1);
    ASSERT_TRUE(bltest::waitUntil([&] { return (level = relay->speakerDB()) != 0; }));
    EXPECT_NEAR(level, 60, 1e-9);
}

// Stopping unregisters both sources and clears the level. Starting again registers the same two
// sources.
TEST_F(BMAudioRelayTest, ExitStopsTheWorkerAndUnregistersTheFrames)
{
    relay->startCalaVoiceDB(context.audioCtrl());
    relay->stopCalaVoiceDB(context.audioCtrl());
    EXPECT_FALSE(relay->isSendData());
    EXPECT_TRUE(context.registeredSources().empty());
    EXPECT_EQ(relay->micDB(), 0);
    relay->startCalaVoiceDB(context.audioCtrl());
    EXPECT_TRUE(relay->isSendData());
    EXPECT_EQ(context.registeredSources().size(), 2u);
}

// The frames are empty, of odd byte length, mono, and at 16000 Hz. Each one is counted as
// rejected, none is queued, and metering keeps running.
TEST_F(BMAudioRelayTest, BadFramesAreRefusedAndCounted)
{
    relay->startCalaVoiceDB(context.audioCtrl());
    audio::AudioFrame empty;
    audio::AudioFrame odd = frameOf(1, 3841);
    audio::AudioFrame mono = frameOf(1, 1920);
    mono.desc.channels = 1;
    audio::AudioFrame slow = frameOf(1);
    slow.desc.sampleRate = 16000;
    for (const auto& frame : {empty, odd, mono, slow})
        feedMic(frame);
    EXPECT_EQ(relay->rejectedFrames(), 4u);
    EXPECT_EQ(relay->micFrameQueue().count(), 0);
    EXPECT_TRUE(relay->isSendData());
}

// A null address and a non-RTMP address are refused before any session is built. A second RTMP
// address while pushing is ignored, so one session started once keeps the first URL.
TEST_F(BMAudioRelayTest, RelayRefusesNullForeignAndSecondAddresses)
{
    relay->startPushStream(QString());
    EXPECT_FALSE(relay->isPushingStream());
    relay->startPushStream(QStringLiteral("http://127.0.0.1/live/x"));
    EXPECT_FALSE(relay->isPushingStream());
    EXPECT_TRUE(sessions.empty());

    relay->startPushStream(QStringLiteral("rtmp://127.0.0.1/live/x"));
    EXPECT_TRUE(relay->isPushingStream());
    relay->startPushStream(QStringLiteral("rtmp://127.0.0.1/live/y"));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->socket->starts, 1);
    EXPECT_EQ(relay->liveSession()->streamInfo()->url, "rtmp://127.0.0.1/live/x");
    EXPECT_TRUE(relay->liveSession()->running());
}

TEST_F(BMAudioRelayTest, MixedChunksReachTheSessionFromTheWorkerThread)
{
    relay->startCalaVoiceDB(context.audioCtrl());
    relay->startPushStream(QStringLiteral("rtmp://127.0.0.1/live/x"));
    // The session encodes only after it is connected, so the fake socket reports connected before
    // any frames arrive.
    sessions[0]->socket->reportState(livestate::kConnected);
    for (int i = 0; i < 4; ++i) {
        context.deliverFrame(audio::source::kPlayout, frameOf(20000));
        feedMic(frameOf(20000));
    }
    // The test waits for three encoded chunks from four frame pairs fed asynchronously, then
    // inspects only the first.
    ASSERT_TRUE(bltest::waitUntil([&] { return sessions[0]->encoder && sessions[0]->encoder->snapshot().size() >= 3; }));
    const auto call = sessions[0]->encoder->snapshot()[0];
    EXPECT_EQ(call.thread, "BMPushStreamThread");
    EXPECT_EQ(call.bytes, 4096);
    EXPECT_EQ(call.channels, 2);
    // memcpy reads the first sample without relying on the alignment of the QByteArray's data.
    qint16 first;
    std::memcpy(&first, call.pcm.constData(), 2);
    // 20000 + 20000 mixes to 29463, the same value the mixer tests trace.
    EXPECT_EQ(first, 29463);
}

TEST_F(BMAudioRelayTest, RelayStateReachesTheHandlerOnTheMainThread)
{
    // onMain becomes false if any call to the handler is made off the main thread.
    QList<quint64> states;
    bool onMain = true;
    relay->setPushStatusHandler([&](quint64 state) {
        onMain = onMain && platform::dispatch::isMainThread();
        states.append(state);
    });
    relay->startPushStream(QStringLiteral("rtmp://127.0.0.1/live/x"));
    // The state is reported from another thread that is joined at once. The handler must still run
    // later, on the main thread.
    std::thread([&] { sessions[0]->socket->reportState(livestate::kConnected); }).join();
    ASSERT_TRUE(bltest::waitUntil([&] { return !states.isEmpty(); }));
    EXPECT_EQ(states, QList<quint64>{livestate::kConnected});
    EXPECT_TRUE(onMain);
}

TEST_F(BMAudioRelayTest, StopKeepsTheOldSessionAliveForThreeSeconds)
{
    // ManualTime controls the clock, so the delayed release of the old session happens only when
    // the test advances it.
    platform::ManualTime time;
    relay->startPushStream(QStringLiteral("rtmp://127.0.0.1/live/x"));
    // A weak_ptr lets the test watch the old session's lifetime without keeping it alive.
    std::weak_ptr<LiveSession> old = relay->liveSession();
    // A queued frame is placed before the stop to show that stopping clears the microphone queue.
    relay->micFrameQueue().inQueue(frameOf(1));
    relay->stopPushStream();
    EXPECT_FALSE(relay->isPushingStream());
    EXPECT_EQ(relay->micFrameQueue().count(), 0);
    EXPECT_EQ(sessions[0]->socket->stops, 1);
    EXPECT_EQ(old.lock()->delegate(), nullptr);

    // At 2999 ms the old session is still held. At 3000 ms it is released.
    time.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(old.expired());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(old.expired());

    // Starting again after a stop builds a fresh session instead of reusing the old one.
    relay->startPushStream(QStringLiteral("rtmp://127.0.0.1/live/x"));
    EXPECT_EQ(sessions.size(), 2u);
}

TEST_F(BMAudioRelayTest, MuteTellsSilence)
{
    // 4096 zero bytes count as mute. A frame of samples equal to 3 does not.
    EXPECT_TRUE(relay->isMute(QByteArray(4096, '\0')));
    EXPECT_FALSE(relay->isMute(frameOf(3).data));
}
