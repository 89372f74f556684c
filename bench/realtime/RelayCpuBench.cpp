// CPU time to encode and publish audio through the relay (the bmrelay
// program: relay worker, mixer, AAC encoder, RTMP publisher) against ffmpeg
// encoding and publishing the same PCM to the same local nginx, both as
// child processes paced in real time. The figure is the steady state (start-
// up and shut-down left out, from per-thread samples of /proc); the whole
// life of each process is printed beside it. bmrelay's feeder thread stands
// in for the audio client and is not the relay: its CPU is reported apart,
// and the relay's share is the process's without it. The threads'
// voluntary context switches show how often each sleeps and wakes.
//   bench_realtime_relay_cpu [seconds] [runs]   (default 10 s, 5 runs)
// Prints each run, then the minimum and median over the runs. With
// BL_RELAY_BASELINE naming other bmrelay programs (older builds, separated
// by commas), each run measures them too, in turn with this one, so that
// all see the same machine. BL_RELAY_SERVER_CPUS (e.g. "6,7") runs nginx on those cores
// instead of on the measured ones: a real server is on another host, and
// on the same two cores its wake-ups preempt the client it is measured
// against.
#include "NginxRtmpServer.h"

#include "sdk/audio/devices/VirtualDevices.h"
#include "tools/bmrelay/PcmSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct ThreadUse {
    QByteArray name;
    double cpuSeconds = 0;
    qint64 switches = 0; // voluntary: the thread slept and was woken
    qint64 preempted = 0;
};

using Threads = QMap<qint64, ThreadUse>;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 statusField(const QByteArray& status, const QByteArray& key)
{
    const qsizetype at = status.indexOf(key);
    if (at < 0)
        return 0;
    const qsizetype end = status.indexOf('\n', at + 1);
    return status.mid(at + key.size(), end - at - key.size()).trimmed().toLongLong();
}

