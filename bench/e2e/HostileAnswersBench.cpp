// The longest stall of the real client's main thread against a hostile
// service (a plain program). A loopback peer answers every path with one
// body of one of these kinds:
//   strings  every text field the answer has holds one long string, the
//            body's 7.5 MiB shared among them (about 25 KiB each);
//   items    every list holds 20,000 items;
//   large    every list holds as many items as fit in 31 MiB, past the
//            client's limit (it was within the limit until it was 8 MiB);
//   endless  no body at all: a chunked answer that never ends, sent as
//            fast as the client takes it;
// and, for comparison, an ordinary answer of the same shape ("plain").
// For each screen a user opens, a client with a stored session is started,
// left until it is quiet, then the screen is opened; the stall is the
// longest round trip of the automation channel's "top" (answered on the
// main thread between events), asked over and over, until the client has
// been quiet for a while. The client's peak resident memory (VmHWM) is
// read once it is quiet. HOSTILE_VERBOSE=1 prints each slow round trip
// and what the client logged, to find where a stall comes from.
//
// Usage: e2e_hostile_answers_bench [--kind strings|items|large|endless|plain|all]
//                                  [--screen NAME]
//                                  [--client PATH]   (another bemolive, to compare)
#include "e2e/support/ClientProcess.h"

#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "support/HostileHttpPeer.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kBodyBudget = 15LL * 512 * 1024;
constexpr int kListItems = 20000;
constexpr qint64 kLargeListBytes = 31LL * 1024 * 1024;
// Quiet: no round trip longer than this for kQuietMs.
constexpr qint64 kBusyMs = 50;
constexpr qint64 kQuietMs = 3000;
constexpr qint64 kLongestWatchMs = 90000;
constexpr qint64 kUid = 7;
constexpr qint64 kRoomId = 11;

const char* const kTextKeys[] = {"nickname", "headPortraitUrl", "thirdNickname", "introduction", "title", "introduce",
                                 "backPic", "backPicSmall", "costTime", "videoUrl", "name", "remark", "pic", "picUrl",
                                 "link", "addGoldsDesc", "discountDesc", "content", "question", "inviteCode"};
const char* const kNestedKeys[] = {"userResp", "roomResq", "user", "roomInfo"};
const char* const kListKeys[] = {"data", "advInfoList"};

// A record: every text key holds the marker, ids and counts are numbers.
QJsonObject record(qint64 id, const QString& text)
{
    QJsonObject object{{"id", id},          {"uid", kUid},        {"roomId", kRoomId}, {"ownerUid", kUid},
                       {"status", 1},       {"watchNumber", 3},   {"likeCount", 4},    {"onlineNumber", 5},
                       {"typeId", 1},       {"price", 1},         {"golds", 10},       {"followStatus", 1},
                       {"shortRoomId", 12}, {"liveStartTime", 0}};
    for (const char* key : kTextKeys)
        object.insert(QLatin1String(key), text);
    return object;
}

QJsonObject nestedRecord(qint64 id, const QString& text)
{
    QJsonObject object = record(id, text);
    for (const char* key : kNestedKeys)
        object.insert(QLatin1String(key), record(id, text));
    object.insert(QStringLiteral("statisticInfo"),
                  QJsonObject{{"followerNumber", 1}, {"concernNumber", 2}, {"gold", 3}, {"diamondNumber", 4}});
    return object;
}

QByteArray envelope(const QJsonObject& body, const QString& message)
{
    return QJsonDocument(QJsonObject{{"h", QJsonObject{{"code", 200}, {"msg", message}, {"time", 1}}}, {"b", body}})
        .toJson(QJsonDocument::Compact);
}

// Every text field a huge string: the body is made with a marker, then
// each marker is given its share of the budget.
QByteArray hugeStringsBody()
{
    const QString marker = QStringLiteral("@@");
    QJsonObject body = nestedRecord(1, marker);
    for (const char* key : kListKeys)
        body.insert(QLatin1String(key), QJsonArray{nestedRecord(2, marker)});
    body.insert(QStringLiteral("cursor"), 0);
    const QByteArray shape = envelope(body, marker);
    const qsizetype markers = shape.count("\"@@\"");
    const QByteArray unit = QStringLiteral("直播 live ").toUtf8();
    const qsizetype each = (kBodyBudget - shape.size()) / markers;
    const QByteArray huge = unit.repeated(each / unit.size());
    QByteArray out = shape;
    out.replace("\"@@\"", '"' + huge + '"');
    std::printf("strings: %lld strings of %lld bytes, body %lld bytes\n", qint64(markers), qint64(huge.size()),
                qint64(out.size()));
    return out;
}

