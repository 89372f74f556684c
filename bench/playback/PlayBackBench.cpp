// The replay's figures: the timeline's search over 10,000 records and one
// tick of the screen without picture loading (timeline step and progress
// bar); the real movie player's open to playable-through of a 10-minute
// recording served on loopback; the CPU share of a playing screen; and the
// service's remux of a one-hour recording. The player figures need
// pulseaudio and ffmpeg (a PulseAudio server of the program's own with a
// null sink); without them those benchmarks report an error and the others
// run.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLLivePlayBackPlayer.h"
#include "BLUI/Live/BLLivePlayBackTimeline.h"
#include "BLUI/Live/BLLivePlayBackViewController.h"
#include "BLUI/Live/BLLiveProgressView.h"
#include "bench/support/ProcessCpu.h"
#include "devserver/RecordingRemux.h"
#include "platform/NotificationCenter.h"
#include "platform/media/QtMoviePlayer.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

#include "support/LoopbackHttpServer.h"
#include "support/PulseServer.h"
#include "support/RangeReply.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

QTemporaryDir& scratch()
{
    static QTemporaryDir folder;
    return folder;
}

// A tone of this many seconds made by ffmpeg in the given format ("mp4"
// for .m4a, "flv" as nginx records); empty without ffmpeg.
QString makeRecording(int seconds, const QString& format)
{
    const QString path = scratch().filePath(QStringLiteral("tone-%1.%2").arg(seconds).arg(format));
    if (QFile::exists(path))
        return path;
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return {};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                  QStringLiteral("sine=frequency=440:duration=%1:sample_rate=48000").arg(seconds), "-ac", "2", "-c:a",
                  "aac", "-b:a", "64k", "-movflags", "+faststart", "-f", format, "-y", path});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<BLRecord> recordsEvery(int count, qint64 stepMs)
{
    QList<BLRecord> records;
    for (int i = 0; i < count; ++i) {
        BLRecord record;
        record.setIntervalTime(i * stepMs);
        records << record;
    }
    return records;
}

void BM_TimelineSearch10000(benchmark::State& state)
{
    const QList<BLRecord> records = recordsEvery(10000, 500);
    qint64 target = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BLLivePlayBackTimeline::binarysearchKey(records, target));
        target = (target + 7919) % 5000000;
    }
}
BENCHMARK(BM_TimelineSearch10000);

// What a tick does while playing, pictures aside: the progress bar moves
// and the timeline steps (no record falls due).
void BM_TickWithoutPictureLoading(benchmark::State& state)
{
    BLLiveProgressView bar;
    bar.resize(355, 15);
    bar.setupWithDuration(3600);
    BLLivePlayBackTimeline timeline;
    timeline.setRecords(recordsEvery(100, 3600000));
    timeline.showPlaybackData(0); // record 0 on screen; the next is an hour away
    double seconds = 1;
    for (auto _ : state) {
        bar.updateWithCurrent(qint64(seconds));
        benchmark::DoNotOptimize(timeline.showPlaybackData(seconds));
        seconds += 0.1;
        if (seconds > 3000)
            seconds = 1;
    }
}
BENCHMARK(BM_TickWithoutPictureLoading);

bool playerReady(benchmark::State& state, QString* file, int seconds)
{
    if (!bltest::PulseServer::available()) {
        state.SkipWithError("pulseaudio is not installed");
        return false;
    }
    *file = makeRecording(seconds, QStringLiteral("mp4"));
    if (file->isEmpty()) {
        state.SkipWithError("ffmpeg is not installed");
        return false;
    }
    return true;
}

