// Room figures through the client's real-time layer: bmpeer processes
// against the stand-in service on loopback.
//  1. Room-message latency from host to listener: N comments, paced and at
//     full speed; p50 and p99 from the host's send to the listener's
//     receipt (both on the system-wide monotonic clock).
//  2. Fan-out of one host to L listeners: the host plays a tone and sends
//     comments; CPU of the service, of one listener and of the host over a
//     window, the comments' delivery and latency, and the tone heard by a
//     recording listener.
// Both are measured --runs times; then the minimum and median of each.
// Usage: e2e_room_bench [--messages N] [--listeners L] [--window S] [--runs R]
#include "e2e/support/RoomWorld.h"
#include "e2e/support/ToneCheck.h"

#include "bench/support/Figures.h"
#include "bench/support/ProcessCpu.h"
#include "support/TestSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

// Listener i of the fan-out signs in with this number plus i as its mobile, so each listener is a
// distinct account.
constexpr qint64 kFirstExtraMobile = 13900000000LL;
// The burst is sent 1000 / 20 = 50 ms apart, so a 10 s window carries 200 comments to every
// listener.
constexpr int kFanOutRate = 20; // comments per second during the window

// Latencies in ms of the host's burst comments that the peer received.
std::vector<double> burstLatencies(const PeerProcess& peer, const QString& hostUid)
{
    // Walks every line the peer has logged so far, so earlier bursts are included; the latencies
    // come back in the order of those lines.
    std::vector<double> latencies;
    const auto fromHost = PeerProcess::receivedFrom(hostUid, QStringLiteral("200"));
    for (const QJsonObject& line : peer.lines()) {
        if (!fromHost(line))
            continue;
        // A burst comment's text must be two space-separated parts, a '#' tag and the host's send
        // time; any other comment from the host is skipped.
        const QStringList parts =
            line.value(QStringLiteral("message")).toObject().value(QStringLiteral("c")).toString().split(QLatin1Char(' '));
        if (parts.size() != 2 || !parts[0].startsWith(QLatin1Char('#')))
            continue;
        const double sent = parts[1].toDouble();
        // The receipt time and the send time are divided by 1000 to give ms, e.g. at 5000800 and
        // sent 5000000 give 0.8 ms.
        latencies.push_back((line.value(QStringLiteral("at")).toDouble() - sent) / 1000.0);
    }
    return latencies;
}

void pause(std::chrono::milliseconds time)
{
    // The condition never holds, so this always waits the full time.
    bltest::waitUntil([] { return false; }, time);
}

bool leaveAll(std::unique_ptr<PeerProcess>& host, std::vector<std::unique_ptr<PeerProcess>>& listeners)
{
    // Only the host is told to leave; the listeners are then expected to exit on their own with
    // status 0.
    host->command(QStringLiteral("leave"));
    bool clean = host->waitForExit(30s) == 0;
    for (auto& listener : listeners)
        clean = listener->waitForExit(30s) == 0 && clean;
    return clean;
}

// One run's figures, filled by both benches; a field stays 0 when its bench returned before
// setting it.
struct RunFigures {
    double pacedP50 = 0, pacedP99 = 0, fullP99 = 0;
    double serviceCpu = 0, listenerCpu = 0, fanOutP99 = 0;
};

