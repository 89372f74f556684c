// The publisher on its own, against a silent peer and a real server.
#include "NginxRtmpServer.h"

#include "realtime/publisher/AACAudioEncoder.h"
#include "realtime/publisher/RtmpStreamSocket.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct StateLog : LiveStreamSocketDelegate {
    std::mutex mutex;
    QList<quint64> states;
    void socketStatus(LiveStreamSocket&, quint64 state) override
    {
        std::lock_guard lock(mutex);
        states.append(state);
    }
    void socketDidError(LiveStreamSocket&, quint64) override {}
    void socketDebug(LiveStreamSocket&, const LiveDebugInfo&) override {}
    bool has(quint64 state)
    {
        std::lock_guard lock(mutex);
        return states.contains(state);
    }
};

LiveStreamInfo streamTo(const QString& url)
{
    LiveStreamInfo info;
    info.url = url;
    info.audioConfiguration = LiveAudioConfiguration{};
    return info;
}

// A server of its own and a socket publishing to one of its streams.
struct PublishingSocket {
    NginxRtmpServer server;
    StateLog log;
    std::unique_ptr<RtmpStreamSocket> socket;

    // Starts both; true once the socket says it is connected.
    bool connect(const QString& stream)
    {
        if (!server.start())
            return false;
        socket = std::make_unique<RtmpStreamSocket>(streamTo(server.url(QStringLiteral("live"), stream)),
                                                    RtmpStreamSocket::Options{});
        socket->setDelegate(&log);
        socket->start();
        return bltest::waitUntil([&] { return log.has(livestate::kConnected); });
    }

    // Stops the socket and the server, and reads the one recording's
    // packets with ffprobe (their bytes too when asked); empty when the
    // server did not record exactly one stream.
    QJsonArray finishAndProbe(bool withData = false)
    {
        socket->setDelegate(nullptr);
        socket->stop();
        EXPECT_TRUE(RtmpStreamSocket::waitForThreads(5s));
        EXPECT_TRUE(server.waitUntilClientsLeft());
        server.stop();
        const QStringList recordings = server.recordings();
        EXPECT_EQ(recordings.size(), 1);
        if (recordings.size() != 1)
            return {};
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_packets")};
        if (withData)
            arguments << QStringLiteral("-show_data");
        arguments << QStringLiteral("-of") << QStringLiteral("json") << recordings[0];
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"), arguments);
        EXPECT_TRUE(ffprobe.waitForFinished(60000));
        return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object().value("packets").toArray();
    }
};

} // namespace

TEST(RtmpStreamSocketTest, StopDuringAStalledHandshakeNeitherBlocksNorLeavesTheThread)
{
    // Accepts the connection and never answers the handshake.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const int before = RtmpStreamSocket::runningThreads();
    {
        RtmpStreamSocket::Options options;
        options.connectTimeout = 30s;
        RtmpStreamSocket socket(streamTo(QStringLiteral("rtmp://127.0.0.1:%1/live/x").arg(silent.serverPort())),
                                options);
        socket.start();
        ASSERT_TRUE(silent.waitForNewConnection(5000));
        socket.stop();
    }
    EXPECT_TRUE(bltest::waitUntil([&] { return RtmpStreamSocket::runningThreads() <= before; }));
}

