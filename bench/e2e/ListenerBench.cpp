// A listener's figures on the real client, against the stand-in service
// and a bmpeer host on air with a 1 kHz tone (a plain program):
//  1. Memory: the client's resident memory in the live room against a bare
//     Qt Widgets window of the same size, both offscreen, in the same run
//     (the bare window is this program started again with --bare-window);
//     beside it their private memory, which leaves out the library and font
//     pages shared with every other process.
//  2. Card tap to sound: from the tap on the live's card in the feed to the
//     first block of the host's tone in the client's speaker (a WAV file
//     the bench watches grow), over several entries.
//  3. Host microphone to listener speaker: the host's microphone plays a
//     short beep once a second; the listener's speaker file is watched and
//     each beep's arrival is set against the time the host's microphone
//     played it (the host peer's microphone starts with its "ready" line).
// Usage: e2e_listener_bench [--entries N]
#include "e2e/support/ClientActions.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "e2e/support/StoredSession.h"

#include "bench/support/Figures.h"
#include "sdk/audio/devices/VirtualDevices.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <time.h>
#include <vector>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = kRate / 100; // 10 ms
constexpr int kSilencePeak = 200;
constexpr int kWidth = 375;
constexpr int kHeight = 667;
constexpr int kBeepMs = 100;
constexpr int kBeepPeriodMs = 1000;

// A process's memory in KiB, from /proc/PID/smaps_rollup (zeros when it
// cannot be read). Resident memory counts the pages of shared libraries
// and fonts that every process maps from the same files; private memory
// is the process's own (its heap, stacks and pictures), and the
// proportional share splits each shared page among the processes using it.
struct MemoryKiB {
    long resident = 0;
    long privatePages = 0;
    long proportional = 0;
};

MemoryKiB memoryOf(qint64 pid)
{
    MemoryKiB memory;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const long kib = fields.at(1).toLong();
        if (fields.first() == "Rss:")
            memory.resident = kib;
        else if (fields.first() == "Pss:")
            memory.proportional = kib;
        else if (fields.first() == "Private_Clean:" || fields.first() == "Private_Dirty:")
            memory.privatePages += kib;
    }
    return memory;
}

double ratio(long part, long whole)
{
    return whole > 0 ? double(part) / double(whole) : 0.0;
}

// The first 10 ms block with sound in a (mono or stereo) WAV file, in
// frames from its start; -1 while there is none.
qint64 firstSoundFrame(const QString& path, qint64 fromFrame = 0)
{
    QByteArray samples;
    int channels = 0;
    if (!sdk::audio::devices::readWavFile(path, &samples, &channels) || channels < 1)
        return -1;
    const auto* pcm = reinterpret_cast<const qint16*>(samples.constData());
    const qint64 frames = samples.size() / qint64(sizeof(qint16)) / channels;
    for (qint64 start = fromFrame - fromFrame % kBlock; start + kBlock <= frames; start += kBlock) {
        for (qint64 i = start; i < start + kBlock; ++i) {
            if (std::abs(int(pcm[i * channels])) >= kSilencePeak)
                return i;
        }
    }
    return -1;
}

qint64 framesIn(const QString& path)
{
    return std::max<qint64>(0, (QFileInfo(path).size() - 44) / 4);
}