// One host and one listener in a fresh world; returns 1 when the service, a peer or the comments
// fail, 0 only if both peers then exit cleanly.
int latencyBench(int messages, RunFigures* figures)
{
    RoomWorld world;
    world.setVerbosePeers(false);
    if (!world.start())
        return std::fprintf(stderr, "the service did not start\n"), 1;
    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(0));
    auto host = world.host(roomId, RoomWorld::hostMobile(0));
    if (!host)
        return 1;
    const QString hostUid = readyUid(*host);
    std::vector<std::unique_ptr<PeerProcess>> listeners;
    listeners.push_back(world.listener(roomId, RoomWorld::listenerMobile(0)));
    if (!listeners.back())
        return 1;
    PeerProcess& listener = *listeners.back();
    const auto fromHost = PeerProcess::receivedFrom(hostUid, QStringLiteral("200"));

    std::printf("room-message latency, host -> service -> listener, %d comments\n", messages);
    struct Run {
        const char* name;
        int intervalMs;
    };
    // The count of host comments at the listener only grows, so the second burst waits for 2 ×
    // messages, e.g. 2000 with the default 1000.
    int expected = 0;
    for (const Run run : {Run{"paced 5 ms apart", 5}, Run{"full speed", 0}}) {
        // The latencies of earlier bursts, taken before this burst is sent, are dropped below so
        // each row covers only its own burst.
        const auto before = burstLatencies(listener, hostUid).size();
        host->command(QStringLiteral("burst %1 %2").arg(messages).arg(run.intervalMs));
        expected += messages;
        if (!listener.waitForCount(fromHost, expected, 120s)) {
            std::fprintf(stderr, "only %lld of %d comments arrived\n%s", qlonglong(listener.linesWhere(fromHost).size()),
                         expected, listener.transcript().c_str());
            return 1;
        }
        auto latencies = burstLatencies(listener, hostUid);
        // This relies on the earlier bursts' latencies coming first, as burstLatencies keeps the
        // listener's line order.
        latencies.erase(latencies.begin(), latencies.begin() + qsizetype(before));
        std::sort(latencies.begin(), latencies.end());
        std::printf("  %-18s p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu received)\n", run.name,
                    blbench::percentile(latencies, 50), blbench::percentile(latencies, 99),
                    blbench::percentile(latencies, 100), latencies.size());
        // Only the paced run has a nonzero interval, so it fills the paced figures and the
        // full-speed run fills fullP99.
        if (run.intervalMs > 0) {
            figures->pacedP50 = blbench::percentile(latencies, 50);
            figures->pacedP99 = blbench::percentile(latencies, 99);
        } else {
            figures->fullP99 = blbench::percentile(latencies, 99);
        }
    }
    return leaveAll(host, listeners) ? 0 : 1;
}

int fanOutBench(int listenerCount, int windowSeconds, RunFigures* figures)
{
    QTemporaryDir folder;
    RoomWorld world;
    world.setVerbosePeers(false);
    if (!world.start())
        return std::fprintf(stderr, "the service did not start\n"), 1;
    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(0));
    // The host plays a 1000 Hz tone, and listener 0 records what it hears for the audio check at
    // the end.
    auto host = world.host(roomId, RoomWorld::hostMobile(0), {QStringLiteral("--tone"), QStringLiteral("1000")});
    if (!host)
        return 1;
    const QString hostUid = readyUid(*host);

    const QString recording = folder.filePath(QStringLiteral("listener0.wav"));
    QElapsedTimer joining;
    joining.start();
    std::vector<std::unique_ptr<PeerProcess>> listeners;
    // All listeners are launched before any is waited for, so their joins overlap; joinSeconds
    // spans the first launch to the last "ready".
    for (int i = 0; i < listenerCount; ++i) {
        const QString mobile = QString::number(kFirstExtraMobile + i);
        QStringList arguments = world.peerArguments(QStringLiteral("listen"), roomId, mobile);
        if (i == 0)
            arguments << QStringLiteral("--record") << recording;
        listeners.push_back(world.launch(QStringLiteral("listener %1").arg(i), arguments));
        if (!listeners.back())
            return 1;
    }
    for (auto& listener : listeners) {
        if (!listener->waitForKind(QStringLiteral("ready"), 120s)) {
            std::fprintf(stderr, "%s", listener->transcript().c_str());
            return 1;
        }
    }
    const double joinSeconds = double(joining.elapsed()) / 1000;
    pause(2s); // the joins' own work settles

    const int comments = kFanOutRate * windowSeconds;
    const double service0 = blbench::processCpuSeconds(world.servicePid());
    // CPU is sampled on listener 1, not on the recording listener 0; main keeps at least two
    // listeners so this index exists.
    const double listener0 = blbench::processCpuSeconds(listeners[1]->pid());
    const double host0 = blbench::processCpuSeconds(host->pid());
    QElapsedTimer window;
    window.start();
    // Sends comments at 1000 / kFanOutRate ms apart, so the burst lasts about as long as the
    // window it is measured over.
    host->command(QStringLiteral("burst %1 %2").arg(comments).arg(1000 / kFanOutRate));
    pause(std::chrono::seconds(windowSeconds));
    // Each CPU figure is its seconds of CPU over this wall time, e.g. 0.5 s of service CPU over 10
    // s reads 5 % of one core.
    const double wall = double(window.elapsed()) / 1000;
    const double service1 = blbench::processCpuSeconds(world.servicePid());
    const double listener1 = blbench::processCpuSeconds(listeners[1]->pid());
    const double host1 = blbench::processCpuSeconds(host->pid());

    const auto fromHost = PeerProcess::receivedFrom(hostUid, QStringLiteral("200"));
    std::vector<double> latencies;
    int complete = 0;
    // Each listener gets up to 20 s to receive the whole burst; latencies from every listener are
    // pooled into one distribution.
    for (auto& listener : listeners) {
        if (listener->waitForCount(fromHost, comments, 20s))
            ++complete;
        const auto own = burstLatencies(*listener, hostUid);
        latencies.insert(latencies.end(), own.begin(), own.end());
    }
    std::sort(latencies.begin(), latencies.end());
    // The recording is read only after leaveAll has waited for listener 0 to exit.
    const bool clean = leaveAll(host, listeners);
    const ToneReport heard = analyseWav(recording);

    std::printf("fan-out, one host to %d listeners (tone + %d comments/s, window %.1f s)\n", listenerCount,
                kFanOutRate, wall);
    std::printf("  all listeners in the room after %.1f s\n", joinSeconds);
    std::printf("  CPU: service %.1f %%, one listener %.1f %%, host %.1f %% (of one core)\n",
                100 * (service1 - service0) / wall, 100 * (listener1 - listener0) / wall, 100 * (host1 - host0) / wall);
    std::printf("  comments: %d of %d listeners got all %d; latency p50 %.2f ms p99 %.2f ms over %zu receipts\n",
                complete, listenerCount, comments, blbench::percentile(latencies, 50),
                blbench::percentile(latencies, 99), latencies.size());
    std::printf("  audio at listener 0: %.1f s of %.1f s with sound, peak %.0f Hz\n", heard.soundSeconds, heard.seconds,
                heard.peakHz);
    std::printf("  everybody left cleanly: %s\n", clean ? "yes" : "no");
    figures->serviceCpu = 100 * (service1 - service0) / wall;
    figures->listenerCpu = 100 * (listener1 - listener0) / wall;
    figures->fanOutP99 = blbench::percentile(latencies, 99);
    // Succeeds only if every listener got all comments and all peers exited with status 0.
    return complete == listenerCount && clean ? 0 : 1;
}

