/*
 * Tests LiveSession with the fake encoder and socket from RelayFakes, which see exactly what goes
 * through. Covered are construction errors, start, holding encoding back until connected, and
 * timestamps taken from the injected media clock. Also covered are how encoded frames are batched,
 * capture settings that have no effect, keeping the time base across a reconnect, stopping, and
 * delegate calls on the main thread. The fixture builds a session with the default audio
 * configuration and sets a recording delegate. start() gives it an RTMP stream and requires that a
 * socket was made, and put() feeds one 4096-byte stereo buffer.
 */
#include "RelayFakes.h"

#include "platform/Dispatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace relaytest;

namespace {

// allOnMain turns false, and stays false, once any callback arrives off the main thread.
struct RecordingSessionDelegate : LiveSessionDelegate {
    QList<quint64> states;
    QList<quint64> errors;
    bool allOnMain = true;
    void liveSessionLiveStateDidChange(LiveSession&, quint64 state) override
    {
        allOnMain = allOnMain && platform::dispatch::isMainThread();
        states.append(state);
    }
    void liveSessionErrorCode(LiveSession&, quint64 code) override
    {
        allOnMain = allOnMain && platform::dispatch::isMainThread();
        errors.append(code);
    }
};

class LiveSessionTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSessionParts> parts = std::make_shared<FakeSessionParts>();
    std::shared_ptr<LiveSession> session = makeFakeSession(LiveAudioConfiguration{}, parts);
    RecordingSessionDelegate delegate;
    // 4096 bytes, one 1024-frame buffer of 16-bit stereo samples.
    const QByteArray chunk = QByteArray(4096, '\1');

    void SetUp() override { session->setDelegate(&delegate); }

    void start()
    {
        auto stream = std::make_shared<LiveStreamInfo>();
        stream->url = QStringLiteral("rtmp://127.0.0.1/live/x");
        session->startLive(stream);
        ASSERT_NE(parts->socket, nullptr);
    }
    void put() { session->putAudioData(chunk.constData(), qint32(chunk.size()), 2); }
};

} // namespace

TEST_F(LiveSessionTest, ConstructionWithoutAudioConfigurationThrows)
{
    try {
        // With neither configuration present, the constructor throws LiveSessionInitError. Its
        // name and message must match exactly, including the message's trailing space.
        LiveSession broken(std::nullopt, std::nullopt);
        FAIL() << "no exception";
    } catch (const LiveSessionInitError& error) {
        EXPECT_STREQ(error.name(), "LiveSession init error");
        EXPECT_STREQ(error.what(), "audioConfiguration or videoConfiguration is nil ");
    }
}

TEST_F(LiveSessionTest, StartWithoutStreamDoesNothing)
{
    // A null stream leads to no socket and leaves the stream info unset.
    session->startLive(nullptr);
    EXPECT_EQ(parts->socket, nullptr);
    EXPECT_EQ(session->streamInfo(), nullptr);
}

TEST_F(LiveSessionTest, StartFillsInTheConfigurationsAndStartsThePublisher)
{
    start();
    EXPECT_EQ(parts->socket->starts, 1);
    // Starting copies the session's audio configuration into the stream info (48000 Hz by default)
    // and leaves the video configuration empty.
    ASSERT_TRUE(session->streamInfo()->audioConfiguration.has_value());
    EXPECT_EQ(session->streamInfo()->audioConfiguration->audioSampleRate, 48000);
    EXPECT_FALSE(session->streamInfo()->videoConfiguration.has_value());
}

TEST_F(LiveSessionTest, NothingIsEncodedBeforeTheConnectionIsUp)
{
    start();
    // While only connecting, a buffer does not even cause the encoder factory to be called, and
    // uploading stays false.
    parts->socket->reportState(livestate::kConnecting);
    put();
    EXPECT_EQ(parts->encoder, nullptr);
    EXPECT_FALSE(session->uploading());
}

TEST_F(LiveSessionTest, TimestampsCountFromTheFirstBufferAfterConnecting)
{
    start();
    // The time base is set by the first buffer after connecting: clock 5000 gives timestamp 0, and
    // clock 5500 gives 500.
    parts->clockMs = 5000;
    parts->socket->reportState(livestate::kConnected);
    put();
    parts->clockMs = 5500;
    put();
    ASSERT_NE(parts->encoder, nullptr);
    const auto calls = parts->encoder->snapshot();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].timestamp, 0u);
    EXPECT_EQ(calls[1].timestamp, 500u);
    EXPECT_EQ(calls[0].channels, 2);
    EXPECT_EQ(calls[0].bytes, 4096);
    const auto frames = parts->socket->sentFrames();
    ASSERT_EQ(frames.size(), 2);
    // The sent frame carries the buffer's timestamp plus its index, 500 + 0.
    EXPECT_EQ(frames[1].timestamp, 500u);
}