void BM_OpenToPlayableThrough10MinuteRecording(benchmark::State& state)
{
    QString file;
    if (!playerReady(state, &file, 600))
        return;
    const QByteArray bytes = readAll(file);
    bltest::LoopbackHttpServer server;
    server.setHandler([&](const bltest::RecordedRequest& r) { return bltest::rangeReply(bytes, "audio/mp4", r); });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/tone.m4a").arg(server.port()));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        platform::QtMoviePlayer player(url);
        player.setShouldAutoplay(false);
        player.prepareToPlay();
        const bool through = bltest::waitUntil(
            [&] { return (player.loadState() & platform::MoviePlayer::LoadStatePlaythroughOK) != 0; },
            std::chrono::seconds(20));
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!through) {
            state.SkipWithError("the recording never became playable through");
            return;
        }
    }
}
BENCHMARK(BM_OpenToPlayableThrough10MinuteRecording)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The playback screen playing a 10-minute recording for 10 s, 3 s after it
// started: the process's CPU time over that wall time, as a share of one
// core (the loopback server that serves the recording included), and how
// often the blurred backdrop was made again meanwhile.
void BM_PlayingScreenCpu(benchmark::State& state)
{
    QString file;
    if (!playerReady(state, &file, 600))
        return;
    const QByteArray bytes = readAll(file);
    bltest::LoopbackHttpServer server;
    const QString address = QStringLiteral("http://127.0.0.1:%1/files/tone.m4a").arg(server.port());
    const QByteArray room = QJsonDocument(QJsonObject{{"roomId", 1}, {"uid", 7}, {"status", 10}, {"title", "夜谈"},
                                                      {"likeCount", 1}, {"videoUrl", address}})
                                .toJson();
    server.setHandler([&](const bltest::RecordedRequest& r) {
        if (r.path.startsWith(QLatin1String("/files/")))
            return bltest::rangeReply(bytes, "audio/mp4", r);
        if (r.path.endsWith(QLatin1String("/room/queryById")))
            return bltest::CannedReply::envelope(200, QStringLiteral("ok"), room);
        return bltest::CannedReply::envelope(200);
    });
    BLHttpSettings::setApiRoot(server.apiRoot());
    for (auto _ : state) {
        platform::Window window;
        window.makeKeyAndVisible();
        BLRoom ended;
        ended.setRoomID(1);
        ended.setAnthorUID(7);
        auto* screen = new BLLivePlayBackViewController(ended, std::nullopt);
        window.setRootViewController(new BLNavigationController(screen));
        QPointer<BLLivePlayBackViewController> alive(screen);
        bltest::waitUntil([&] {
            return alive && alive->player() && alive->player()->moviePlayer()
                && alive->player()->moviePlayer()->playbackState() == platform::MoviePlayer::PlaybackStatePlaying;
        });
        // Past the start: plugins loaded, the recording's first part fetched.
        {
            QEventLoop warmUp;
            QTimer::singleShot(std::chrono::seconds(3), &warmUp, &QEventLoop::quit);
            warmUp.exec();
        }
        auto backdrops = [&] {
            int count = 0;
            for (auto* blur : window.findChildren<platform::VisualEffectView*>())
                count += blur->backdropCount();
            return count;
        };
        const int backdropsBefore = backdrops();
        const double cpuBefore = blbench::processCpuSeconds(getpid());
        QElapsedTimer wall;
        wall.start();
        // A plain event loop: the program itself must not spin meanwhile.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
        loop.exec();
        const double share = (blbench::processCpuSeconds(getpid()) - cpuBefore) / (wall.nsecsElapsed() / 1e9);
        state.counters["cpu_percent_of_a_core"] = share * 100;
        state.counters["blur_refreshes_per_s"] = (backdrops() - backdropsBefore) / (wall.nsecsElapsed() / 1e9);
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
    BLHttpSettings::setApiRoot(QString());
}
BENCHMARK(BM_PlayingScreenCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RemuxOneHourRecording(benchmark::State& state)
{
    const QString flv = makeRecording(3600, QStringLiteral("flv"));
    if (flv.isEmpty()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        qsizetype size = 0;
        auto* remux = new devserver::RecordingRemux({flv}, [&](std::optional<QByteArray> m4a) {
            done = true;
            size = m4a ? m4a->size() : 0;
        });
        remux->start();
        bltest::waitUntil([&] { return done; }, std::chrono::seconds(120));
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (size == 0) {
            state.SkipWithError("the remux failed");
            return;
        }
        state.counters["m4a_megabytes"] = double(size) / (1024 * 1024);
    }
}
BENCHMARK(BM_RemuxOneHourRecording)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    QApplication app(argc, argv);
    bltest::PulseServer pulse;
    pulse.SetUp();
    BLUser viewer;
    viewer.setUid(8);
    BLUserInfo::saveUser(viewer);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pulse.TearDown();
    return 0;
}