// Takes the values by copy to sort them; the median is the element at size / 2, the upper middle
// for an even count, e.g. the third of four.
void printSpread(const char* what, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-40s min %7.2f  median %7.2f %s\n", what, values.front(), values[values.size() / 2], unit);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption messages(QStringLiteral("messages"), QStringLiteral("Comments per latency run."),
                                      QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption listeners(QStringLiteral("listeners"), QStringLiteral("Listeners of the fan-out."),
                                       QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption window(QStringLiteral("window"), QStringLiteral("Seconds of the fan-out window."),
                                    QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of each path."), QStringLiteral("n"),
                                  QStringLiteral("1"));
    parser.addOptions({messages, listeners, window, runs});
    parser.addHelpOption();
    parser.process(app);
    // A missing or non-numeric value reads as 0 and is clamped up to the minimum.
    const int messageCount = std::clamp(parser.value(messages).toInt(), 1, 100000);
    // At least two listeners, since fanOutBench samples listener 1's CPU.
    const int listenerCount = std::clamp(parser.value(listeners).toInt(), 2, 200);
    const int windowSeconds = std::clamp(parser.value(window).toInt(), 1, 600);
    const int runCount = std::clamp(parser.value(runs).toInt(), 1, 50);

    std::vector<RunFigures> runFigures;
    int failures = 0;
    for (int run = 0; run < runCount; ++run) {
        std::printf("== run %d\n", run);
        RunFigures figures;
        // A run whose bench failed still adds its figures to the spread, with zeros where the
        // bench stopped early.
        failures += latencyBench(messageCount, &figures) != 0;
        failures += fanOutBench(listenerCount, windowSeconds, &figures) != 0;
        runFigures.push_back(figures);
        std::fflush(stdout);
    }
    std::printf("over %d runs:\n", runCount);
    // Picks one field of every run's figures through a pointer to member, giving one column for
    // printSpread.
    auto column = [&](double RunFigures::*field) {
        std::vector<double> values;
        for (const RunFigures& figures : runFigures)
            values.push_back(figures.*field);
        return values;
    };
    // runFigures always holds runCount entries, at least one, so printSpread never gets an empty
    // list.
    printSpread("paced p50", column(&RunFigures::pacedP50), "ms");
    printSpread("paced p99", column(&RunFigures::pacedP99), "ms");
    printSpread("full speed p99", column(&RunFigures::fullP99), "ms");
    printSpread("fan-out service CPU", column(&RunFigures::serviceCpu), "% of a core");
    printSpread("fan-out one listener CPU", column(&RunFigures::listenerCpu), "% of a core");
    printSpread("fan-out comment p99", column(&RunFigures::fanOutP99), "ms");
    // Any failed bench in any run makes the exit status 1.
    return failures == 0 ? 0 : 1;
}
