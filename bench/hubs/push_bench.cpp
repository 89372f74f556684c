// Push notifications through the stand-in service's push hub on loopback,
// with the networked push client and the real push manager:
//  1. latency from a /dev/push request to the manager's handling of the
//     payload (a sign-in payload, which it answers by posting its
//     notification), p50 and p99 over N payloads sent one after another;
//  2. this process's resident memory before and after bursts of B payloads
//     (memory must stay flat: nothing is kept per payload);
//  3. decoding one payload into the model (strict UTF-8, JSON, the model),
//     mean over many runs.
//
//   push_bench [--payloads N] [--burst B]
//
// It starts its own server (empty data) on an ephemeral loopback port and
// stops exactly that process at the end.
#include "BLBusiness/Push/BLRemoteNotification.h"
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/NSString+BL.h"
#include "bench/support/Figures.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"
#include "platform/NotificationCenter.h"
#include "platform/Profile.h"
#include "sdk/push/net/NetPushClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kSignInPayload = QStringLiteral("{\"type\":5,\"content\":\"bench\"}");
const QByteArray kRoomPayload = R"({"type":1,"content":"晨间电台开播了","roomInfo":{"roomId":42,"uid":7,"title":"晨读","status":4,"price":0,"liveStartTime":1772366400000}})";

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool spinUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(10))
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double decodeMicroseconds(int runs)
{
    QElapsedTimer timer;
    timer.start();
    qint64 checksum = 0;
    for (int i = 0; i < runs; ++i) {
        const auto value = BLString::dictionary(BLString::strictUtf8(kRoomPayload).value_or(QString()));
        if (const auto remote = value ? BLRemoteNotification::parse(value->toObject()) : std::nullopt)
            checksum += remote->jumpType();
    }
    const double micros = double(timer.nsecsElapsed()) / 1000.0 / runs;
    return checksum == runs ? micros : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    spdlog::set_level(spdlog::level::warn);
    const int payloads = blbench::intOption(app.arguments(), QStringLiteral("--payloads"), 1000);
    const int burst = blbench::intOption(app.arguments(), QStringLiteral("--burst"), 10000);

    QTemporaryDir profile;
    platform::Profile::setDirectory(profile.path());
    devservertest::DevServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    devservertest::ApiClient api(server.baseUrl());

    // The client id is bound at this service, never anywhere else.
    BLHttpSettings::setApiRoot(server.baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/api/"));
    // Signed in, so the manager acts on sign-in payloads.
    const devservertest::Answer login = api.login(QStringLiteral("13900000001"), QString::fromLatin1(server.kSmsCode));
    if (login.code != 200) {
        std::fprintf(stderr, "the sign-in failed: %s\n", qPrintable(login.msg));
        return 1;
    }
    BLUserInfo::saveAccessToken(QString::fromLatin1(login.header("x-auth-token")));
    BLUser user;
    user.setUid(login.object().value(QStringLiteral("id")).toInteger());
    BLUserInfo::saveUser(user);

    QUrl hub = server.baseUrl();
    hub.setScheme(QStringLiteral("ws"));
    hub.setPath(QString());
    BLRemoteNotificationMananger::setEnvironment(
        {std::make_shared<sdk::push::NetPushClient>(sdk::push::NetPushSettings{hub, profile.filePath("push-client")}),
         [] { return BLRemoteNotificationMananger::ApplicationState::Active; }, nullptr});
    BLRemoteNotificationMananger::setupGetuiAndRegisterRemoteNotification();
    if (!spinUntil([] { return !BLRemoteNotificationMananger::sharedManager().getuiCid().isEmpty(); })) {
        std::fprintf(stderr, "the push client did not register\n");
        return 1;
    }
    const QString cid = BLRemoteNotificationMananger::sharedManager().getuiCid();

    int handled = 0;
    Clock::time_point handledAt;
    platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLRemoteNotificationMananger::kBLLoginSuccessedNotificationKey),
        [&](const platform::Notification&) {
            ++handled;
            handledAt = Clock::now();
        });

    std::vector<double> latencies;
    std::vector<double> answers; // the /dev/push request alone, for comparison
    for (int i = 0; i < payloads; ++i) {
        const auto sent = Clock::now();
        api.post(QStringLiteral("/dev/push"), {{"cid", cid}, {"payload", kSignInPayload}});
        answers.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!spinUntil([&] { return handled == i + 1; })) {
            std::fprintf(stderr, "payload %d was not handled\n", i);
            return 1;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(handledAt - sent).count());
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(answers.begin(), answers.end());
    std::printf("the /dev/push request's own answer: p50 %.2f ms, p99 %.2f ms\n", blbench::percentile(answers, 50),
                blbench::percentile(answers, 99));
    std::printf("latency /dev/push -> manager over %d payloads: p50 %.2f ms, p99 %.2f ms (goal p99 < 5 ms)\n", payloads,
                blbench::percentile(latencies, 50), blbench::percentile(latencies, 99));

    for (int round = 1; round <= 2; ++round) {
        const qint64 before = residentKiB();
        const int target = handled + burst;
        for (int i = 0; i < burst; ++i)
            api.post(QStringLiteral("/dev/push"), {{"cid", cid}, {"payload", kSignInPayload}});
        if (!spinUntil([&] { return handled >= target; }, std::chrono::seconds(60))) {
            std::fprintf(stderr, "the burst was not handled whole (%d of %d)\n", handled, target);
            return 1;
        }
        std::printf("burst %d of %d payloads: resident %lld KiB before, %lld KiB after\n", round, burst, before,
                    residentKiB());
    }

    std::printf("decoding one payload into the model: %.2f us (goal < 20 us)\n", decodeMicroseconds(100000));
    BLRemoteNotificationMananger::setEnvironment({});
    return 0;
}