TEST(RtmpStreamSocketTest, TimestampsBeyondTwentyFourBitsStayIntact)
{
    if (!NginxRtmpServer::missingReason().isEmpty())
        GTEST_SKIP() << NginxRtmpServer::missingReason().toStdString();
    PublishingSocket publishing;
    ASSERT_TRUE(publishing.connect(QStringLiteral("late")));
    RtmpStreamSocket& socket = *publishing.socket;

    // Five hours on air: the RTMP header needs its extended timestamp. The
    // encoder works on two frames at a time and both go out in one write.
    constexpr quint64 kStart = 5ull * 3600 * 1000;
    static_assert(kStart > 0xFFFFFF);
    struct Sink : LiveAudioEncodingDelegate {
        std::vector<LiveAudioFrame> batch;
        int frames = 0;
        void audioEncoderOutput(const LiveAudioFrame& frame) override
        {
            batch.push_back(frame);
            ++frames;
        }
    } sink;
    AACAudioEncoder encoder(LiveAudioConfiguration{}, 2);
    encoder.setDelegate(&sink);
    std::vector<qint16> chunk(2048);
    for (int n = 0; n < 100; ++n) {
        for (std::size_t s = 0; s < chunk.size(); ++s)
            chunk[s] = qint16(12000 * std::sin(2 * std::numbers::pi * 1000 * double(n * 1024 + int(s / 2)) / 48000));
        encoder.encodeAudioData(LiveAudioBuffer{2, 4096, chunk.data()}, kStart + quint64(n) * 1024 * 1000 / 48000);
        socket.sendFrames(sink.batch);
        sink.batch.clear();
    }
    ASSERT_TRUE(bltest::waitUntil([&] { return socket.debugInfo().sentFrames == quint64(sink.frames); }));
    const QJsonArray packets = publishing.finishAndProbe();
    ASSERT_EQ(packets.size(), sink.frames);
    for (int i = 1; i < packets.size(); ++i) {
        const qint64 step = packets[i].toObject().value("pts").toInteger() - packets[i - 1].toObject().value("pts").toInteger();
        EXPECT_GE(step, 20) << "packet " << i;
        EXPECT_LE(step, 22) << "packet " << i;
    }
}

// A server that stops reading fills the socket: the frames the sender's
// thread can no longer write wait in the queue, a frame the socket took
// only in part is finished first, and once the server reads again every
// frame that was not pushed out of the full queue arrives whole and in
// order.
TEST(RtmpStreamSocketTest, AServerThatStopsReadingGetsEveryFrameWholeOnceItReadsAgain)
{
    if (!NginxRtmpServer::missingReason().isEmpty())
        GTEST_SKIP() << NginxRtmpServer::missingReason().toStdString();
    PublishingSocket publishing;
    ASSERT_TRUE(publishing.connect(QStringLiteral("stall")));
    NginxRtmpServer& server = publishing.server;
    RtmpStreamSocket& socket = *publishing.socket;

    server.pause();
    // Large frames fill the socket's buffers quickly; each still fits in
    // one chunk. Their bytes tell them apart: frame n is filled with n.
    constexpr int kFrameBytes = 4000;
    int sent = 0;
    for (; sent < 4000 && socket.debugInfo().queuedFrames == 0; ++sent)
        socket.sendFrame(LiveAudioFrame{QByteArray(kFrameBytes, char(sent % 251)), quint64(sent) * 21});
    ASSERT_GT(socket.debugInfo().queuedFrames, 0u) << "the socket never filled";
    for (int more = 0; more < 20; ++more, ++sent)
        socket.sendFrame(LiveAudioFrame{QByteArray(kFrameBytes, char(sent % 251)), quint64(sent) * 21});
    server.resume();

    ASSERT_TRUE(bltest::waitUntil([&] {
        const LiveDebugInfo info = socket.debugInfo();
        return info.queuedFrames == 0 && info.sentFrames + info.droppedFrames == quint64(sent);
    }));
    const LiveDebugInfo info = socket.debugInfo();
    const QJsonArray packets = publishing.finishAndProbe(true);
    ASSERT_EQ(quint64(packets.size()), info.sentFrames);
    qint64 previousPts = -1;
    for (const QJsonValue& value : packets) {
        const QJsonObject packet = value.toObject();
        EXPECT_EQ(packet.value("size").toString().toInt(), kFrameBytes);
        const qint64 pts = packet.value("pts").toInteger();
        EXPECT_GT(pts, previousPts);
        previousPts = pts;
        // The hex dump's first and last lines ("00000000: 0505 0505 ..."):
        // the frame's first and last bytes are those of the frame its time
        // names.
        const QStringList lines = packet.value("data").toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const int expected = int(pts / 21 % 251);
        for (const QString& line : {lines.first(), lines.last()})
            EXPECT_EQ(line.mid(line.indexOf(QLatin1Char(':')) + 2, 2).toInt(nullptr, 16), expected) << "time " << pts;
    }
}
