// Measures "/room/homeTimeline" page 1 of the stand-in service over loopback:
// requests per second and latency percentiles, from keep-alive connections
// that each keep one request in flight.
//
//   devserver_bench [--requests N] [--connections C]
//
// It starts its own server (demo data) on an ephemeral loopback port and
// stops exactly that process at the end.
#include "bench/devserver/KeepAliveConnection.h"
#include "bench/support/Figures.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The warmup is not read from the command line; only requests and connections are.
struct Options {
    int requests = 20000;
    int connections = 16;
    int warmup = 500;
};

// The input must already be sorted (main sorts it first). The result turns nanoseconds into
// milliseconds: 2,500,000 ns becomes 2.5 ms.
double percentileMs(const std::vector<qint64>& sortedNanoseconds, double p)
{
    return double(blbench::percentile(sortedNanoseconds, p)) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    options.requests = blbench::intOption(args, "--requests", options.requests);
    options.connections = blbench::intOption(args, "--connections", options.connections);

    devservertest::DevServerProcess server;
    // The SMS code given here is the one the login below sends.
    if (!server.start({"--seed", "demo", "--sms-code", "1234"})) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const quint16 port = quint16(server.baseUrl().port());

    const devservertest::Answer login = devservertest::ApiClient(server.baseUrl()).login("13800000005", "1234");
    // Built once as raw HTTP/1.1 carrying the login's id and token, so every connection sends
    // identical bytes.
    const QByteArray request = "GET /api/v2/room/homeTimeline?uid=" + QByteArray::number(login.object().value("id").toInteger())
        + "&pageNo=1&pageSize=20 HTTP/1.1\r\nHost: 127.0.0.1\r\nx-auth-token: " + login.header("x-auth-token")
        + "\r\n\r\n";

    int issued = 0;
    int answered = 0;
    const int total = options.warmup + options.requests;
    std::vector<qint64> latencies;
    latencies.reserve(size_t(options.requests));
    QElapsedTimer clock;
    // Shared by all connections. It refuses after warmup + requests issues (500 + 20000 = 20500 by
    // default), and it starts the clock as request 501 is issued, so the first 500 are never
    // timed.
    auto take = [&] {
        if (issued >= total)
            return false;
        if (issued == options.warmup)
            clock.start();
        ++issued;
        return true;
    };
    // Answers are counted in the order they arrive, not the order they were issued. The first 500
    // to arrive are dropped, and the loop quits at answer 20500.
    auto done = [&](qint64 nanoseconds) {
        if (++answered > options.warmup)
            latencies.push_back(nanoseconds);
        if (answered == total)
            app.quit();
    };
    std::vector<std::unique_ptr<blbench::KeepAliveConnection>> connections;
    for (int c = 0; c < options.connections; ++c)
        connections.push_back(std::make_unique<blbench::KeepAliveConnection>(request, port, take, done, nullptr));
    // Caps the run at five minutes. If answers are still missing then, fewer latencies are kept
    // and the exit code becomes 1.
    QTimer::singleShot(300000, &app, &QCoreApplication::quit);
    app.exec();
    // Spans from the issue of request 501 to the end of the event loop.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // Destroying the connections closes their sockets before the report is printed.
    connections.clear();

    std::sort(latencies.begin(), latencies.end());
    std::printf("homeTimeline page 1 (demo data), %d connections, %zu requests in %.2f s\n", options.connections,
                latencies.size(), seconds);
    // Percentile 100 is reported as the maximum.
    std::printf("  %.0f requests/s, latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", double(latencies.size()) / seconds,
                percentileMs(latencies, 50), percentileMs(latencies, 99), percentileMs(latencies, 100));

    server.stop();
    // Returns 1 whenever any timed request went unanswered, for example after the five-minute cap.
    return latencies.size() == size_t(options.requests) ? 0 : 1;
}
