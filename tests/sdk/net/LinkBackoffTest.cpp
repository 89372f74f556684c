// The real-time links that open themselves again, against a hub that goes
// away, on the injected clock: back within seconds of a short outage, and
// a few tries a minute at a service lost for minutes.
#include "NetTestSupport.h"
#include "OutageHub.h"

#include "platform/ManualTime.h"
#include "sdk/im/net/NetIMClient.h"
#include "sdk/push/net/NetPushClient.h"

#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nettest;
using namespace std::chrono_literals;

namespace {

// How far the injected time moves at once: each try that falls due reaches
// the hub, and is answered, before time moves on.
constexpr auto kStep = 50ms;

// Moves the injected time on by `span`, or until `done`; whether done.
// While the hub is down the link always has a try ahead.
bool passTime(platform::ManualTime& time, std::chrono::milliseconds span,
              const std::function<bool()>& done = [] { return false; })
{
    const qint64 end = time.nowMs() + span.count();
    while (time.nowMs() < end) {
        if (!waitFor([&] { return done() || time.pendingCount() > 0; })) {
            ADD_FAILURE() << "no try ahead";
            return false;
        }
        if (done())
            return true;
        time.advance(kStep);
    }
    return done();
}

QList<int> triesPerMinute(const QList<qint64>& refusedAtMs, qint64 sinceMs, int minutes)
{
    QList<int> tries(minutes, 0);
    for (qint64 at : refusedAtMs) {
        const qint64 minute = (at - sinceMs) / 60000;
        if (at >= sinceMs && minute < minutes)
            ++tries[minute];
    }
    return tries;
}

// A 30 s outage, then one of five minutes, of the hub under a link that
// has signed in once; signIns() counts its sign-ins.
void expectGentleTries(platform::ManualTime& time, OutageHub& hub, const std::function<int()>& signIns)
{
    ASSERT_TRUE(waitFor([&] { return signIns() == 1; }));

    hub.goDown();
    passTime(time, 30s);
    hub.comeBack();
    const qint64 backAt = time.nowMs();
    ASSERT_TRUE(passTime(time, 1min, [&] { return signIns() == 2; })) << "back after a short outage";
    EXPECT_LE(time.nowMs() - backAt, 5000) << "within seconds of the service";

    hub.goDown();
    const qint64 downAt = time.nowMs();
    passTime(time, 5min);
    const QList<int> tries = triesPerMinute(hub.refusedAtMs(), downAt, 5);
    EXPECT_GE(tries[0], 12) << "the first minute tries quickly";
    for (int minute = 1; minute < 5; ++minute) {
        EXPECT_GE(tries[minute], 1) << "minute " << minute + 1 << " still tries";
        EXPECT_LE(tries[minute], 4) << "minute " << minute + 1 << " knocks a few times only";
    }
    hub.comeBack();
    EXPECT_TRUE(passTime(time, 1min, [&] { return signIns() == 3; })) << "back after a long outage";
}

class PushRegistrations : public sdk::push::PushClientDelegate {
public:
    void didRegisterClient(const QString&) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_count;
    }
    void didReceivePayloadData(const QByteArray&, const QString&, const QString&, bool, const QString&) override {}
    void didSendMessage(const QString&, int) override {}
    void didOccurError(const QString&) override {}
    void didNotifySdkState(sdk::push::SdkStatus) override {}
    void didSetPushMode(bool, const QString&) override {}

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }

private:
    mutable QMutex m_mutex;
    int m_count = 0;
};

} // namespace

TEST(LinkBackoff, TheMessagingLinkIsBackWithinSecondsOfABlipAndKnocksAFewTimesAMinuteOnALostService)
{
    platform::ManualTime time;
    OutageHub hub(time);
    sdk::im::NetIMClient client(sdk::im::NetIMSettings{hub.url(), nullptr, &time});
    ImRecorder recorder;
    recorder.attach(client);
    sdk::im::LoginParam param;
    param.identifier = QStringLiteral("5");
    param.userSig = QStringLiteral("sig");
    Handoff<int> done;
    client.login(param, done.setter());
    ASSERT_EQ(codeOf(done), 0);

    expectGentleTries(time, hub, [&] { return 1 + recorder.connectedCount(); });
    EXPECT_EQ(recorder.disconnectedCount(), 2) << "one loss per outage";
    recorder.detach(client);
}

TEST(LinkBackoff, ThePushLinkIsBackWithinSecondsOfABlipAndKnocksAFewTimesAMinuteOnALostService)
{
    platform::ManualTime time;
    OutageHub hub(time);
    QTemporaryDir profile;
    sdk::push::NetPushClient client(
        sdk::push::NetPushSettings{hub.url(), profile.filePath(QStringLiteral("push-client")), &time});
    auto registrations = std::make_shared<PushRegistrations>();
    client.startSdk({QStringLiteral("app"), QStringLiteral("key"), QStringLiteral("secret")}, registrations);

    expectGentleTries(time, hub, [&] { return registrations->count(); });
}