// A mono WAV of one beep (1 kHz) and silence up to a second: looped by the
// host's microphone.
bool writeBeepWav(const QString& path)
{
    std::vector<qint16> pcm(std::size_t(kRate) * kBeepPeriodMs / 1000, 0);
    for (int i = 0; i < kRate * kBeepMs / 1000; ++i)
        pcm[std::size_t(i)] = qint16(12000 * std::sin(2 * std::numbers::pi * 1000 * i / kRate));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 bytes = quint32(pcm.size() * 2);
    auto le32 = [&](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [&](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF");
    le32(36 + bytes);
    file.write("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(kRate);
    le32(kRate * 2);
    le16(2);
    le16(16);
    file.write("data");
    le32(bytes);
    file.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    return true;
}

// Microseconds of the system-wide monotonic clock, as bmpeer's "at".
double monotonicMicros()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Polls the condition every 2 ms (the audio arrives on its own): whether
// it held in time.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

void pause(std::chrono::milliseconds time)
{
    bltest::waitUntil([] { return false; }, time);
}

// Whether the newest live room is in its chat group and audio room.
bool isInRoom(ClientProcess& client)
{
    const QJsonObject entry =
        client.call(QStringLiteral("hook"), {{"name", "roomEntry"}});
    return entry.value(QStringLiteral("stage")).toString() == QStringLiteral("InRoom")
        && entry.value(QStringLiteral("audioEntered")).toBool();
}

struct EntryTimes {
    double inRoomMs = -1; // tap to both rooms entered, as the room's hook reads (a round trip late at most)
    double soundMs = -1;  // tap to the host's tone in the speaker
};

// Opens the live from the feed's card; the times from the tap that opened
// it to the room entered and to the tone.
EntryTimes tapToSound(ClientProcess& client, const QString& title, const QString& wav)
{
    QFile::remove(wav);
    QElapsedTimer tapped;
    EntryTimes times;
    if (!openRowContaining(client, QStringLiteral("tableView"), title, {}, &tapped, 20s))
        return times;
    if (pollUntil([&] { return isInRoom(client); }, 10s))
        times.inRoomMs = double(tapped.nsecsElapsed()) / 1e6;
    if (!pollUntil([&] { return firstSoundFrame(wav) >= 0; }, 10s))
        return times;
    times.soundMs = double(tapped.nsecsElapsed()) / 1e6;
    client.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    client.waitFor({{"top", "BLDiscoveryViewController"}});
    return times;
}

int runBareWindow()
{
    QWidget window;
    window.resize(kWidth, kHeight);
    window.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return QApplication::exec();
}

int run(int entries)
{
    QTemporaryDir folder;
    RoomWorld world;
    world.setVerbosePeers(false);
    if (!world.start())
        return std::fprintf(stderr, "the service did not start\n"), 1;
    const QString title = QStringLiteral("端到端测试");
    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(0));
    const QString beep = folder.filePath(QStringLiteral("beep.wav"));
    if (!writeBeepWav(beep))
        return 1;
    auto host = world.host(roomId, RoomWorld::hostMobile(0), {QStringLiteral("--wav"), beep});
    if (!host)
        return 1;
    const double micStartMicros = host->waitForKind(QStringLiteral("ready"))->value(QStringLiteral("at")).toDouble();

    const QString wav = folder.filePath(QStringLiteral("speaker.wav"));
    const QString profile = folder.filePath(QStringLiteral("listener"));
    storeSession(world, profile, RoomWorld::listenerMobile(0));
    ClientProcess client(QStringLiteral("listener"));
    ClientOptions options;
    options.apiRoot = world.apiRoot();
    options.profile = profile;
    options.audioOut = QStringLiteral("wav:") + wav;
    if (!client.start(options) || !client.waitFor({{"top", "BLDiscoveryViewController"}}))
        return std::fprintf(stderr, "%s", client.transcript().c_str()), 1;

    // 2. Card tap to sound.
    std::vector<double> taps;
    std::vector<double> entered;
    for (int i = 0; i < entries; ++i) {
        const EntryTimes times = tapToSound(client, title, wav);
        if (times.inRoomMs >= 0)
            entered.push_back(times.inRoomMs);
        if (times.soundMs >= 0)
            taps.push_back(times.soundMs);
    }
    std::sort(entered.begin(), entered.end());
    std::printf("card tap to the listener in the chat group and the audio room, %zu of %d entries: p50 %.0f ms, "
                "max %.0f ms (goal < 300)\n",
                entered.size(), entries, blbench::percentile(entered, 50), blbench::percentile(entered, 100));
    std::sort(taps.begin(), taps.end());
    std::printf("card tap to the host's tone in the speaker, %zu of %d entries: p50 %.0f ms, max %.0f ms (goal < 1000)\n",
                taps.size(), entries, blbench::percentile(taps, 50), blbench::percentile(taps, 100));

    // 3. Microphone to speaker: the beeps' arrivals against their times at
    // the host's microphone, folded into one beep period.
    openRowContaining(client, QStringLiteral("tableView"), title);
    client.waitFor({{"top", "BLLiveViewController"}});
    std::vector<double> delays;
    qint64 seen = 0;
    QElapsedTimer window;
    window.start();
    while (window.elapsed() < 8000) {
        const qint64 onset = firstSoundFrame(wav, seen);
        if (onset < 0) {
            QThread::msleep(2);
            QCoreApplication::processEvents();
            continue;
        }
        // Written about now: the file's end is the present.
        const double nowMicros = monotonicMicros();
        const double arrival = nowMicros - double(framesIn(wav) - onset) * 1e6 / kRate;
        const double sinceMic = (arrival - micStartMicros) / 1000.0;
        delays.push_back(std::fmod(sinceMic, kBeepPeriodMs));
        seen = onset + kRate * kBeepMs / 1000 + kBlock;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("host microphone to listener speaker (virtual devices), %zu beeps: p50 %.0f ms, max %.0f ms (goal < 200)\n",
                delays.size(), blbench::percentile(delays, 50), blbench::percentile(delays, 100));

    // 1. Memory in the room, against a bare window of the same size.
    pause(3s);
    const MemoryKiB listener = memoryOf(client.pid());
    QProcess bare;
    bare.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")});
    bltest::waitUntil([&] { return bare.readAllStandardOutput().contains("shown") || bare.state() == QProcess::NotRunning; }, 10s);
    pause(1s);
    const MemoryKiB windowOnly = memoryOf(bare.processId());
    bltest::stopProcess(bare);
    std::printf("resident memory: listener in a live room %ld KiB, bare %dx%d Qt Widgets window %ld KiB: %.1fx (goal 2x)\n",
                listener.resident, kWidth, kHeight, windowOnly.resident, ratio(listener.resident, windowOnly.resident));
    std::printf("private memory: listener %ld KiB, bare window %ld KiB: %.1fx; proportional share: %ld KiB and %ld KiB\n",
                listener.privatePages, windowOnly.privatePages, ratio(listener.privatePages, windowOnly.privatePages),
                listener.proportional, windowOnly.proportional);

    client.call(QStringLiteral("quit"));
    client.waitForExit();
    host->command(QStringLiteral("leave"));
    host->waitForExit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen, both the bench and the bare window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--bare-window")))
        return runBareWindow();
    return run(std::clamp(blbench::intOption(arguments, QStringLiteral("--entries"), 5), 1, 50));
}