// Every list `count` items, or as many as fit in `budget` bytes.
QByteArray manyItemsBody(int count, qint64 budget = 0)
{
    QJsonObject body = nestedRecord(1, QStringLiteral("名字"));
    QJsonArray items;
    QJsonArray small;
    // Both lists' items of one index take about 215 bytes of compact text.
    if (budget > 0)
        count = int(budget / 215);
    for (int i = 0; i < count; ++i) {
        QJsonObject item{{"id", i + 1}, {"paid", 0}};
        item.insert(QStringLiteral("userResp"), QJsonObject{{"id", i + 1}, {"nickname", "听众"}});
        item.insert(QStringLiteral("roomResq"), QJsonObject{{"roomId", i + 1}, {"uid", i + 1}, {"title", "直播"}, {"status", 1}});
        item.insert(QStringLiteral("user"), QJsonObject{{"id", i + 1}, {"nickname", "听众"}});
        items.append(item);
        small.append(QJsonObject{{"id", i + 1}, {"name", "金币"}, {"price", 1}});
    }
    body.insert(QStringLiteral("data"), items);
    body.insert(QStringLiteral("advInfoList"), small);
    body.insert(QStringLiteral("cursor"), 0);
    const QByteArray out = envelope(body, QStringLiteral("ok"));
    std::printf("items: %d items a list, body %lld bytes\n", count, qint64(out.size()));
    return out;
}

// An ordinary answer of the same shape, for comparison: short texts, one
// item a list.
QByteArray plainBody()
{
    QJsonObject body = nestedRecord(1, QStringLiteral("名字"));
    for (const char* key : kListKeys)
        body.insert(QLatin1String(key), QJsonArray{nestedRecord(2, QStringLiteral("名字"))});
    body.insert(QStringLiteral("cursor"), 0);
    return envelope(body, QStringLiteral("ok"));
}

// Asks "top" over and over on a connection of its own, from its own
// thread, and keeps the longest round trip since the last reset and when
// the last slow one ended.
class Pinger : public QThread {
public:
    explicit Pinger(QString socket) : m_socket(std::move(socket)) { m_clock.start(); }
    ~Pinger() override { stop(); }
    void stop()
    {
        m_stop = true;
        wait();
    }
    void resetLongest() { m_longest = 0; }
    qint64 longest() const { return m_longest; }
    qint64 quietForMs() const { return m_clock.elapsed() - m_lastSlowAt; }

protected:
    void run() override
    {
        bltest::AutomationClient channel;
        if (!channel.connectTo(m_socket))
            return;
        while (!m_stop) {
            QElapsedTimer trip;
            trip.start();
            channel.call(QStringLiteral("top"), {}, 120s);
            const qint64 ms = trip.elapsed();
            if (ms > m_longest)
                m_longest = ms;
            if (ms > kBusyMs)
                m_lastSlowAt = m_clock.elapsed();
            if (ms > kBusyMs && qEnvironmentVariableIsSet("HOSTILE_VERBOSE"))
                std::fprintf(stderr, "%s a trip of %lld ms\n",
                             qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))), ms);
            QThread::msleep(5);
        }
    }

private:
    QString m_socket;
    QElapsedTimer m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longest{0};
    std::atomic<qint64> m_lastSlowAt{0};
};

// Waits with the loop running: it drains what the client prints, which
// would otherwise fill the pipe and hold the client in its next log line.
void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest stall from now until the client has been quiet for kQuietMs.
qint64 longestStall(Pinger& pinger)
{
    QElapsedTimer watch;
    watch.start();
    while ((watch.elapsed() < kQuietMs || pinger.quietForMs() < kQuietMs) && watch.elapsed() < kLongestWatchMs)
        runLoopFor(20);
    const qint64 longest = pinger.longest();
    pinger.resetLongest();
    return longest;
}

void storeSession(const QString& profile)
{
    const QString previous = platform::Profile::directory();
    platform::Profile::setDirectory(profile);
    BLUserInfo::saveAccessToken(QStringLiteral("hostile-bench-token"));
    BLUser user;
    user.setUid(kUid);
    user.setName(QStringLiteral("听众"));
    user.setTencentSDKSign(QStringLiteral("sign"));
    BLUserInfo::saveUser(user);
    platform::Profile::setDirectory(previous);
}

// The client's peak resident memory in MiB (VmHWM), 0 when unknown.
long peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return 0;
}

struct Screen {
    const char* name;
    // Opens the screen from the home feed; false when it could not.
    std::function<bool(ClientProcess&)> open;
};

bool ok(const QJsonObject& answer)
{
    return answer.value(QStringLiteral("ok")).toBool();
}

// A long introduction can push the page's buttons below the screen: the
// page is dragged up until the button shows, as a user would.
void reveal(ClientProcess& client, const QString& name)
{
    for (int drag = 0; drag < 40; ++drag) {
        if (client.call(QStringLiteral("get"), {{"name", name}}, 120s).value(QStringLiteral("visible")).toBool())
            return;
        client.call(QStringLiteral("drag"), {{"name", "tableView"}, {"dx", 0}, {"dy", -300}, {"ms", 200}}, 120s);
        runLoopFor(600);
    }
}

// A tap on a list still gliding only stops it: tapped again while the
// screen stays.
bool tapTo(ClientProcess& client, const QString& name, const QString& screen)
{
    reveal(client, name);
    QJsonObject tapped;
    for (int tap = 0; tap < 5; ++tap) {
        tapped = client.call(QStringLiteral("tap"), {{"name", name}}, 120s);
        if (client.waitFor({{"top", screen}}, 4000))
            return true;
    }
    std::fprintf(stderr, "tap %s: %s; top: %s\n", qPrintable(name), QJsonDocument(tapped).toJson(QJsonDocument::Compact).constData(),
                 QJsonDocument(client.call(QStringLiteral("top"), {}, 120s)).toJson(QJsonDocument::Compact).constData());
    return false;
}

