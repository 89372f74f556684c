// Through the stand-in service's hubs on loopback, with the networked sdk
// clients:
//  1. room-message latency from one client to another (p50, p99 over N
//     messages, each sent once the previous one arrived);
//  2. one host fanning out to L listeners: room messages at R per second,
//     then the host's audio (50 frames a second), each for S seconds; CPU of
//     the service process and of one listener's client thread.
//
//   hubs_bench [--messages N] [--listeners L] [--rate R] [--seconds S]
//
// It starts its own server (demo data, its own signing secret) on an
// ephemeral loopback port and stops exactly that process at the end.
#include "bench/support/Figures.h"
#include "bench/support/ProcessCpu.h"
#include "devserver/TxSign.h"
#include "devserver/support/DevServerProcess.h"
#include "sdk/audio/devices/VirtualDevices.h"
#include "sdk/audio/net/NetAVContext.h"
#include "sdk/im/net/NetIMClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Defaults that main overrides from the command line. In part 2a each listener should receive rate
// × seconds messages: 50 × 5 = 250, so 50 listeners mean 12500 deliveries.
struct Options {
    int messages = 1000;
    int listeners = 50;
    int rate = 50;
    int seconds = 5;
};

// Handed to the server as its signing secret and used again to sign every user signature, for both
// IM logins and audio credentials, so the server accepts the signatures only while the two values
// match.
const QByteArray kSecret = "hubs-bench-secret";

// Waits for a completion code handed over from a client's thread.
class Awaited {
public:
    // The callback stores the code under the mutex and wakes take(). A later call overwrites the
    // stored code.
    std::function<void(int)> setter()
    {
        return [this](int code) {
            std::lock_guard lock(m_mutex);
            m_code = code;
            m_ready.notify_all();
        };
    }
    // Waits at most 10 seconds and returns -1 if no code came, so callers treat a timeout like any
    // nonzero failure. The code is never cleared, so each wait uses a fresh Awaited.
    int take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, 10s, [this] { return m_code.has_value(); });
        return m_code.value_or(-1);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::optional<int> m_code;
};

// Counts the messages a listener receives and when, and the CPU its client
// thread has used at the first and the latest.
class MessageProbe : public sdk::im::MessageListener {
public:
    // Runs on the client's thread. Only messages with elements are counted. Every message in one
    // batch shares the same arrival time. The first CPU reading is kept until resetCpu, so the CPU
    // difference covers only the span from the first delivery to the latest one.
    void onNewMessage(const QList<sdk::im::Message>& messages) override
    {
        const auto now = Clock::now();
        const double cpu = blbench::threadCpuSeconds();
        std::lock_guard lock(m_mutex);
        for (const auto& message : messages) {
            if (message.elements.isEmpty())
                continue;
            ++m_count;
            m_lastArrival = now;
        }
        if (!m_firstCpu)
            m_firstCpu = cpu;
        m_lastCpu = cpu;
        m_arrived.notify_all();
    }
    // The count is cumulative, so a caller waiting for its n-th message passes n. Returns false
    // when the timeout passes first.
    bool waitCount(qint64 count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, timeout, [&] { return m_count >= count; });
    }
    qint64 count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    Clock::time_point lastArrival()
    {
        std::lock_guard lock(m_mutex);
        return m_lastArrival;
    }
    // Returns 0 when nothing has arrived, because no first reading exists then.
    double cpuBetweenFirstAndLast()
    {
        std::lock_guard lock(m_mutex);
        return m_firstCpu ? m_lastCpu - *m_firstCpu : 0;
    }
    void resetCpu()
    {
        std::lock_guard lock(m_mutex);
        m_firstCpu.reset();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    qint64 m_count = 0;
    Clock::time_point m_lastArrival;
    std::optional<double> m_firstCpu;
    double m_lastCpu = 0;
};