// The CPU time and context switches of each thread of the process so far.
Threads sampleThreads(pid_t pid)
{
    Threads threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readFile(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        const QByteArray status = readFile(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        ThreadUse& thread = threads[tid.toLongLong()];
        thread.name = stat.mid(open + 1, close - open - 1);
        // The scheduler's own count in nanoseconds where the kernel keeps it;
        // stat's clock ticks (10 ms) are too coarse for a thread that runs
        // about 1% of the time.
        const QByteArray schedstat = readFile(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        thread.cpuSeconds = !schedstat.isEmpty()
            ? double(schedstat.split(' ').value(0).toLongLong()) / 1e9
            : double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
        thread.switches = statusField(status, "\nvoluntary_ctxt_switches:");
        thread.preempted = statusField(status, "\nnonvoluntary_ctxt_switches:");
    }
    return threads;
}

// What the threads used between two samples, by thread.
Threads difference(const Threads& later, const Threads& earlier)
{
    Threads used;
    for (auto it = later.begin(); it != later.end(); ++it) {
        ThreadUse use = it.value();
        use.cpuSeconds -= earlier.value(it.key()).cpuSeconds;
        use.switches -= earlier.value(it.key()).switches;
        use.preempted -= earlier.value(it.key()).preempted;
        used.insert(it.key(), use);
    }
    return used;
}

struct ChildUse {
    int status = -1;
    double cpuSeconds = 0; // the whole process and its whole life, from its rusage
    double windowSeconds = 0;
    Threads window; // the steady state: what each thread used in the window

    double windowCpu(const char* prefix = "") const
    {
        double total = 0;
        for (const ThreadUse& thread : window)
            total += thread.name.startsWith(prefix) ? thread.cpuSeconds : 0;
        return total;
    }
    qint64 windowSwitches(const char* prefix) const
    {
        qint64 total = 0;
        for (const ThreadUse& thread : window)
            total += thread.name.startsWith(prefix) ? thread.switches : 0;
        return total;
    }
};

// Runs the program to its end with these extra environment variables; the
// window of steady state runs from `from` to `to` after the start, leaving
// out start-up (libraries, connect) and shut-down.
ChildUse runChild(const QStringList& command, const QStringList& environment, double from, double to)
{
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        for (const QString& variable : environment)
            putenv(strdup(variable.toLocal8Bit().constData()));
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        for (const QString& part : command)
            storage.push_back(part.toLocal8Bit());
        for (QByteArray& part : storage)
            argv.push_back(part.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ChildUse use;
    rusage usage{};
    int raw = 0;
    std::optional<Threads> first;
    double firstAt = 0;
    while (wait4(pid, &raw, WNOHANG, &usage) == 0) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (now >= from && now <= to) {
            const Threads threads = sampleThreads(pid);
            if (!first) {
                first = threads;
                firstAt = now;
            } else {
                use.window = difference(threads, *first);
                use.windowSeconds = now - firstAt;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    use.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    use.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return use;
}

struct Figures {
    std::vector<double> relay, feeder, relayWakeups, whole, ffmpeg, ffmpegWhole;
};

void printSpread(const char* what, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-34s min %6.2f  median %6.2f %s\n", what, values.front(), values[values.size() / 2], unit);
}

// The cores in a list such as "6,7" or "4-7"; empty when it is empty or
// malformed.
std::optional<cpu_set_t> cpuList(const QString& text)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        bool firstOk = false, lastOk = true;
        const int first = range.value(0).toInt(&firstOk);
        const int last = range.size() > 1 ? range.value(1).toInt(&lastOk) : first;
        if (!firstOk || !lastOk || range.size() > 2 || first < 0 || last < first || last >= CPU_SETSIZE)
            return std::nullopt;
        for (int cpu = first; cpu <= last; ++cpu)
            CPU_SET(cpu, &set);
    }
    return CPU_COUNT(&set) > 0 ? std::optional(set) : std::nullopt;
}

// Starts nginx on the given cores, if any: it keeps the affinity it was
// started with, and this process takes its own back.
bool startServer(NginxRtmpServer& server, const QString& cores)
{
    const std::optional<cpu_set_t> serverCores = cpuList(cores);
    cpu_set_t own;
    if (!serverCores || sched_getaffinity(0, sizeof own, &own) != 0)
        return server.start();
    if (sched_setaffinity(0, sizeof *serverCores, &*serverCores) != 0)
        std::fprintf(stderr, "cannot move nginx to cores %s; it shares the measured ones\n", qPrintable(cores));
    const bool started = server.start();
    sched_setaffinity(0, sizeof own, &own);
    return started;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    if (!NginxRtmpServer::missingReason().isEmpty()) {
        std::fprintf(stderr, "skipped: %s\n", qPrintable(NginxRtmpServer::missingReason()));
        return 0;
    }
    NginxRtmpServer server;
    if (!startServer(server, qEnvironmentVariable("BL_RELAY_SERVER_CPUS"))) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }

    QTemporaryDir dir;
    // The same samples for both: raw for ffmpeg, in a WAV file for bmrelay.
    const QString tonePath = dir.filePath(QStringLiteral("tone.s16le"));
    const QString wavPath = dir.filePath(QStringLiteral("tone.wav"));
    {
        bmrelay::TonePcmSource source(1000);
        sdk::audio::devices::WavFileOutput wav(wavPath);
        QFile raw(tonePath);
        if (!raw.open(QIODevice::WriteOnly) || !wav.start()) {
            std::fprintf(stderr, "cannot write the tone files\n");
            return 1;
        }
        for (int i = 0; i < seconds * 50; ++i) {
            const QByteArray frame = source.nextFrame();
            raw.write(frame);
            wav.writeFrame(frame);
        }
        wav.stop();
    }

    struct Variant {
        const char* name;
        QString program;
    };
    std::vector<Variant> variants = {{"relay", QStringLiteral(BMRELAY_PATH)}};
    const QStringList baselines = qEnvironmentVariable("BL_RELAY_BASELINE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<QByteArray> baselineNames;
    for (const QString& baseline : baselines)
        baselineNames.push_back(QFileInfo(baseline).fileName().toLocal8Bit());
    for (qsizetype b = 0; b < baselines.size(); ++b)
        variants.push_back({baselineNames[std::size_t(b)].constData(), baselines[b]});
    std::vector<Figures> figures(variants.size());
    int failures = 0;
    // The steady state: from 2 s after the start to 1 s before the audio ends.
    const double from = 2;
    const double to = std::max(from + 1, double(seconds) - 1);
    std::printf("audio seconds %d, runs %d; CPU in %% of one core in the steady state (%.0f s to %.0f s), "
                "and over the whole life of the process\n",
                seconds, runs, from, to);
    for (int run = 0; run < runs; ++run) {
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const QString stream = QStringLiteral("relay%1x%2").arg(run).arg(v);
            const ChildUse use = runChild({variants[v].program, QStringLiteral("--url"),
                                           server.url(QStringLiteral("live"), stream), QStringLiteral("--seconds"),
                                           QString::number(seconds), QStringLiteral("--wav"), wavPath},
                                          {}, from, to);
            failures += use.status != 0;
            const double window = std::max(use.windowSeconds, 1e-3);
            const double feeder = use.windowCpu("RelayFeeder") / window;
            const double relay = use.windowCpu() / window - feeder;
            const double wakeups = double(use.windowSwitches("BMPushStream") + use.windowSwitches("RtmpStreamSock")) / window;
            figures[v].relay.push_back(100 * relay);
            figures[v].feeder.push_back(100 * feeder);
            figures[v].relayWakeups.push_back(wakeups);
            figures[v].whole.push_back(100 * use.cpuSeconds / seconds);
            std::printf("run %d  %-26s exit %d  relay %5.2f %%  feeder %5.2f %%  worker+publisher %6.1f wake-ups/s;"
                        "  whole process %5.2f %%\n",
                        run, variants[v].name, use.status, 100 * relay, 100 * feeder, wakeups,
                        100 * use.cpuSeconds / seconds);
            if (run == 0) {
                for (const ThreadUse& thread : use.window)
                    std::printf("         thread %-16s %5.2f %%  %6.1f wake-ups/s  %6.1f preemptions/s\n",
                                thread.name.constData(), 100 * thread.cpuSeconds / window,
                                double(thread.switches) / window, double(thread.preempted) / window);
            }
        }
        const ChildUse ffmpeg = runChild(
            {QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-re"), QStringLiteral("-f"),
             QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
             QStringLiteral("2"), QStringLiteral("-i"), tonePath, QStringLiteral("-c:a"), QStringLiteral("aac"),
             QStringLiteral("-b:a"), QStringLiteral("32k"), QStringLiteral("-f"), QStringLiteral("flv"),
             server.url(QStringLiteral("live"), QStringLiteral("ffmpeg%1").arg(run))},
            {}, from, to);
        failures += ffmpeg.status != 0;
        const double steady = 100 * ffmpeg.windowCpu() / std::max(ffmpeg.windowSeconds, 1e-3);
        figures[0].ffmpeg.push_back(steady);
        figures[0].ffmpegWhole.push_back(100 * ffmpeg.cpuSeconds / seconds);
        std::printf("run %d  %-26s exit %d  steady %5.2f %%;  whole process %5.2f %%\n", run, "ffmpeg", ffmpeg.status,
                    steady, 100 * ffmpeg.cpuSeconds / seconds);
    }
    server.stop();

    std::printf("over %d runs:\n", runs);
    for (std::size_t v = 0; v < variants.size(); ++v) {
        printSpread((std::string(variants[v].name) + ", relay").c_str(), figures[v].relay, "%");
        printSpread((std::string(variants[v].name) + ", feeder").c_str(), figures[v].feeder, "%");
        printSpread((std::string(variants[v].name) + ", wake-ups/s").c_str(), figures[v].relayWakeups, "/s");
        printSpread((std::string(variants[v].name) + ", whole process").c_str(), figures[v].whole, "%");
    }
    printSpread("ffmpeg, steady", figures[0].ffmpeg, "%");
    printSpread("ffmpeg, whole process", figures[0].ffmpegWhole, "%");
    return failures == 0 ? 0 : 1;
}
