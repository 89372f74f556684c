// The relay against a real RTMP server: what arrives is checked in the
// server's recordings with ffprobe and ffmpeg.
#include "NginxRtmpServer.h"

#include "realtime/BMAudioRelay.h"
#include "realtime/publisher/RtmpStreamSocket.h"
#include "sdk/audio/FakeAVContext.h"
#include "tools/bmrelay/PcmSource.h"
#include "tools/bmrelay/RelayFeeder.h"

#include "support/TestSupport.h"
#include "support/ToneFrequency.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>

using namespace std::chrono_literals;

namespace {

// A macro, not a function, because GTEST_SKIP() returns from the test body it is expanded in;
// do/while(false) makes it one statement.
#define REQUIRE_NGINX()                                                                                      \
    do {                                                                                                     \
        const QString reason = NginxRtmpServer::missingReason();                                             \
        if (!reason.isEmpty())                                                                               \
            GTEST_SKIP() << reason.toStdString();                                                            \
    } while (false)

// Waits up to a minute; exitCode gets -1 when the tool crashed or did not finish normally, and
// only stdout is returned.
QByteArray runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QJsonObject probe(const QString& file)
{
    // Invalid or empty ffprobe output parses to an empty object, so a failed probe shows up as
    // failed size checks in the caller.
    return QJsonDocument::fromJson(runTool(QStringLiteral("ffprobe"),
                                           {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                            QStringLiteral("-show_packets"), QStringLiteral("-of"),
                                            QStringLiteral("json"), file}))
        .object();
}

// A loopback port with nothing listening on it.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Wraps the real publisher, recording the frames handed to it and the
// states it reports, in order.
class SpySocket final : public LiveStreamSocket, private LiveStreamSocketDelegate {
public:
    // Shared with the rig by shared_ptr, so the record outlives each spy; mutex guards all three
    // lists.
    struct Log {
        std::mutex mutex;
        QList<quint64> states;
        QList<quint64> errors;
        // (timestamp, number of "connected" reports before the frame)
        QList<std::pair<quint64, int>> frames;
        int connectedCount()
        {
            std::lock_guard lock(mutex);
            return int(std::count(states.begin(), states.end(), livestate::kConnected));
        }
    };

    SpySocket(std::unique_ptr<LiveStreamSocket> inner, std::shared_ptr<Log> log)
        : m_inner(std::move(inner)), m_log(std::move(log))
    {
        // The spy replaces the inner socket's delegate, so every report from it passes through
        // socketStatus and socketDidError here.
        m_inner->setDelegate(this);
    }
    // Detaching first leaves the inner socket without a pointer to this spy once it is gone.
    ~SpySocket() override { m_inner->setDelegate(nullptr); }

    void setDelegate(LiveStreamSocketDelegate* delegate) override
    {
        std::lock_guard lock(m_delegateMutex);
        m_delegate = delegate;
    }
    void start() override { m_inner->start(); }
    void stop() override { m_inner->stop(); }
    void sendFrame(const LiveAudioFrame& frame) override
    {
        {
            std::lock_guard lock(m_log->mutex);
            // Each frame is tagged with how many connected reports came before it: 1 for frames
            // since the first connection, including while the server is down, 2 after a reconnect.
            m_log->frames.append({frame.timestamp,
                                  int(std::count(m_log->states.begin(), m_log->states.end(), livestate::kConnected))});
        }
        m_inner->sendFrame(frame);
    }

private:
    void socketStatus(LiveStreamSocket&, quint64 state) override
    {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->states.append(state);
        }
        // The log lock is released before forwarding, so the delegate's handler never runs while
        // it is held; m_delegateMutex keeps setDelegate() from swapping the pointer mid-call.
        std::lock_guard lock(m_delegateMutex);
        if (m_delegate)
            m_delegate->socketStatus(*this, state);
    }
    void socketDidError(LiveStreamSocket&, quint64 code) override
    {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->errors.append(code);
        }
        std::lock_guard lock(m_delegateMutex);
        if (m_delegate)
            m_delegate->socketDidError(*this, code);
    }
    void socketDebug(LiveStreamSocket&, const LiveDebugInfo&) override {}

    std::unique_ptr<LiveStreamSocket> m_inner;
    std::shared_ptr<Log> m_log;
    std::mutex m_delegateMutex;
    LiveStreamSocketDelegate* m_delegate = nullptr;
};

