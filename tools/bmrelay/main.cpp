// bmrelay: publishes PCM through the room relay to an RTMP server, for
// tests and diagnosis. The PCM (a tone, or a WAV file of 16-bit stereo
// 48 kHz) goes in 20 ms frames through the same path as a live room's
// microphone: the relay's frame queue, worker, mixer (with silent playout)
// and publishing session. Feeding starts once the server has accepted the
// stream. Exit status: 0 after a clean stop; the relay's error code (203 a
// connect failed before the stream was ever up, 205 reconnection used up)
// or 2 for bad arguments otherwise. A failure ends with one line on stderr
// that says what failed, after the relay's own log lines.
#include "tools/bmrelay/PcmSource.h"
#include "tools/bmrelay/RelayFeeder.h"

#include "realtime/BMAudioRelay.h"
#include "realtime/publisher/PushAddress.h"
#include "realtime/publisher/RtmpStreamSocket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <limits>

namespace {
constexpr int kExitUsage = 2;
constexpr auto kDrainGrace = std::chrono::milliseconds(300);
constexpr auto kQueuePoll = std::chrono::milliseconds(20);

int fail(const QString& text)
{
    std::fprintf(stderr, "bmrelay: %s\n", qPrintable(text));
    return kExitUsage;
}

// A whole number of at least 0 (0 keeps the relay's default), or -1.
qint64 countValue(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 && value <= std::numeric_limits<int>::max() ? value : -1;
}

QString failureSummary(quint64 code, const QString& url)
{
    if (code == liveerror::kReconnectExhausted)
        return QStringLiteral("lost %1 and used up the reconnection attempts (error %2)").arg(url).arg(code);
    return QStringLiteral("could not publish to %1: no connection (error %2)").arg(url).arg(code);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bmrelay"));
    spdlog::set_default_logger(spdlog::stderr_color_mt("bmrelay"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Publishes PCM through the room relay to an RTMP server."));
    parser.addHelpOption();
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("Push address (rtmp:// or rtmps://)."),
                                       QStringLiteral("address"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds of audio to publish."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption wavOption(QStringLiteral("wav"), QStringLiteral("16-bit stereo 48 kHz WAV file."),
                                       QStringLiteral("file"));
    const QCommandLineOption toneOption(QStringLiteral("tone"), QStringLiteral("Sine tone frequency (default 1000)."),
                                        QStringLiteral("hz"), QStringLiteral("1000"));
    const QCommandLineOption intervalOption(QStringLiteral("reconnect-interval-ms"),
                                            QStringLiteral("Time between reconnection attempts (0: the default, 3000)."),
                                            QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption countOption(QStringLiteral("reconnect-count"),
                                         QStringLiteral("Reconnection attempts (0: the default, 20)."), QStringLiteral("n"),
                                         QStringLiteral("0"));
    parser.addOptions({urlOption, secondsOption, wavOption, toneOption, intervalOption, countOption});
    parser.process(app);

    const QString url = parser.value(urlOption);
    if (url.isEmpty())
        return fail(QStringLiteral("--url is required"));
    if (!PushAddress::isAcceptable(url))
        return fail(QStringLiteral("%1 is not an rtmp:// or rtmps:// address").arg(url));
    bool ok = false;
    const double seconds = parser.value(secondsOption).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 24 * 3600)
        return fail(QStringLiteral("--seconds needs a positive number"));
    std::unique_ptr<bmrelay::PcmSource> source;
    if (parser.isSet(wavOption)) {
        auto wav = std::make_unique<bmrelay::WavPcmSource>();
        QString error;
        if (!wav->open(parser.value(wavOption), &error))
            return fail(error);
        source = std::move(wav);
    } else {
        const double hz = parser.value(toneOption).toDouble(&ok);
        if (!ok || hz <= 0 || hz >= 24000)
            return fail(QStringLiteral("--tone needs a frequency between 0 and 24000 Hz"));
        source = std::make_unique<bmrelay::TonePcmSource>(hz);
    }
    const qint64 intervalMs = countValue(parser.value(intervalOption));
    if (intervalMs < 0)
        return fail(QStringLiteral("--reconnect-interval-ms needs a whole number of milliseconds, 0 or more"));
    const qint64 count = countValue(parser.value(countOption));
    if (count < 0)
        return fail(QStringLiteral("--reconnect-count needs a whole number of attempts, 0 or more"));
    const auto interval = std::chrono::milliseconds(intervalMs);

    sdk::audio::FakeAVContext context;
    BMAudioRelay relay;
    relay.setSessionFactory([interval, count](const LiveAudioConfiguration& configuration) {
        auto session = std::make_shared<LiveSession>(configuration, std::nullopt);
        session->reconnectInterval = interval;
        session->reconnectCount = int(count);
        return session;
    });
    bmrelay::RelayFeeder feeder(context, std::move(source), std::make_unique<bmrelay::SilencePcmSource>());
    const int frames = int(seconds * 1000 / sdk::audio::kFrameMs);

    int exitCode = 0;
    bool everConnected = false;
    bool finished = false;
    auto finish = [&](int code) {
        if (finished)
            return;
        finished = true;
        feeder.stop();
        relay.stopPushStream();
        relay.stopCalaVoiceDB(context.audioCtrl());
        exitCode = code;
        QCoreApplication::exit(code);
    };
    // Once the feeder is done, the worker's queue is watched until it is
    // empty; nothing wakes the main thread while the audio flows.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (relay.micFrameQueue().count() > 0)
            return;
        poll.stop();
        // Let the worker publish its last chunks before the stream ends.
        QTimer::singleShot(kDrainGrace, [&] {
            std::fprintf(stderr, "bmrelay: published %d frames of 20 ms\n", feeder.framesFed());
            finish(0);
        });
    });
    relay.setPushStatusHandler([&](quint64 state) {
        if (state == livestate::kConnected && !everConnected) {
            everConnected = true;
            feeder.start(frames, [&poll] { QMetaObject::invokeMethod(&poll, [&poll] { poll.start(kQueuePoll); }); });
        }
    });
    relay.setPushErrorHandler([&](quint64 code) {
        if (code == liveerror::kReconnectExhausted || !everConnected)
            finish(int(code));
    });

    relay.startCalaVoiceDB(context.audioCtrl());
    relay.startPushStream(url);
    if (!relay.isPushingStream())
        return fail(QStringLiteral("the relay refused %1").arg(url));

    app.exec();
    RtmpStreamSocket::waitForThreads(std::chrono::seconds(2));
    // Last, after the relay's own lines, so that it is the one a user reads.
    if (exitCode != 0)
        std::fprintf(stderr, "bmrelay: %s\n", qPrintable(failureSummary(quint64(exitCode), url)));
    return exitCode;
}