QList<Screen> screens()
{
    return {
        {"launch+home feed", {}},
        {"home feed pull-down", [](ClientProcess& c) { return ok(c.call(QStringLiteral("tap"), {{"name", "homeButton"}}, 120s)); }},
        {"room", [](ClientProcess& c) { return ok(c.call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", kRoomId}}}}, 120s)); }},
        {"user page", [](ClientProcess& c) { return ok(c.call(QStringLiteral("hook"), {{"name", "openUser"}, {"args", QJsonObject{{"uid", kUid + 1}}}}, 120s)); }},
        {"me page", [](ClientProcess& c) { return tapTo(c, QStringLiteral("meButton"), QStringLiteral("BLMeViewController")); }},
        {"me, follow list", [](ClientProcess& c) {
             return tapTo(c, QStringLiteral("meButton"), QStringLiteral("BLMeViewController"))
                 && tapTo(c, QStringLiteral("followButton"), QStringLiteral("BLFriendViewController"));
         }},
        {"me, fan list", [](ClientProcess& c) {
             return tapTo(c, QStringLiteral("meButton"), QStringLiteral("BLMeViewController"))
                 && tapTo(c, QStringLiteral("fanButton"), QStringLiteral("BLFriendViewController"));
         }},
        {"me, wallet", [](ClientProcess& c) {
             return tapTo(c, QStringLiteral("meButton"), QStringLiteral("BLMeViewController"))
                 && tapTo(c, QStringLiteral("glodButton"), QStringLiteral("BLChargeViewController"));
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype kindAt = arguments.indexOf(QStringLiteral("--kind"));
    const QString kind = kindAt > 0 && kindAt + 1 < arguments.size() ? arguments[kindAt + 1] : QStringLiteral("all");
    const qsizetype screenAt = arguments.indexOf(QStringLiteral("--screen"));
    const QString only = screenAt > 0 && screenAt + 1 < arguments.size() ? arguments[screenAt + 1] : QString();

    const qsizetype clientAt = arguments.indexOf(QStringLiteral("--client"));
    const QString program = clientAt > 0 && clientAt + 1 < arguments.size() ? arguments[clientAt + 1] : QString();

    HostileHttpPeer peer;
    const quint16 port = peer.start();
    if (!port) {
        std::fprintf(stderr, "the peer could not listen\n");
        return 1;
    }
    QList<std::pair<QString, QByteArray>> kinds;
    if (kind == QLatin1String("all") || kind == QLatin1String("strings"))
        kinds.append({QStringLiteral("strings"), hugeStringsBody()});
    if (kind == QLatin1String("all") || kind == QLatin1String("items"))
        kinds.append({QStringLiteral("items"), manyItemsBody(kListItems)});
    if (kind == QLatin1String("all") || kind == QLatin1String("large"))
        kinds.append({QStringLiteral("large"), manyItemsBody(0, kLargeListBytes)});
    if (kind == QLatin1String("all") || kind == QLatin1String("endless"))
        kinds.append({QStringLiteral("endless"), QByteArray()});
    if (kind == QLatin1String("all") || kind == QLatin1String("plain"))
        kinds.append({QStringLiteral("plain"), plainBody()});

    std::printf("%-8s %-22s %12s %12s\n", "kind", "screen", "stall ms", "peak MiB");
    for (const auto& [name, body] : kinds) {
        peer.setBody(body);
        peer.setEndless(name == QLatin1String("endless"));
        for (const Screen& screen : screens()) {
            if (!only.isEmpty() && !QString::fromLatin1(screen.name).contains(only))
                continue;
            QTemporaryDir profile;
            storeSession(profile.path());
            ClientProcess client(QStringLiteral("hostile"));
            ClientOptions options;
            options.apiRoot = QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
            options.profile = profile.path();
            options.program = program;
            if (!client.start(options)) {
                std::fprintf(stderr, "the client did not start: %s\n", client.transcript().c_str());
                return 1;
            }
            Pinger pinger(client.socketPath());
            pinger.start();
            qint64 stall = longestStall(pinger);
            if (screen.open) {
                if (!screen.open(client))
                    std::fprintf(stderr, "%s: the screen did not open\n", screen.name);
                stall = longestStall(pinger);
            }
            std::printf("%-8s %-22s %12lld %12ld   (%d answers so far)\n", qPrintable(name), screen.name, stall,
                        peakMiB(client.pid()), peer.answered());
            std::fflush(stdout);
            pinger.stop();
            if (qEnvironmentVariableIsSet("HOSTILE_VERBOSE"))
                std::fprintf(stderr, "%s\n", qPrintable(client.standardError()));
            client.call(QStringLiteral("quit"), {}, 120s);
            if (!client.waitForExit(120s))
                client.kill();
        }
    }
    return 0;
}
