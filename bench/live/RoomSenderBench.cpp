// The room's one sender on its own: how long a room message waits between
// send() on the calling thread and its transport being called, when the
// sender's queue is idle (the worker asleep, as between two comments), and
// how long send() holds the caller; then a burst of messages sent back to
// back. The transport only stamps the time, so the figures are the
// hand-over and the message's building alone.
// Usage: room_sender_bench [--messages N]
#include "realtime/BLLiveRoomSender.h"

#include "bench/support/Figures.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for the worker of an idle queue to be asleep.
constexpr std::chrono::milliseconds kPause{2};
constexpr int kBurst = 1000;

double microsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void printFigures(const char* what, std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    std::printf("  %-36s p50 %7.1f µs  p99 %7.1f µs  max %7.1f µs\n", what, blbench::percentile(figures, 50),
                blbench::percentile(figures, 99), blbench::percentile(figures, 100));
}

BLLiveRoomEndpoints::Account whoSends()
{
    return {QStringLiteral("10086"), QStringLiteral("listener"), QStringLiteral("http://127.0.0.1/a.png")};
}

int run(int messages)
{
    std::atomic<Clock::rep> transportAt{0};
    std::atomic<int> sent{0};
    BLLiveRoomSender sender(whoSends, [&](const QByteArray&) {
        transportAt.store(Clock::now().time_since_epoch().count());
        sent.fetch_add(1);
    });

    std::vector<double> handOver;
    std::vector<double> callerHeld;
    for (int i = 0; i < messages; ++i) {
        std::this_thread::sleep_for(kPause);
        const int before = sent.load();
        const Clock::time_point start = Clock::now();
        sender.send(200, QJsonValue(QStringLiteral("#%1").arg(i)));
        const Clock::time_point returned = Clock::now();
        while (sent.load() == before)
            std::this_thread::yield();
        handOver.push_back(microsBetween(start, Clock::time_point(Clock::duration(transportAt.load()))));
        callerHeld.push_back(microsBetween(start, returned));
    }

    const Clock::time_point burstStart = Clock::now();
    for (int i = 0; i < kBurst; ++i)
        sender.send(200, QJsonValue(QStringLiteral("#%1").arg(i)));
    sender.waitIdle();
    const double perMessage = microsBetween(burstStart, Clock::now()) / kBurst;

    std::printf("room sender, one comment at a time after a %lld ms pause, %d messages\n",
                static_cast<long long>(kPause.count()), messages);
    printFigures("send() -> transport called", handOver);
    printFigures("send() holds the caller", callerHeld);
    std::printf("  %d messages back to back: %.2f µs a message\n", kBurst, perMessage);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int messages = blbench::intOption(app.arguments(), QStringLiteral("--messages"), 2000);
    return run(std::clamp(messages, 1, 1000000));
}
