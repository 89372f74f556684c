// bmpeer: a headless member of a live room for tests and diagnosis. It signs
// in by phone and SMS code, hosts or listens in one room through the
// client's own service and real-time layers, plays a tone or a WAV file as
// its microphone, records its playout, relays the room audio when hosting,
// prints every received room message as one JSON line on stdout, and leaves
// cleanly after --seconds, on "leave" (stdin), SIGTERM or SIGINT.
//
// Exit status: 0 after a clean run (also when the host ended the live for a
// listener); 2 bad arguments; 3 the sign-in failed; 4 the room could not be
// entered or started; 5 the login ended (signed in elsewhere, signature or
// session expired); 6 ending the live failed; 7 the relay never connected to
// its RTMP server. The reason is on stderr.
#include "tools/bmpeer/LineInput.h"
#include "tools/bmpeer/PeerOptions.h"
#include "tools/bmpeer/PeerOutput.h"
#include "tools/bmpeer/RoomPeer.h"

#include "BLCore/BLHttpSettings.h"
#include "platform/Profile.h"
#include "realtime/publisher/RtmpStreamSocket.h"
#include "sdk/audio/devices/VirtualDevices.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr auto kThreadWait = std::chrono::seconds(2);

int usage(const QString& text)
{
    std::fprintf(stderr, "bmpeer: %s\n", qPrintable(text));
    return bmpeer::RoomPeer::kExitUsage;
}

// Files named on the command line are checked before anything is sent, so
// a typo fails at once with a clear message.
QString checkFiles(const bmpeer::PeerOptions& options)
{
    if (!options.wavPath.isEmpty()) {
        QByteArray samples;
        int channels = 0;
        if (!sdk::audio::devices::readWavFile(options.wavPath, &samples, &channels))
            return QStringLiteral("%1 is not a readable 16-bit 48 kHz WAV file").arg(options.wavPath);
    }
    if (!options.recordPath.isEmpty()) {
        QFile file(options.recordPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1: %2").arg(options.recordPath, file.errorString());
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bmpeer"));

    QString error;
    QString help;
    const auto options = bmpeer::PeerOptions::parse(QCoreApplication::arguments(), &error, &help);
    if (!options) {
        if (!help.isEmpty()) {
            std::fputs(qPrintable(help), stdout);
            return 0;
        }
        return usage(error);
    }
    if (const QString problem = checkFiles(*options); !problem.isEmpty())
        return usage(problem);

    // Logs never share stdout with the JSON lines.
    spdlog::set_default_logger(spdlog::stderr_color_mt("bmpeer"));
    spdlog::set_level(options->verbose ? spdlog::level::info : spdlog::level::warn);

    // Each peer keeps its session in its own profile, so two peers never
    // share one (an inherited BL_PROFILE_DIR is not used).
    QTemporaryDir temporaryProfile;
    if (options->profileDir.isEmpty() && !temporaryProfile.isValid())
        return usage(QStringLiteral("no temporary profile folder could be made"));
    const QString profile = options->profileDir.isEmpty() ? temporaryProfile.path() : options->profileDir;
    if (!platform::Profile::ensureDirectory(profile))
        return usage(QStringLiteral("cannot use the profile folder %1").arg(profile));
    platform::Profile::setDirectory(profile);
    BLHttpSettings::setApiRoot(options->apiRoot);

    bmpeer::PeerOutput output;
    int exitCode = 0;
    {
        bmpeer::RoomPeer peer(*options, output);
        bmpeer::LineInput input(STDIN_FILENO);
        bmpeer::TerminationSignals termination;
        QObject::connect(&input, &bmpeer::LineInput::lineRead, &peer, &bmpeer::RoomPeer::handleCommand);
        int signalCount = 0;
        QObject::connect(&termination, &bmpeer::TerminationSignals::received, &peer, [&](int) {
            // A second signal while leaving stops without waiting any more.
            if (++signalCount > 1)
                return QCoreApplication::exit(bmpeer::RoomPeer::kExitEnd);
            peer.leave();
        });
        QObject::connect(&peer, &bmpeer::RoomPeer::finished, &app, [&](int code) {
            exitCode = code;
            QCoreApplication::exit(code);
        });
        QTimer::singleShot(0, &peer, &bmpeer::RoomPeer::start);
        const int loopCode = app.exec();
        if (loopCode != exitCode && signalCount > 1)
            exitCode = loopCode;
    }
    RtmpStreamSocket::waitForThreads(kThreadWait);
    return exitCode;
}