// Frames of one source and the CPU of the client thread delivering them.
class FrameProbe : public sdk::audio::AudioDataDelegate {
public:
    // Looks at every 64th 16-bit sample and calls a frame audible if any of them is nonzero. A
    // 3840-byte frame holds 1920 samples, so indices 0, 64, …, 1856 give 30 checks.
    int onAudioFrame(const sdk::audio::AudioFrame& frame, int) override
    {
        const double cpu = blbench::threadCpuSeconds();
        std::lock_guard lock(m_mutex);
        bool audible = false;
        const auto* samples = reinterpret_cast<const qint16*>(frame.data.constData());
        for (qsizetype i = 0; i < frame.data.size() / 2 && !audible; i += 64)
            audible = samples[i] != 0;
        m_audible += audible;
        if (!m_firstCpu)
            m_firstCpu = cpu;
        m_lastCpu = cpu;
        ++m_frames;
        return 0;
    }
    // Clears the counts and the first CPU reading so the measurement starts after the settle
    // period. m_lastCpu is overwritten by the next frame. If no frame comes, cpu() stays 0.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_frames = m_audible = 0;
        m_firstCpu.reset();
    }
    qint64 audible()
    {
        std::lock_guard lock(m_mutex);
        return m_audible;
    }
    qint64 frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    double cpu()
    {
        std::lock_guard lock(m_mutex);
        return m_firstCpu ? m_lastCpu - *m_firstCpu : 0;
    }

private:
    std::mutex m_mutex;
    qint64 m_frames = 0;
    qint64 m_audible = 0;
    std::optional<double> m_firstCpu;
    double m_lastCpu = 0;
};

// Only the enter completion is used: its result goes to entered, which is taken once per room.
class NullRoomDelegate : public sdk::audio::RoomDelegate {
public:
    void onEnterRoomComplete(int result) override { entered.setter()(result); }
    void onExitRoomComplete(int) override {}
    void onEndpointsUpdateInfo(int, const QList<sdk::audio::Endpoint>&) override {}
    Awaited entered;
};

// The constructor logs in and blocks up to 10 seconds. A failed login is only printed. credentials
// is declared before client, so it exists when the client's settings are built in the initializer.
struct ImPeer {
    std::shared_ptr<sdk::net::SessionCredentials> credentials = std::make_shared<sdk::net::SessionCredentials>();
    std::unique_ptr<sdk::im::NetIMClient> client;
    MessageProbe probe;