// A relay fed from a fake audio context, publishing through the real
// session and publisher, with small reconnection settings.
struct RelayRig {
    sdk::audio::FakeAVContext context;
    BMAudioRelay relay;
    std::shared_ptr<SpySocket::Log> log = std::make_shared<SpySocket::Log>();
    // What the relay reports through its own handlers, kept apart from the socket-level reports in
    // log.
    QList<quint64> states;
    QList<quint64> errors;
    std::unique_ptr<bmrelay::RelayFeeder> feeder;

    RelayRig(std::chrono::milliseconds interval, int count)
    {
        // Each session the relay makes gets a socket factory that builds a real RtmpStreamSocket
        // with this rig's interval and count, wrapped in a spy writing to the shared log.
        relay.setSessionFactory([this, interval, count](const LiveAudioConfiguration& configuration) {
            auto session = std::make_shared<LiveSession>(configuration, std::nullopt);
            auto log = this->log;
            // The duration and int the session passes are ignored, so the rig's settings always
            // apply.
            session->setSocketFactory([log, interval, count](const LiveStreamInfo& stream, std::chrono::milliseconds,
                                                             int) -> std::unique_ptr<LiveStreamSocket> {
                RtmpStreamSocket::Options options;
                options.reconnectInterval = interval;
                options.reconnectCount = count;
                return std::make_unique<SpySocket>(std::make_unique<RtmpStreamSocket>(stream, options), log);
            });
            return session;
        });
        relay.setPushStatusHandler([this](quint64 state) { states.append(state); });
        relay.setPushErrorHandler([this](quint64 code) { errors.append(code); });
        relay.startCalaVoiceDB(context.audioCtrl());
        // Built with a tone source and a silence source but not started here; only the restart
        // test starts it.
        feeder = std::make_unique<bmrelay::RelayFeeder>(context, std::make_unique<bmrelay::TonePcmSource>(1000),
                                                        std::make_unique<bmrelay::SilencePcmSource>());
    }
    ~RelayRig()
    {
        // Teardown runs in reverse of setup: feeder, push stream, then the voice context started
        // in the constructor.
        feeder->stop();
        relay.stopPushStream();
        relay.stopCalaVoiceDB(context.audioCtrl());
    }
    int framesSent()
    {
        std::lock_guard lock(log->mutex);
        return int(log->frames.size());
    }
};

} // namespace

TEST(RtmpRelayTest, ToneArrivesAsAacThatDecodesBackToTheTone)
{
    REQUIRE_NGINX();
    NginxRtmpServer server;
    ASSERT_TRUE(server.start());
    int exitCode = -1;
    // bmrelay publishes five seconds of tone to the server and is expected to exit 0.
    runTool(bltest::binaryDir() + QStringLiteral("/tools/bmrelay/bmrelay"),
            {QStringLiteral("--url"), server.url(QStringLiteral("live"), QStringLiteral("tone")),
             QStringLiteral("--seconds"), QStringLiteral("5"), QStringLiteral("--tone"), QStringLiteral("1000")},
            &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(server.waitUntilClientsLeft());
    server.stop();
    const QStringList recordings = server.recordings();
    // One publish gives exactly one recording; the server log is printed when it does not.
    ASSERT_EQ(recordings.size(), 1) << server.errorLog().toStdString();

    const QJsonObject info = probe(recordings[0]);
    const QJsonArray streams = info.value("streams").toArray();
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject stream = streams[0].toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), "aac");
    EXPECT_EQ(stream.value("profile").toString(), "LC");
    EXPECT_EQ(stream.value("sample_rate").toString(), "48000");
    EXPECT_EQ(stream.value("channels").toInt(), 2);

    const QJsonArray packets = info.value("packets").toArray();
    // Five seconds at 1024 samples per AAC frame and 48000 Hz is about 234 packets, so 200 leaves
    // margin for startup.
    ASSERT_GT(packets.size(), 200);
    qint64 bytes = 0;
    qint64 previous = -1;
    bool monotonic = true;
    for (const QJsonValue& value : packets) {
        const QJsonObject packet = value.toObject();
        // ffprobe writes packet sizes as JSON strings.
        bytes += packet.value("size").toString().toLongLong();
        const qint64 pts = packet.value("pts").toInteger();
        // Starting previous at -1 accepts a first pts of 0; equal pts values still count as
        // monotonic.
        monotonic = monotonic && pts >= previous;
        previous = pts;
    }
    EXPECT_TRUE(monotonic);
    // Example: 234 packets last 234 × 1024 / 48000 ≈ 4.99 s, and 20000 bytes over that is 160000
    // bits, about 32 kbps.
    const double audioSeconds = packets.size() * 1024.0 / 48000;
    const double kbps = bytes * 8 / audioSeconds / 1000;
    EXPECT_NEAR(kbps, 32, 4) << "measured from packet sizes";

    const std::vector<qint16> pcm = bltest::decodeMono(recordings[0]);
    EXPECT_NEAR(pcm.size() / 48000.0, 5.0, 0.3);
    ASSERT_GT(pcm.size(), 48000u * 3);
    // Skips the first second (48000 samples) and analyses the next half second.
    EXPECT_NEAR(bltest::peakFrequency(pcm.data() + 48000, 24000), 1000, 10);
}

