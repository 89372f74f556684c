// CPU time to encode and publish audio through the relay (the bmrelay
// program: relay worker, mixer, AAC encoder, RTMP publisher) against ffmpeg
// encoding and publishing the same PCM to the same local nginx, both as
// child processes paced in real time. Prints CPU seconds per second of
// audio, the share of one core, and the ratio relay / ffmpeg.
//   bench_realtime_relay_cpu [seconds]   (default 10)
#include "NginxRtmpServer.h"

#include "sdk/audio/devices/VirtualDevices.h"
#include "tools/bmrelay/PcmSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the program to its end; the CPU time (user + system) it used.
double childCpuSeconds(const QStringList& command, int* status)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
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
    rusage usage{};
    int raw = 0;
    wait4(pid, &raw, 0, &usage);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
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

    int relayStatus = 0;
    const double relayCpu = childCpuSeconds({QStringLiteral(BMRELAY_PATH), QStringLiteral("--url"),
                                             server.url(QStringLiteral("live"), QStringLiteral("relay")),
                                             QStringLiteral("--seconds"), QString::number(seconds),
                                             QStringLiteral("--wav"), wavPath},
                                            &relayStatus);
    int ffmpegStatus = 0;
    const double ffmpegCpu = childCpuSeconds(
        {QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-re"), QStringLiteral("-f"),
         QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-i"), tonePath, QStringLiteral("-c:a"), QStringLiteral("aac"),
         QStringLiteral("-b:a"), QStringLiteral("32k"), QStringLiteral("-f"), QStringLiteral("flv"),
         server.url(QStringLiteral("live"), QStringLiteral("ffmpeg"))},
        &ffmpegStatus);
    server.stop();

    std::printf("audio seconds            %d\n", seconds);
    std::printf("relay  (bmrelay) exit %d  cpu %.3f s  = %.3f s per audio second = %.2f %% of one core\n",
                relayStatus, relayCpu, relayCpu / seconds, 100 * relayCpu / seconds);
    std::printf("ffmpeg           exit %d  cpu %.3f s  = %.3f s per audio second = %.2f %% of one core\n",
                ffmpegStatus, ffmpegCpu, ffmpegCpu / seconds, 100 * ffmpegCpu / seconds);
    if (ffmpegCpu > 0)
        std::printf("ratio relay / ffmpeg     %.2f\n", relayCpu / ffmpegCpu);
    return relayStatus == 0 && ffmpegStatus == 0 ? 0 : 1;
}