    ImPeer(const QUrl& server, qint64 uid)
        : client(std::make_unique<sdk::im::NetIMClient>(sdk::im::NetIMSettings{server, credentials}))
    {
        client->setMessageListener(&probe);
        sdk::im::LoginParam param;
        param.identifier = QString::number(uid);
        param.userSig = QString::fromLatin1(devserver::TxSign(kSecret).signForNow(uid));
        Awaited done;
        client->login(param, done.setter());
        if (done.take() != 0)
            std::fprintf(stderr, "login of %lld failed\n", uid);
    }
    // Members are destroyed in reverse order, so probe goes before client. Detaching the listener
    // here keeps the client from calling a destroyed probe.
    ~ImPeer() { client->setMessageListener(nullptr); }
    // Turns an asynchronous operation into a blocking one: it returns the completion code, or -1
    // after 10 seconds.
    int call(const std::function<void(sdk::im::Completion)>& op)
    {
        Awaited done;
        op(done.setter());
        return done.take();
    }
    // Sends without callbacks, so the host learns nothing of arrival. Only the listeners' probes
    // see it.
    void send(const std::shared_ptr<sdk::im::Conversation>& conversation, const QByteArray& data)
    {
        sdk::im::Message message;
        message.elements.append(sdk::im::Element::makeCustom(data));
        conversation->sendMessage(message, nullptr, nullptr);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    options.messages = blbench::intOption(args, "--messages", options.messages);
    options.listeners = blbench::intOption(args, "--listeners", options.listeners);
    options.rate = blbench::intOption(args, "--rate", options.rate);
    options.seconds = blbench::intOption(args, "--seconds", options.seconds);

    devservertest::DevServerProcess server;
    // Demo data supplies the room read below, and the secret must match kSecret.
    if (!server.start({"--seed", "demo", "--sign-secret", QString::fromLatin1(kSecret)})) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    QUrl serverUrl = server.baseUrl();
    // The hubs are reached over WebSocket at the server's own host and port.
    serverUrl.setScheme(QStringLiteral("ws"));

    // A demo room and its host, read from the service's own database.
    qint64 roomId = 0;
    qint64 hostUid = 0;
    {
        // A named connection leaves Qt's default connection alone. The inner block ends the query
        // and database objects before removeDatabase, which Qt needs so that no copy of the
        // connection is still in use.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(server.dataDir() + QStringLiteral("/devserver.sqlite"));
        db.open();
        QSqlQuery query(db);
        // The room with the lowest id becomes the room, and its uid becomes the host.
        query.exec(QStringLiteral("SELECT id, uid FROM rooms ORDER BY id LIMIT 1"));
        if (query.next()) {
            roomId = query.value(0).toLongLong();
            hostUid = query.value(1).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    // roomId keeps 0 only when the query returned no row.
    if (roomId == 0) {
        std::fprintf(stderr, "no demo room\n");
        return 1;
    }
    const QString groupId = QString::number(roomId);
    // Listener i logs in as 1000000 + i. The same uids come back in every phase.
    const qint64 firstListener = 1000000;

    // 1. Latency, one message at a time.
    {
        ImPeer host(serverUrl, hostUid);
        ImPeer listener(serverUrl, firstListener);
        // The group id is the room id as text, so every phase opens the same group.
        host.call([&](auto done) { host.client->createGroup({"AVChatRoom", {}, groupId, groupId}, done); });
        listener.call([&](auto done) { listener.client->joinGroup(groupId, {}, done); });
        const auto conversation = host.client->getConversation(sdk::im::ConversationType::Group, groupId);
        std::vector<double> latencies;
        // The first 50 round trips are not recorded. If a message is lost, the loop stops early
        // and the printed count shows how many latencies were kept.
        const int warmup = 50;
        for (int i = 0; i < warmup + options.messages; ++i) {
            const auto sent = Clock::now();
            host.send(conversation, R"({"t":"200","u":"1","n":"bench","c":"latency"})");
            // Waits for the cumulative count i + 1, that is, for this message and every earlier
            // one.
            if (!listener.probe.waitCount(i + 1, 5s)) {
                std::fprintf(stderr, "message %d did not arrive\n", i);
                break;
            }
            if (i >= warmup)
                latencies.push_back(std::chrono::duration<double, std::milli>(listener.probe.lastArrival() - sent).count());
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf("room message latency, host -> listener through the IM hub, %zu messages\n", latencies.size());
        std::printf("  p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", blbench::percentile(latencies, 50),
                    blbench::percentile(latencies, 99), blbench::percentile(latencies, 100));
        // Deleting the group lets the next phase create it again under the same id.
        host.call([&](auto done) { host.client->deleteGroup(groupId, done); });
    }

    // 2a. Messages fanned out to the listeners.
    {
        ImPeer host(serverUrl, hostUid);
        host.call([&](auto done) { host.client->createGroup({"AVChatRoom", {}, groupId, groupId}, done); });
        std::vector<std::unique_ptr<ImPeer>> listeners;
        for (int i = 0; i < options.listeners; ++i) {
            listeners.push_back(std::make_unique<ImPeer>(serverUrl, firstListener + i));
            // Listeners log in and join one after another, all before any message is sent.
            listeners.back()->call([&](auto done) { listeners.back()->client->joinGroup(groupId, {}, done); });
        }
        const auto conversation = host.client->getConversation(sdk::im::ConversationType::Group, groupId);
        const int total = options.rate * options.seconds;
        const double serverBefore = blbench::processCpuSeconds(server.pid());
        const auto start = Clock::now();
        for (int i = 0; i < total; ++i) {
            // Each send time is counted from start, not from the previous send, so delays do not
            // add up. At rate 50, message 3 goes at 3 × 20000 µs = 60 ms.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / options.rate));
            host.send(conversation, R"({"t":"210","u":"1","n":"bench","c":"fan-out of a like"})");
        }
        bool all = true;
        // all comes last in the expression so every listener is waited for, each up to 10 seconds,
        // even after one fails.
        for (auto& listener : listeners)
            all = listener->probe.waitCount(total, 10s) && all;
        // The wall time runs through delivery to the slowest listener, not just until the last
        // send.
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double serverCpu = blbench::processCpuSeconds(server.pid()) - serverBefore;
        // Only the first listener's client thread is measured.
        const double listenerCpu = listeners.front()->probe.cpuBetweenFirstAndLast();
        std::printf("messages: 1 host -> %d listeners, %d messages/s for %d s (%d deliveries)%s\n", options.listeners,
                    options.rate, options.seconds, total * options.listeners, all ? "" : " (SOME LOST)");
        std::printf("  devserver CPU %.1f%% of a core; one listener's client thread %.2f%% of a core\n",
                    100 * serverCpu / wall, 100 * listenerCpu / wall);
        host.call([&](auto done) { host.client->deleteGroup(groupId, done); });
    }

    // 2b. The host's audio fanned out to the listeners.
    {
        using namespace sdk::audio;
        auto identity = [&](qint64 uid) {
            auto credentials = std::make_shared<sdk::net::SessionCredentials>();
            credentials->set(QString::number(uid), QString::fromLatin1(devserver::TxSign(kSecret).signForNow(uid)));
            return credentials;
        };
        auto config = [](qint64 uid) { return ContextConfig{"1", "1", QString::number(uid), "1"}; };
        // Only the host gets a device factory, a tone input. Listeners pass nullptr.
        auto tone = std::make_shared<devices::VirtualDeviceFactory>(
            [] { return std::make_unique<devices::ToneInput>(440.0, 0.5); }, nullptr);
        // The host and every listener enter the same short id, derived from the room id, so they
        // meet in one room.
        const quint32 shortId = quint32(100000 + roomId);

        NullRoomDelegate hostRoom;
        NetAVContext host(config(hostUid), NetAVSettings{serverUrl, identity(hostUid), tone});
        Awaited started;
        host.start(started.setter());
        // The start result is not checked. Only entering the room and enabling the mic decide
        // whether the host is on air.
        started.take();
        host.enterRoom(&hostRoom, EnterRoomParam{0, shortId, 1, "Host", ~quint64(0), true, 0});
        if (hostRoom.entered.take() != 0 || !host.enableMic(true)) {
            std::fprintf(stderr, "the host did not get on air\n");
            return 1;
        }
        std::vector<std::unique_ptr<NetAVContext>> listeners;
        std::vector<std::unique_ptr<NullRoomDelegate>> rooms;
        for (int i = 0; i < options.listeners; ++i) {
            rooms.push_back(std::make_unique<NullRoomDelegate>());
            listeners.push_back(std::make_unique<NetAVContext>(config(firstListener + i),
                                                               NetAVSettings{serverUrl, identity(firstListener + i), nullptr}));
            Awaited up;
            listeners.back()->start(up.setter());
            up.take();
            // Listeners enter with the "NormalMember" role. A failed entry is printed and the run
            // goes on.
            listeners.back()->enterRoom(rooms.back().get(), EnterRoomParam{0, shortId, 2, "NormalMember", 0xA, false, 0});
            if (rooms.back()->entered.take() != 0)
                std::fprintf(stderr, "listener %d did not enter\n", i);
        }
        FrameProbe playout;
        // Only the first listener's playout frames are watched, through the registered playout
        // source.
        listeners.front()->setAudioDataDelegate(&playout);
        listeners.front()->registerAudioDataCallback(source::kPlayout);
        std::this_thread::sleep_for(500ms); // let every link settle into the flow
        // Frames and CPU from the settle period are dropped here, so the figures cover only the
        // timed sleep.
        playout.reset();
        const double serverBefore = blbench::processCpuSeconds(server.pid());
        const auto start = Clock::now();
        // The main thread only sleeps. Frames are counted on the listener's client thread while
        // the host's audio flows.
        std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double serverCpu = blbench::processCpuSeconds(server.pid()) - serverBefore;
        std::printf("audio: 1 host -> %d listeners, 50 frames/s of 3840 bytes for %d s\n", options.listeners,
                    options.seconds);
        std::printf("  devserver CPU %.1f%% of a core; one listener's client thread %.2f%% of a core; "
                    "that listener played %lld frames, %lld with the host's tone\n",
                    100 * serverCpu / wall, 100 * playout.cpu() / wall, playout.frames(), playout.audible());
        // The delegate is detached and the contexts destroyed before the end of the block.
        // Otherwise playout and the room delegates, declared later and so destroyed first, would
        // go while contexts still point at them.
        listeners.front()->setAudioDataDelegate(nullptr);
        listeners.clear();
    }

    // Stops the server process this benchmark started.
    server.stop();
    return 0;
}