TEST(RtmpRelayTest, NoServerReportsConnectingThenConnectFailed)
{
    // Nothing listens on the port, so the first attempt fails at once.
    RelayRig rig(50ms, 2);
    rig.relay.startPushStream(QStringLiteral("rtmp://127.0.0.1:%1/live/none").arg(closedPort()));
    ASSERT_TRUE(bltest::waitUntil([&] { return !rig.errors.isEmpty(); }));
    // value(0) gives 0 on an empty list, so a missing report fails the check rather than crashing
    // the test.
    EXPECT_EQ(rig.states.value(0), livestate::kConnecting);
    EXPECT_EQ(rig.errors.value(0), liveerror::kConnectFailed);
}

TEST(RtmpRelayTest, UsedUpReconnectionReports205AndFailed)
{
    RelayRig rig(10ms, 3);
    rig.relay.startPushStream(QStringLiteral("rtmp://127.0.0.1:%1/live/none").arg(closedPort()));
    // Two waits, since the exhaustion error and the Failed state arrive as separate reports and
    // both must be in before comparing.
    ASSERT_TRUE(bltest::waitUntil([&] { return rig.errors.contains(liveerror::kReconnectExhausted); }));
    ASSERT_TRUE(bltest::waitUntil([&] { return rig.states.contains(livestate::kFailed); }));
    // With reconnectCount 3 this is four connect failures, the first attempt and three retries,
    // each 203, then 205 once no retries are left.
    EXPECT_EQ(rig.errors, (QList<quint64>{203, 203, 203, 203, 205}));
    EXPECT_EQ(rig.states.last(), livestate::kFailed);
    EXPECT_FALSE(rig.states.contains(livestate::kConnected));
    rig.relay.stopPushStream();
    EXPECT_FALSE(rig.relay.isPushingStream());
}

TEST(RtmpRelayTest, RefusedPublishingIsAConnectFailure)
{
    REQUIRE_NGINX();
    NginxRtmpServer server;
    ASSERT_TRUE(server.start());
    RelayRig rig(50ms, 1);
    // A refused publish on a reachable server is expected to surface the same way as an
    // unreachable one.
    rig.relay.startPushStream(server.url(QStringLiteral("unknown-app"), QStringLiteral("x")));
    ASSERT_TRUE(bltest::waitUntil([&] { return !rig.errors.isEmpty(); }));
    EXPECT_EQ(rig.errors.value(0), liveerror::kConnectFailed);
}

