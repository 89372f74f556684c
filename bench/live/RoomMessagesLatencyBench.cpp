// Comment latency between two real clients: from the return key in the
// listener's comment input to the line in the host's comment list data,
// over N comments, one at a time, through the stand-in service's hubs on
// loopback; p50 and p99 (goal: p99 under 10 ms). Both clients are bemolive
// processes driven through their automation channels, as the end-to-end
// tests drive them. Each client stamps its own end on the system-wide
// monotonic clock (the listener when its return key sends, the host when
// the line enters its list) and the room's hook reports the stamps, so the
// first figure leaves the channel out; the second, from the bench's own
// clock, includes the channel round trip that sends the key and the last
// poll of the host's list. Then each client's share of a core over a few
// seconds without messages (the host's tone still plays).
// Usage: room_messages_latency_bench [--comments N]
#include "e2e/live/TwoClientRoom.h"

#include "bench/support/Figures.h"
#include "bench/support/ProcessCpu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace e2etest;

namespace {

constexpr qint64 kLineWaitNs = 5'000'000'000;
constexpr int kQuietMs = 5000;

QJsonObject newestLine(ClientProcess& client)
{
    return client.call(QStringLiteral("hook"), {{"name", "roomMessages"}, {"args", QJsonObject{{"last", 1}}}});
}

QString lineOf(const QJsonObject& answer)
{
    return answer.value(QStringLiteral("lines")).toArray().first().toString();
}

// Microseconds of the monotonic clock that the hook reports under the key.
qint64 stamp(const QJsonObject& answer, const char* key)
{
    return answer.value(QLatin1String(key)).toInteger();
}

void printFigures(const char* what, std::vector<double> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    std::printf("  %-40s p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", what, blbench::percentile(latencies, 50),
                blbench::percentile(latencies, 99), blbench::percentile(latencies, 100));
}

void printQuietCpu(TwoClientRoom& room)
{
    const double hostBefore = blbench::processCpuSeconds(room.host.pid());
    const double listenerBefore = blbench::processCpuSeconds(room.listener.pid());
    QEventLoop quiet;
    QTimer::singleShot(kQuietMs, &quiet, &QEventLoop::quit);
    quiet.exec();
    const auto share = [](double seconds) { return 100 * seconds / (kQuietMs / 1000.0); };
    std::printf("  %d s without messages: host %.1f%% of a core, listener %.1f%%\n", kQuietMs / 1000,
                share(blbench::processCpuSeconds(room.host.pid()) - hostBefore),
                share(blbench::processCpuSeconds(room.listener.pid()) - listenerBefore));
}

int run(int comments)
{
    std::unique_ptr<NginxRtmpServer> nginx;
    int rtmpPort = 0;
    if (NginxRtmpServer::missingReason().isEmpty()) {
        nginx = std::make_unique<NginxRtmpServer>();
        rtmpPort = nginx->start() ? nginx->port() : 0;
    }
    RoomWorld world;
    if (!world.start(rtmpPort))
        return std::fprintf(stderr, "the service did not start\n%s", world.serviceLog().c_str()), 1;
    TwoClientRoom room(world);
    if (!room.start({}) || !room.enterBoth() || !room.startLive())
        return std::fprintf(stderr, "the room did not open\n%s", room.transcripts().c_str()), 1;

    std::vector<double> stamped;
    std::vector<double> endToEnd;
    QElapsedTimer clock;
    for (int i = 0; i < comments; ++i) {
        const QString text = QStringLiteral("#%1").arg(i);
        const QString line = room.listenerLine(text);
        room.listener.call(QStringLiteral("tap"), {{"name", "messageButton"}});
        room.listener.call(QStringLiteral("type"), {{"name", "textView"}, {"text", text}});
        clock.start();
        room.listener.call(QStringLiteral("key"), {{"name", "textView"}, {"key", "Return"}});
        QJsonObject hostAnswer = newestLine(room.host);
        while (lineOf(hostAnswer) != line) {
            if (clock.nsecsElapsed() > kLineWaitNs)
                return std::fprintf(stderr, "comment %d did not arrive\n%s", i, room.transcripts().c_str()), 1;
            hostAnswer = newestLine(room.host);
        }
        endToEnd.push_back(double(clock.nsecsElapsed()) / 1e6);
        const qint64 sentAt = stamp(newestLine(room.listener), "commentSentAt");
        stamped.push_back(double(stamp(hostAnswer, "lastLineAt") - sentAt) / 1e3);
    }
    std::printf("comment latency, listener's return key -> host's list data, two clients on loopback, %d comments\n",
                comments);
    printFigures("stamped by the clients", stamped);
    printFigures("bench's clock (+ automation round trips)", endToEnd);
    printQuietCpu(room);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int comments = blbench::intOption(app.arguments(), QStringLiteral("--comments"), 1000);
    return run(std::clamp(comments, 1, 100000));
}