// Buffer one yields one frame, sent as a batch of 1 at time 0. Buffer two yields none and adds no
// batch. Buffer three, 40 ms later, yields two frames sent together with stamps 40 and 41.
TEST_F(LiveSessionTest, FramesEncodedFromOneBufferReachThePublisherTogether)
{
    start();
    parts->socket->reportState(livestate::kConnected);
    put();
    parts->encoder->framesPerBuffer = 0;
    put();
    parts->encoder->framesPerBuffer = 2;
    parts->clockMs += 40;
    put();
    EXPECT_EQ(parts->socket->sentBatchSizes(), (QList<int>{1, 2}));
    QList<quint64> stamps;
    for (const LiveAudioFrame& frame : parts->socket->sentFrames())
        stamps.append(frame.timestamp);
    EXPECT_EQ(stamps, (QList<quint64>{0, 40, 41}));
}

// Every capture setter is stored and read back, but none changes the relay. A muted session still
// sends the audio, no video encoder or configuration appears, and the report block is never
// called.
TEST_F(LiveSessionTest, CaptureSettingsAreKeptAndChangeNothing)
{
    EXPECT_EQ(session->videoEncoder(), nullptr);
    EXPECT_EQ(session->preView(), nullptr);
    EXPECT_EQ(session->captureDevicePosition(), LiveSession::CaptureDevicePosition::Unspecified);
    EXPECT_FALSE(session->beautyFace() || session->torch() || session->mirror() || session->muted());
    EXPECT_EQ(session->beautyLevel() + session->brightLevel() + session->zoomScale(), 0.0);

    QObject view;
    int reports = 0;
    session->setPreView(&view);
    session->setCaptureDevicePosition(LiveSession::CaptureDevicePosition::Front);
    session->setBeautyFace(true);
    session->setBeautyLevel(0.5);
    session->setBrightLevel(0.25);
    session->setZoomScale(2.0);
    session->setTorch(true);
    session->setMirror(true);
    session->setMuted(true);
    session->setReportBlock([&reports] { ++reports; });

    start();
    parts->socket->reportState(livestate::kConnected);
    put();
    EXPECT_EQ(parts->socket->sentFrames().size(), 1) << "muted or not, the relayed audio goes out";
    EXPECT_EQ(session->videoEncoder(), nullptr);
    EXPECT_FALSE(session->streamInfo()->videoConfiguration.has_value());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(session->preView(), &view);
    EXPECT_EQ(session->captureDevicePosition(), LiveSession::CaptureDevicePosition::Front);
    EXPECT_TRUE(session->beautyFace() && session->torch() && session->mirror() && session->muted());
    EXPECT_EQ(session->beautyLevel(), 0.5);
    EXPECT_EQ(session->brightLevel(), 0.25);
    EXPECT_EQ(session->zoomScale(), 2.0);
    ASSERT_TRUE(session->reportBlock());
}

// The time base is set at clock 1000 by the first buffer. After dropping to connecting and
// reconnecting 3000 ms later, the next buffer is stamped 3000, not 0.
TEST_F(LiveSessionTest, ReconnectionKeepsTheTimeBase)
{
    start();
    parts->socket->reportState(livestate::kConnected);
    put();
    parts->socket->reportState(livestate::kConnecting);
    parts->clockMs += 3000;
    parts->socket->reportState(livestate::kConnected);
    put();
    EXPECT_EQ(parts->encoder->snapshot().last().timestamp, 3000u);
}

// Stopping calls the socket's stop once and detaches the session from the socket. A buffer after
// that is not encoded.
TEST_F(LiveSessionTest, StopDropsLaterBuffersAndSilencesThePublisher)
{
    start();
    parts->socket->reportState(livestate::kConnected);
    put();
    session->stopLive();
    EXPECT_EQ(parts->socket->stops, 1);
    EXPECT_FALSE(parts->socket->hasDelegate());
    put();
    EXPECT_EQ(parts->encoder->snapshot().size(), 1);
}

TEST_F(LiveSessionTest, ReportsReachTheDelegateOnTheMainThread)
{
    start();
    // State and error are reported from another thread. The delegate must receive both later on
    // the main thread, and state() must reflect connecting.
    std::thread([&] {
        parts->socket->reportState(livestate::kConnecting);
        parts->socket->reportError(liveerror::kConnectFailed);
    }).join();
    ASSERT_TRUE(bltest::waitUntil([&] { return !delegate.errors.isEmpty(); }));
    EXPECT_EQ(delegate.states, QList<quint64>{livestate::kConnecting});
    EXPECT_EQ(delegate.errors, QList<quint64>{liveerror::kConnectFailed});
    EXPECT_EQ(session->state(), livestate::kConnecting);
    EXPECT_TRUE(delegate.allOnMain);
}
