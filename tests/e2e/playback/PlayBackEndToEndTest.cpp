// An ended live replays its own recording in the real client: a bmpeer host
// relays a tone to nginx while the test, as the host, shows two pictures;
// nginx's notice makes the service remux the recording; a listener's client
// opens the ended live, hears it with the pictures in step, seeks, and at
// the end waits at the start, paused. A second live gets its own recording.
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "realtime/rtmp/NginxRtmpServer.h"

#include "support/AudioProbe.h"
#include "support/PulseServer.h"
#include "support/ScreenGrab.h"
#include "support/TestSupport.h"
#include "support/ToneFrequency.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

[[maybe_unused]] ::testing::Environment* const g_pulse = ::testing::AddGlobalTestEnvironment(new bltest::PulseServer);

constexpr int kLiveSeconds = 8;

QByteArray png(const QColor& colour)
{
    return bltest::solidPng(QSize(64, 48), colour);
}

// The recording as ffprobe reads it, and the tone heard in its middle.
struct Probe {
    bltest::AudioProbe format;
    double peak = 0;
};

Probe probe(const QByteArray& bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recording.m4a"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    Probe result{bltest::probeAudioFile(path)};
    const std::vector<qint16> samples = bltest::decodeMono(path);
    // A stretch from the middle, away from the relay's start and end.
    if (samples.size() > 48000 * 3)
        result.peak = bltest::peakFrequency(samples.data() + 48000, 48000);
    return result;
}

// One live of a host that relays a tone, with pictures shown at about 2 s
// and 5 s; what the test learned of it.
struct Live {
    qint64 roomId = 0;
    QByteArray token;
    QStringList pictures;      // addresses
    QList<qint64> recordTimes; // ms, as the service answered
    std::unique_ptr<PeerProcess> peer;
};

class PlayBackEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NginxRtmpServer::missingReason().isEmpty())
            GTEST_SKIP() << NginxRtmpServer::missingReason().toStdString();
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        if (!bltest::PulseServer::available())
            GTEST_SKIP() << "pulseaudio is not installed";
        const int rtmpPort = nginx.reservePort();
        ASSERT_GT(rtmpPort, 0);
        ASSERT_TRUE(world.start(rtmpPort, {QStringLiteral("--record-dir"), nginx.recordFolder()}));
        nginx.setService(world.baseUrl().toString(), QString::fromLatin1(devservertest::DevServerProcess::kRtmpSecret));
        ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();
    }

    Live startLive(int hostIndex, int tone)
    {
        Live live;
        const QString mobile = RoomWorld::hostMobile(hostIndex);
        live.roomId = world.createRoom(mobile);
        live.token = world.api().login(mobile, QString::fromLatin1(RoomWorld::kSmsCode)).header("x-auth-token");
        const auto uploaded = world.api().upload(
            QStringLiteral("/room/uploadBackgroundPics"), {{"roomId", QString::number(live.roomId)}},
            {{"picFiles", "one.png", "image/png", png(Qt::red)}, {"picFiles", "two.png", "image/png", png(Qt::blue)}},
            live.token);
        for (const QJsonValue& url : uploaded.object().value("picUrls").toArray())
            live.pictures << url.toString();
        live.peer = world.host(live.roomId, mobile,
                               {"--relay", "--tone", QString::number(tone), "--seconds", QString::number(kLiveSeconds)});
        return live;
    }

    void showPicture(Live& live, int index)
    {
        const auto written = world.api().post(
            QStringLiteral("/message/writeMsg"),
            {{"roomId", QString::number(live.roomId)},
             {"bizType", "1"},
             {"content", QString::fromUtf8(QJsonDocument(QJsonObject{{"picUrl", live.pictures.value(index)}}).toJson(QJsonDocument::Compact))},
             {"actualStartTime", "0"}},
            live.token);
        EXPECT_EQ(written.code, 200) << written.raw.toStdString();
        live.recordTimes << written.object().value("relativeTime").toInteger();
    }

    QString videoUrl(const Live& live)
    {
        return world.api()
            .get(QStringLiteral("/room/queryById"), {{"roomId", QString::number(live.roomId)}}, live.token)
            .object()
            .value("videoUrl")
            .toString();
    }

    QJsonObject playback() { return client.call(QStringLiteral("hook"), {{"name", "playback"}}); }

    NginxRtmpServer nginx;
    RoomWorld world;
    ClientProcess client;
};

