// The host's microphone really reaches the listener's speaker through the
// audio room, and the host's relay really reaches an RTMP server.
#include "e2e/support/RoomWorld.h"
#include "e2e/support/ToneCheck.h"

#include "realtime/rtmp/NginxRtmpServer.h"
#include "sdk/audio/devices/VirtualDevices.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "support/TestSupport.h"
#include "support/ToneFrequency.h"

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

// The tone the host plays in the tone case and in both relay tests.
constexpr double kToneHz = 1000;
// Allowed distance of the measured peak from the expected frequency: 1000 Hz passes from 990 to
// 1010.
constexpr double kToleranceHz = 10;

// If ffprobe is missing or fails, the output does not parse, the object is empty and the streams
// size check below fails.
QJsonObject probe(const QString& file)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                              QStringLiteral("-of"), QStringLiteral("json"), file});
    ffprobe.waitForFinished(30000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// Matches the peer's output lines of kind "relay" with the given numeric state; both relay tests
// use state 2.
PeerProcess::Predicate relayState(int state)
{
    return [state](const QJsonObject& line) {
        return line.value(QStringLiteral("kind")).toString() == QLatin1String("relay") &&
               line.value(QStringLiteral("state")).toInt() == state;
    };
}

// A WAV file of a sine, written through the audio client's own WAV output.
void writeSineWav(const QString& path, double hz, int frames)
{
    sdk::audio::devices::ToneInput tone(hz);
    sdk::audio::devices::WavFileOutput wav(path);
    ASSERT_TRUE(wav.start());
    // 25 frames make half a second, so each frame is 20 ms.
    for (int i = 0; i < frames; ++i)
        wav.writeFrame(tone.readFrame());
    wav.stop();
}

struct Microphone {
    const char* name;
    const char* option; // --tone or --wav
    double hz;
};

// SharedWorldTest supplies the world member the parameterised test uses.
class RoomAudioMicrophone : public SharedWorldTest<::testing::TestWithParam<Microphone>> {};

TEST_P(RoomAudioMicrophone, WhatTheHostPlaysIsInTheListenersRecording)
{
    const Microphone& microphone = GetParam();
    QTemporaryDir folder;
    // The first argument is the option; the second is either the WAV path or the frequency as
    // text.
    QStringList hostMicrophone{QString::fromLatin1(microphone.option)};
    if (hostMicrophone[0] == QLatin1String("--wav")) {
        const QString input = folder.filePath(QStringLiteral("input.wav"));
        writeSineWav(input, microphone.hz, 25); // half a second, looped
        hostMicrophone << input;
    } else {
        hostMicrophone << QString::number(microphone.hz);
    }

    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(0));
    ASSERT_GT(roomId, 0);
    auto host = world.host(roomId, RoomWorld::hostMobile(0), hostMicrophone);
    ASSERT_TRUE(host);

    // The listener records its playout for two seconds and leaves by itself.
    const QString recording = folder.filePath(QStringLiteral("listener.wav"));
    auto listener = world.listener(roomId, RoomWorld::listenerMobile(0),
                                   {QStringLiteral("--record"), recording, QStringLiteral("--seconds"), QStringLiteral("2")});
    ASSERT_TRUE(listener);
    // A zero exit code shows the listener finished its two seconds and wrote the recording before
    // it is analysed.
    ASSERT_EQ(listener->waitForExit(), 0) << listener->transcript();

    const ToneReport report = analyseWav(recording);
    ASSERT_TRUE(report.readable) << recording.toStdString();
    // At least 1.5 of the 2 recorded seconds must be present.
    EXPECT_GE(report.seconds, 1.5);
    // The host is heard for most of the stay: the start is the time the
    // first frames take to come through.
    EXPECT_GE(report.soundSeconds, 1.0) << "of " << report.seconds << " s";
    // The WAV case plays 1500 Hz, so its peak must fall between 1490 and 1510.
    EXPECT_NEAR(report.peakHz, microphone.hz, kToleranceHz);
}

