// CPU time to encode and publish audio through the relay (the bmrelay
// program: relay worker, mixer, AAC encoder, RTMP publisher) against ffmpeg
// encoding and publishing the same PCM to the same local nginx, both as
// child processes paced in real time. bmrelay's feeder thread stands in for
// the audio client and is not the relay: its CPU is reported apart, and the
// relay's share is the process's without it. The threads' context switches
// show how often each wakes.
//   bench_realtime_relay_cpu [seconds] [runs]   (default 10 s, 5 runs)
// Prints each run, then the minimum and median over the runs.
#include "NginxRtmpServer.h"

#include "sdk/audio/devices/VirtualDevices.h"
#include "tools/bmrelay/PcmSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct ThreadUse {
    QByteArray name;
    double cpuSeconds = 0;
    qint64 switches = 0; // voluntary and involuntary
};

struct ChildUse {
    int status = -1;
    double cpuSeconds = 0; // the whole process, from its rusage
    QMap<qint64, ThreadUse> threads;

    double threadsNamed(const char* prefix) const
    {
        double total = 0;
        for (const ThreadUse& thread : threads)
            total += thread.name.startsWith(prefix) ? thread.cpuSeconds : 0;
        return total;
    }
    qint64 switchesNamed(const char* prefix) const
    {
        qint64 total = 0;
        for (const ThreadUse& thread : threads)
            total += thread.name.startsWith(prefix) ? thread.switches : 0;
        return total;
    }
};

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
    const qsizetype end = status.indexOf('\n', at);
    return status.mid(at + key.size(), end - at - key.size()).trimmed().toLongLong();
}

// The CPU time and context switches of each live thread of the process so
// far; a thread that ended keeps its last sample.
void sampleThreads(pid_t pid, ChildUse* use)
{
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
        ThreadUse& thread = use->threads[tid.toLongLong()];
        thread.name = stat.mid(open + 1, close - open - 1);
        thread.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
        thread.switches = statusField(status, "voluntary_ctxt_switches:")
                          + statusField(status, "nonvoluntary_ctxt_switches:");
    }
}

// Runs the program to its end with these extra environment variables.
ChildUse runChild(const QStringList& command, const QStringList& environment = {})
{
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
    while (wait4(pid, &raw, WNOHANG, &usage) == 0) {
        sampleThreads(pid, &use);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    use.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    use.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return use;
}

struct Figures {
    std::vector<double> relay, feeder, ffmpeg, relayWakeups;
};

void printSpread(const char* what, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-34s min %6.2f  median %6.2f %s\n", what, values.front(), values[values.size() / 2], unit);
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
    if (!server.start()) {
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
        QStringList environment;
    };
    const std::vector<Variant> variants = {{"relay, woken by its work", {}},
                                           {"relay, polling (former)", {QStringLiteral("BMRELAY_OLD_WAKEUPS=1")}}};
    std::vector<Figures> figures(variants.size());
    int failures = 0;
    std::printf("audio seconds %d, runs %d; CPU in %% of one core\n", seconds, runs);
    for (int run = 0; run < runs; ++run) {
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const QString stream = QStringLiteral("relay%1x%2").arg(run).arg(v);
            const ChildUse use = runChild({QStringLiteral(BMRELAY_PATH), QStringLiteral("--url"),
                                           server.url(QStringLiteral("live"), stream), QStringLiteral("--seconds"),
                                           QString::number(seconds), QStringLiteral("--wav"), wavPath},
                                          variants[v].environment);
            failures += use.status != 0;
            const double feeder = use.threadsNamed("RelayFeeder");
            const double relay = use.cpuSeconds - feeder;
            const qint64 wakeups = use.switchesNamed("BMPushStream") + use.switchesNamed("RtmpStreamSock");
            figures[v].relay.push_back(100 * relay / seconds);
            figures[v].feeder.push_back(100 * feeder / seconds);
            figures[v].relayWakeups.push_back(double(wakeups) / seconds);
            std::printf("run %d  %-26s exit %d  process %5.2f %%  feeder %5.2f %%  relay %5.2f %%  "
                        "worker+publisher %6.1f switches/s\n",
                        run, variants[v].name, use.status, 100 * use.cpuSeconds / seconds, 100 * feeder / seconds,
                        100 * relay / seconds, double(wakeups) / seconds);
        }
        const ChildUse ffmpeg = runChild(
            {QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-re"), QStringLiteral("-f"),
             QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
             QStringLiteral("2"), QStringLiteral("-i"), tonePath, QStringLiteral("-c:a"), QStringLiteral("aac"),
             QStringLiteral("-b:a"), QStringLiteral("32k"), QStringLiteral("-f"), QStringLiteral("flv"),
             server.url(QStringLiteral("live"), QStringLiteral("ffmpeg%1").arg(run))});
        failures += ffmpeg.status != 0;
        figures[0].ffmpeg.push_back(100 * ffmpeg.cpuSeconds / seconds);
        std::printf("run %d  %-26s exit %d  process %5.2f %%\n", run, "ffmpeg", ffmpeg.status,
                    100 * ffmpeg.cpuSeconds / seconds);
    }
    server.stop();

    std::printf("over %d runs:\n", runs);
    for (std::size_t v = 0; v < variants.size(); ++v) {
        printSpread((std::string(variants[v].name) + ", relay").c_str(), figures[v].relay, "%");
        printSpread((std::string(variants[v].name) + ", feeder").c_str(), figures[v].feeder, "%");
        printSpread((std::string(variants[v].name) + ", switches/s").c_str(), figures[v].relayWakeups, "/s");
    }
    printSpread("ffmpeg", figures[0].ffmpeg, "%");
    return failures == 0 ? 0 : 1;
}