TEST(RtmpRelayTest, ServerRestartResumesTheStreamOnTheSameTimeBase)
{
    REQUIRE_NGINX();
    NginxRtmpServer server;
    ASSERT_TRUE(server.start());
    // A 100 ms interval with 100 retries keeps the socket trying throughout the time the server is
    // down.
    RelayRig rig(100ms, 100);
    rig.relay.startPushStream(server.url(QStringLiteral("live"), QStringLiteral("resume")));
    // Feeding starts only after the first connection, so every frame is tagged with one or two
    // connections.
    ASSERT_TRUE(bltest::waitUntil([&] { return rig.log->connectedCount() == 1; }));
    rig.feeder->start(1000);
    // About 1.2 s of audio on the first connection.
    ASSERT_TRUE(bltest::waitUntil([&] { return rig.framesSent() >= 56; }));
    // SIGKILL, so the connection ends as in a crash; the wait below sees the socket's first failed
    // reconnect.
    server.kill();
    ASSERT_TRUE(bltest::waitUntil([&] {
        std::lock_guard lock(rig.log->mutex);
        return rig.log->errors.contains(liveerror::kConnectFailed);
    }));
    // start() reuses the port already set, so the socket's reconnects reach the new nginx at the
    // same URL.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(bltest::waitUntil([&] { return rig.log->connectedCount() == 2; }));
    const int atReconnect = rig.framesSent();
    // 40 more frames, about 0.85 s, give the second recording enough audio to decode.
    ASSERT_TRUE(bltest::waitUntil([&] { return rig.framesSent() >= atReconnect + 40; }));
    rig.feeder->stop();
    rig.relay.stopPushStream();
    // The socket's threads are waited out before nginx is asked whether every client has left.
    RtmpStreamSocket::waitForThreads(5s);
    EXPECT_TRUE(server.waitUntilClientsLeft());
    server.stop();

    quint64 lastBefore = 0;
    quint64 firstAfter = 0;
    bool ordered = true;
    quint64 previous = 0;
    {
        std::lock_guard lock(rig.log->mutex);
        // lastBefore ends as the last frame tagged 1, which includes frames sent while the server
        // was down; firstAfter is the first frame tagged 2.
        for (const auto& [timestamp, connections] : rig.log->frames) {
            ordered = ordered && timestamp >= previous;
            previous = timestamp;
            if (connections == 1)
                lastBefore = timestamp;
            else if (connections == 2 && firstAfter == 0)
                firstAfter = timestamp;
        }
    }
    EXPECT_TRUE(ordered);
    EXPECT_GE(lastBefore, 1000u);
    // Frames are stamped with the session's wall clock, so a worker catching
    // up after a stall may stamp two in the same millisecond: the clock only
    // never goes back (and never starts again at 0, as lastBefore >= 1000 shows).
    EXPECT_GE(firstAfter, lastBefore) << "the second connection continues the first one's clock";

    const QStringList recordings = server.recordings();
    // One recording per publish, oldest first, so recordings[1] is the one made after the restart.
    ASSERT_EQ(recordings.size(), 2) << server.errorLog().toStdString();
    const QJsonObject resumed = probe(recordings[1]);
    ASSERT_EQ(resumed.value("streams").toArray().size(), 1);
    EXPECT_EQ(resumed.value("streams").toArray()[0].toObject().value("codec_name").toString(), "aac");
    EXPECT_GT(resumed.value("packets").toArray().size(), 30);
    const std::vector<qint16> pcm = bltest::decodeMono(recordings[1]);
    ASSERT_GT(pcm.size(), 24000u);
    // Skips 0.1 s (4800 samples) and analyses 0.2 s (9600 samples) of the resumed recording, which
    // holds at least 0.5 s as checked above.
    EXPECT_NEAR(bltest::peakFrequency(pcm.data() + 4800, 9600), 1000, 10);
}

// Nothing in the system plays from the RTMP server (the service serves each
// live's recording): a player that asks for a live stream is refused while
// the stream is on air, so nobody hears a priced live there for free.
TEST(RtmpRelayTest, NobodyPlaysALiveStreamFromTheServer)
{
    REQUIRE_NGINX();
    NginxRtmpServer server;
    ASSERT_TRUE(server.start());
    const QString url = server.url(QStringLiteral("live"), QStringLiteral("priced"));
    QProcess relay;
    // Twenty seconds keeps bmrelay on air well past the player's attempt.
    relay.start(bltest::binaryDir() + QStringLiteral("/tools/bmrelay/bmrelay"),
                {QStringLiteral("--url"), url, QStringLiteral("--seconds"), QStringLiteral("20"), QStringLiteral("--tone"),
                 QStringLiteral("440")});
    ASSERT_TRUE(relay.waitForStarted());
    // A recording file appearing shows nginx accepted the publish, so the stream is on air when
    // the player asks.
    ASSERT_TRUE(bltest::waitUntil([&] { return !server.recordings().isEmpty(); })) << server.errorLog().toStdString();
    int exitCode = -1;
    // -rw_timeout is in microseconds, so a player that gets no data gives up after 5 s; -t 1 asks
    // for one second of raw s16le audio on stdout, which runTool returns.
    const QByteArray heard = runTool(QStringLiteral("ffmpeg"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-rw_timeout"),
                                      QStringLiteral("5000000"), QStringLiteral("-i"), url, QStringLiteral("-t"),
                                      QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")},
                                     &exitCode);
    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(heard.isEmpty()) << heard.size() << " bytes of audio played";
    // terminate() first, kill() if bmrelay still runs after 5 s, and a final wait so the process
    // has ended before relay is destroyed.
    relay.terminate();
    if (!relay.waitForFinished(5000))
        relay.kill();
    relay.waitForFinished();
}