// The third argument names the instances tone and wavFile instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Sources, RoomAudioMicrophone,
                         ::testing::Values(Microphone{"tone", "--tone", kToneHz}, Microphone{"wavFile", "--wav", 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoomAudio, TheHostsRelayArrivesAtTheRtmpServerAsStereo48kHzAac)
{
    // The test is skipped, not failed, where the RTMP server cannot run on this machine.
    const QString missing = NginxRtmpServer::missingReason();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    NginxRtmpServer nginx;
    ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();

    RoomWorld world;
    // The world is given nginx's port as the relay target.
    ASSERT_TRUE(world.start(nginx.port())) << world.serviceLog();
    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(0));
    ASSERT_GT(roomId, 0);
    auto host = world.host(roomId, RoomWorld::hostMobile(0),
                           {QStringLiteral("--tone"), QString::number(kToneHz), QStringLiteral("--relay")});
    ASSERT_TRUE(host);
    // A zero wait reads the ready line already received; it must report the relay as on.
    EXPECT_TRUE(host->waitForKind(QStringLiteral("ready"), 0ms)->value(QStringLiteral("relay")).toBool());
    ASSERT_TRUE(host->waitFor(relayState(2))) << host->transcript() << nginx.errorLog().toStdString();

    // Some seconds of audio reach the server's recording before the host
    // ends the live.
    auto recordedBytes = [&] {
        const QStringList files = nginx.recordings();
        // Size of the last recording, 0 while there is none.
        return files.isEmpty() ? 0 : QFileInfo(files.constLast()).size();
    };
    // 32 kbit/s is 4000 bytes a second, so 6000 bytes are about 1.5 s.
    constexpr qint64 kEnoughBytes = 6000; // about 1.5 s at 32 kbit/s
    ASSERT_TRUE(bltest::waitUntil([&] { return recordedBytes() >= kEnoughBytes; }, 15s)) << host->transcript();
    host->command(QStringLiteral("leave"));
    EXPECT_EQ(host->waitForExit(), 0) << host->transcript();
    // Waits for the host's session to leave the server before stopping it.
    EXPECT_TRUE(nginx.waitUntilClientsLeft());
    nginx.stop();

    const QStringList files = nginx.recordings();
    // One publish session yields exactly one recording.
    ASSERT_EQ(files.size(), 1);
    const QJsonArray streams = probe(files.constFirst()).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 1) << files.constFirst().toStdString();
    const QJsonObject audio = streams.at(0).toObject();
    EXPECT_EQ(audio.value(QStringLiteral("codec_type")).toString(), QLatin1String("audio"));
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QLatin1String("aac"));
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    // ffprobe's JSON gives sample_rate as a string.
    EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QLatin1String("48000"));
    // What was relayed is the host's microphone.
    const std::vector<qint16> samples = bltest::decodeMono(files.constFirst());
    // 48000 mono samples are one second at 48 kHz, enough for the frequency check.
    ASSERT_GE(samples.size(), std::size_t(48000));
    EXPECT_NEAR(peakFrequency(samples), kToneHz, kToleranceHz);
}

TEST(RoomAudio, ARelayThatNeverReachesItsServerFailsTheRun)
{
    // The relay is pointed at a port where nothing listens.
    const int nobodyListens = RoomWorld::closedPort();
    RoomWorld world;
    ASSERT_TRUE(world.start(nobodyListens)) << world.serviceLog();
    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(0));
    ASSERT_GT(roomId, 0);
    auto host = world.host(roomId, RoomWorld::hostMobile(0),
                           {QStringLiteral("--relay"), QStringLiteral("--seconds"), QStringLiteral("1")});
    ASSERT_TRUE(host);
    // The host runs for one second and must end with code 7.
    EXPECT_EQ(host->waitForExit(), 7) << host->transcript();
    EXPECT_TRUE(host->linesWhere(relayState(2)).isEmpty()) << host->transcript();
    // One line says why.
    const QStringList reasons = host->standardError().split(QLatin1Char('\n')).filter(QStringLiteral("bmpeer: "));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("bmpeer: the relay never connected to rtmp://127.0.0.1:%1/live/…")
                                       .arg(nobodyListens)})
        << host->transcript();
}

} // namespace