TEST_F(PlayBackEndToEnd, AnEndedLiveReplaysItsOwnRecordingWithThePicturesInStep)
{
    Live live = startLive(0, 1000);
    Live other = startLive(1, 600);
    ASSERT_TRUE(live.peer && other.peer);
    ASSERT_EQ(live.pictures.size(), 2);
    // The pictures at about 2 s and 5 s after the live's real start, as the
    // service counts their times.
    const qint64 started = world.api()
                               .get(QStringLiteral("/room/queryById"), {{"roomId", QString::number(live.roomId)}}, live.token)
                               .object()
                               .value("actualTime")
                               .toInteger();
    ASSERT_GT(started, 0);
    const auto waitUntilAfterStart = [&](qint64 ms) {
        bltest::waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() >= started + ms; }, 10s);
    };
    waitUntilAfterStart(2000);
    showPicture(live, 0);
    waitUntilAfterStart(5000);
    showPicture(live, 1);
    ASSERT_EQ(live.recordTimes.size(), 2);

    // The hosts end their lives; nginx tells the service of each recording.
    ASSERT_TRUE(live.peer->waitForExit(30s).has_value()) << live.peer->transcript();
    ASSERT_TRUE(other.peer->waitForExit(30s).has_value()) << other.peer->transcript();
    QString address;
    QString otherAddress;
    ASSERT_TRUE(bltest::waitUntil(
        [&] {
            address = videoUrl(live);
            otherAddress = videoUrl(other);
            return !address.isEmpty() && !otherAddress.isEmpty();
        },
        60s))
        << world.serviceLog() << nginx.errorLog().toStdString();
    EXPECT_NE(address, otherAddress);

    const Probe heard = probe(world.api().get(QUrl(address).path()).raw);
    EXPECT_EQ(heard.format.codec, "aac");
    EXPECT_EQ(heard.format.sampleRate, 48000);
    EXPECT_EQ(heard.format.channels, 2);
    EXPECT_NEAR(heard.format.duration, kLiveSeconds, 1.0);
    EXPECT_NEAR(heard.peak, 1000, 20);
    EXPECT_NEAR(probe(world.api().get(QUrl(otherAddress).path()).raw).peak, 600, 20);

    // A listener opens the ended live as a tap on its card does.
    ASSERT_TRUE(client.start({.apiRoot = world.apiRoot()})) << client.transcript();
    ASSERT_TRUE(client.signInByPhone(RoomWorld::listenerMobile(0), QString::fromLatin1(RoomWorld::kSmsCode)))
        << client.transcript();
    client.call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", live.roomId}}}});
    ASSERT_TRUE(client.waitFor({{"top", "BLLivePlayBackViewController"}})) << client.transcript();

    // Follow the replay to past the second picture.
    const double first = live.recordTimes[0] / 1000.0;
    const double second = live.recordTimes[1] / 1000.0;
    struct Sample {
        double position;
        QString picture;
    };
    QList<Sample> samples;
    QJsonObject now;
    ASSERT_TRUE(bltest::waitUntil(
        [&] {
            now = playback();
            if (now.value("state").toInt() == 1)
                samples << Sample{now.value("position").toDouble(), now.value("picture").toString()};
            const bool ended = !samples.isEmpty() && now.value("state").toInt() == 2;
            return ended || (!samples.isEmpty() && samples.last().position > second + 1);
        },
        30s))
        << samples.size() << " samples, last answer " << QJsonDocument(now).toJson().toStdString() << client.transcript();
    ASSERT_GT(samples.size(), 10);
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.position);
        if (sample.position < first - 0.5) {
            EXPECT_EQ(sample.picture, QString()) << "the host layer until the first picture";
        } else if (sample.position > first + 0.5 && sample.position < second - 0.5) {
            EXPECT_TRUE(sample.picture.endsWith(QUrl(live.pictures[0]).fileName())) << sample.picture.toStdString();
        } else if (sample.position > second + 0.5) {
            EXPECT_TRUE(sample.picture.endsWith(QUrl(live.pictures[1]).fileName())) << sample.picture.toStdString();
        }
    }

    // A seek between the two pictures shows the first at once.
    const int target = int((first + second) / 2);
    ASSERT_GT(target, first);
    const QJsonObject slider = client.call(QStringLiteral("get"), {{"name", "slider"}});
    const double width = slider.value("rect").toArray().at(2).toDouble();
    const double duration = playback().value("duration").toDouble();
    ASSERT_GT(duration, 0);
    const double thumb = 16;
    const double dx = ((target + 0.5) / duration - 0.5) * (width - thumb);
    client.call(QStringLiteral("drag"), {{"name", "slider"}, {"dx", dx}, {"dy", 0}, {"ms", 200}});
    const QJsonObject seeked = playback();
    EXPECT_TRUE(seeked.value("picture").toString().endsWith(QUrl(live.pictures[0]).fileName()))
        << QJsonDocument(seeked).toJson().toStdString();

    // The end: back at the start, paused, the host layer.
    ASSERT_TRUE(bltest::waitUntil(
        [&] {
            const QJsonObject now = playback();
            return now.value("state").toInt() == 2 && now.value("position").toDouble() < 0.5
                && now.value("picture").toString().isEmpty() && !now.value("timerRunning").toBool();
        },
        30s))
        << QJsonDocument(playback()).toJson().toStdString() << client.transcript();
}

