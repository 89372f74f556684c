/*
 * Implements the two-client room and its suite fixture. start launches both client processes
 * against the world's API root and signs each in by phone, then creates the host's live, either
 * now or planned startInMinutes ahead. enterBoth opens the room on the host first and waits for
 * its start button, then opens it on the listener and waits for a row in the host's comment list.
 * startLive taps that button and waits until both title labels read 直播中. The suite starts nginx
 * only when it is available and shares one RoomWorld across every test, while SetUp builds a fresh
 * room per test.
 */
#include "TwoClientRoom.h"

#include "realtime/rtmp/NginxRtmpServer.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace e2etest {

namespace {

// Timeout in milliseconds for each screen wait below: the room screen, the start button, the first
// comment row and each client's on-air title.
constexpr int kRoomWaitMs = 20000;

} // namespace

TwoClientRoom::TwoClientRoom(RoomWorld& world) : m_world(world) {}

TwoClientRoom::~TwoClientRoom() = default;

QString TwoClientRoom::listenerWav() const
{
    // The listener's speaker is started with "wav:" plus this path, so the recording lives in the
    // room's temporary folder.
    return m_audioDir.filePath(QStringLiteral("listener.wav"));
}

bool TwoClientRoom::start(const Options& options)
{
    const QString hostMobile = RoomWorld::hostMobile(options.hostIndex);
    const QString listenerMobile = RoomWorld::listenerMobile(options.listenerIndex);
    if (!host.start({.apiRoot = m_world.apiRoot(),
                     .realtimeServer = options.hostRealtimeServer,
                     .audioIn = options.hostAudioIn}))
        return false;
    if (!listener.start({.apiRoot = m_world.apiRoot(),
                         .realtimeServer = options.listenerRealtimeServer,
                         .audioOut = QStringLiteral("wav:") + listenerWav()}))
        return false;
    if (!host.signInByPhone(hostMobile, QString::fromLatin1(RoomWorld::kSmsCode))
        || !listener.signInByPhone(listenerMobile, QString::fromLatin1(RoomWorld::kSmsCode)))
        return false;
    m_hostAccount = m_world.account(hostMobile);
    m_listenerAccount = m_world.account(listenerMobile);
    // With the default startInMinutes of 5, this is now plus 300000 ms; it is ignored when
    // startNow is set.
    const qint64 plannedStart = QDateTime::currentMSecsSinceEpoch() + qint64(options.startInMinutes) * 60 * 1000;
    m_roomId = options.startNow ? m_world.createRoom(hostMobile) : m_world.createRoom(hostMobile, plannedStart);
    // A room id of zero or less counts as a failed creation.
    return m_roomId > 0;
}

bool TwoClientRoom::openRoom(ClientProcess& client)
{
    client.call(QStringLiteral("hook"), {{"name", "openRoom"}, {"args", QJsonObject{{"roomId", m_roomId}}}});
    // The hook's answer is not checked; success is the live view controller on top of the client's
    // screens within 20 s.
    return client.waitFor({{"top", "BLLiveViewController"}}, kRoomWaitMs);
}

bool TwoClientRoom::enterBoth()
{
    // The host's screen makes the chat group that the listener joins.
    if (!openRoom(host) || !host.waitFor({{"text", QJsonObject{{"name", "countDownView"}, {"equals", "开始"}}}}, kRoomWaitMs))
        return false;
    if (!openRoom(listener))
        return false;
    // The listener's entry shows up as a row in the host's comment list, so at least one row means
    // the listener reached the host's chat group.
    return host.waitFor({{"rows", QJsonObject{{"name", "commentTableView"}, {"atLeast", 1}}}}, kRoomWaitMs);
}

bool TwoClientRoom::startLive()
{
    host.call(QStringLiteral("tap"), {{"name", "countDownView"}});
    const QJsonObject onAir{{"text", QJsonObject{{"name", "titleLabel"}, {"equals", "直播中"}}}};
    // Each client gets its own 20 s wait, so this can take up to 40 s; the listener is not checked
    // if the host fails.
    return host.waitFor(onAir, kRoomWaitMs) && listener.waitFor(onAir, kRoomWaitMs);
}

QStringList TwoClientRoom::lines(ClientProcess& client)
{
    const QJsonObject rows = client.call(QStringLiteral("rows"), {{"name", "commentTableView"}});
    QStringList texts;
    // Only the rows the list reports as visible are read, and each row's texts are joined with no
    // separator.
    for (const QJsonValue& row : rows.value(QStringLiteral("visible")).toArray()) {
        QStringList parts;
        for (const QJsonValue& part : row.toObject().value(QStringLiteral("texts")).toArray())
            parts << part.toString();
        texts << parts.join(QString());
    }
    return texts;
}

QString TwoClientRoom::listenerLine(const QString& text) const
{
    return m_listenerAccount.nickname + QStringLiteral("：") + text;
}

QString TwoClientRoom::text(ClientProcess& client, const QString& name)
{
    return client.call(QStringLiteral("get"), {{"name", name}}).value(QStringLiteral("text")).toString();
}

std::string TwoClientRoom::transcripts()
{
    return "--- host\n" + host.transcript() + "\n--- listener\n" + listener.transcript() + "\n--- service\n"
           + m_world.serviceLog();
}

// ---- The suite -------------------------------------------------------------------

QJsonObject TwoClientRoomTest::entry(ClientProcess& client)
{
    return client.call(QStringLiteral("hook"), {{"name", "roomEntry"}});
}

std::string TwoClientRoomTest::describe(ClientProcess& client)
{
    return QJsonDocument(entry(client)).toJson(QJsonDocument::Compact).toStdString();
}

bool TwoClientRoomTest::waitForEntry(ClientProcess& client, const std::function<bool(const QJsonObject&)>& holds,
                                     std::chrono::milliseconds timeout)
{
    return bltest::waitUntil([&] { return holds(entry(client)); }, timeout);
}

bool TwoClientRoomTest::inRoom(const QJsonObject& entry)
{
    return entry.value("stage").toString() == QLatin1String("InRoom") && entry.value("audioEntered").toBool();
}

bool TwoClientRoomTest::waitForMissingChatGroup(ClientProcess& listener)
{
    constexpr int kChatGroupNotFound = 10010;
    // 10010 is the chat group code this suite treats as the group not being there; the wait uses
    // the default 30 s.
    return waitForEntry(listener, [](const QJsonObject& e) { return e.value("chatGroupCode").toInt() == kChatGroupNotFound; });
}

void TwoClientRoomTest::SetUpTestSuite()
{
    int rtmpPort = 0;
    // An empty missing reason means nginx with RTMP is installed; if it then fails to start, it is
    // dropped and the world starts with port 0.
    if (NginxRtmpServer::missingReason().isEmpty()) {
        s_nginx = std::make_unique<NginxRtmpServer>();
        if (s_nginx->start())
            rtmpPort = s_nginx->port();
        else
            s_nginx.reset();
    }
    s_world = std::make_unique<RoomWorld>();
    s_started = s_world->start(rtmpPort);
}

void TwoClientRoomTest::TearDownTestSuite()
{
    s_world.reset();
    s_nginx.reset();
}

void TwoClientRoomTest::SetUp()
{
    // A failed world start fails the setup of every test in the suite, each time showing the
    // service log.
    ASSERT_TRUE(s_started) << s_world->serviceLog();
    room = std::make_unique<TwoClientRoom>(*s_world);
    ASSERT_TRUE(room->start(options())) << room->transcripts();
}

} // namespace e2etest