// Only the host's relay publishes: a stream under the room's number without
// the room's stream key, or with another room's, is refused by nginx and
// never becomes a recording.
TEST_F(PlayBackEndToEnd, AStreamWithoutItsRoomsStreamKeyIsRefusedAndNeverRecorded)
{
    const QString mobile = RoomWorld::hostMobile(0);
    const qint64 roomId = world.createRoom(mobile);
    const qint64 otherRoom = world.createRoom(mobile);
    const QByteArray token = world.api().login(mobile, QString::fromLatin1(RoomWorld::kSmsCode)).header("x-auth-token");
    const QString otherPushFlow = world.api()
                                      .get(QStringLiteral("/room/queryById"), {{"roomId", QString::number(otherRoom)}}, token)
                                      .object()
                                      .value("pushFlow")
                                      .toString();
    const QString otherKey = QUrlQuery(QUrl(otherPushFlow).query()).queryItemValue(QStringLiteral("key"));
    ASSERT_EQ(otherKey.size(), 32) << otherPushFlow.toStdString();

    const QString address = nginx.url(QStringLiteral("live"), QString::number(roomId));
    for (const QString& url : {address, address + QStringLiteral("?key=") + otherKey, address + QStringLiteral("?key=")}) {
        SCOPED_TRACE(url.toStdString());
        QProcess relay;
        relay.start(bltest::binaryDir() + QStringLiteral("/tools/bmrelay/bmrelay"),
                    {QStringLiteral("--url"), url, QStringLiteral("--seconds"), QStringLiteral("2"),
                     QStringLiteral("--reconnect-count"), QStringLiteral("0")});
        ASSERT_TRUE(relay.waitForFinished(60000));
        EXPECT_EQ(relay.exitCode(), 203) << relay.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(nginx.recordings().isEmpty()) << nginx.recordings().join(QLatin1Char(' ')).toStdString();
    std::string log;
    EXPECT_TRUE(bltest::waitUntil([&] {
        log += world.serviceLog();
        return log.find("publish refused") != std::string::npos;
    })) << log;
}

} // namespace
