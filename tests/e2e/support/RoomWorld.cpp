/*
 * Sets up a test's service and its participants. start() launches the dev server with its default
 * arguments plus any RTMP port and extras, then creates an ApiClient on its base URL, so api(),
 * account() and createRoom() need a successful start first. Accounts and rooms are made through
 * the API with the fixed SMS code. Peers are bmpeer processes built from peerArguments and started
 * by launch(); for host() and listener(), ready() holds them back until they print a "ready" line.
 * Failures are reported as non-fatal gtest failures with a 0 or nullptr result.
 */
#include "e2e/support/RoomWorld.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace e2etest {

namespace {
constexpr qint64 kFirstHostMobile = 13800000001LL;
constexpr qint64 kFirstListenerMobile = 13800000005LL;
// Sent as liveStartTime when no planned start is given.
constexpr const char* kStartNow = "-1";
} // namespace

RoomWorld::RoomWorld() = default;

RoomWorld::~RoomWorld()
{
    // The API client is released before the server it talks to is stopped.
    m_api.reset();
    m_server.stop();
}

bool RoomWorld::start(int rtmpPort, const QStringList& moreArguments)
{
    QStringList arguments = devservertest::DevServerProcess::defaultArguments();
    // A port of 0 or below adds no --rtmp-port argument.
    if (rtmpPort > 0)
        arguments << QStringLiteral("--rtmp-port") << QString::number(rtmpPort);
    arguments << moreArguments;
    if (!m_server.start(arguments))
        return false;
    m_api = std::make_unique<devservertest::ApiClient>(m_server.baseUrl());
    return true;
}

QString RoomWorld::apiRoot() const
{
    return m_server.baseUrl().toString() + QStringLiteral("/api/");
}

std::string RoomWorld::serviceLog() const
{
    return m_server.standardError().toStdString();
}

QString RoomWorld::hostMobile(int index)
{
    // For example, hostMobile(2) is 13800000001 + 2, giving "13800000003". The index is not
    // checked.
    return QString::number(kFirstHostMobile + index);
}

QString RoomWorld::listenerMobile(int index)
{
    return QString::number(kFirstListenerMobile + index);
}

Account RoomWorld::account(const QString& mobile)
{
    Account account;
    account.mobile = mobile;
    // A failed login is only a non-fatal failure. The account then keeps its mobile, with uid "0"
    // and an empty nickname and avatar where the reply lacks them.
    const auto login = m_api->login(mobile, QString::fromLatin1(kSmsCode));
    EXPECT_EQ(login.code, 200) << login.raw.toStdString();
    const QJsonObject user = login.object();
    account.uid = QString::number(user.value(QStringLiteral("id")).toInteger());
    account.nickname = user.value(QStringLiteral("nickname")).toString();
    account.avatar = user.value(QStringLiteral("headPortraitUrl")).toString();
    return account;
}

qint64 RoomWorld::createRoom(const QString& hostMobile, qint64 plannedStartMs)
{
    const auto login = m_api->login(hostMobile, QString::fromLatin1(kSmsCode));
    if (login.code != 200) {
        ADD_FAILURE() << "the host could not sign in: " << login.raw.toStdString();
        return 0;
    }
    // The host's token from this login is sent with the create request.
    const QByteArray token = login.header("x-auth-token");
    const QString uid = QString::number(login.object().value(QStringLiteral("id")).toInteger());
    // Any negative plannedStartMs sends kStartNow; zero or more is sent as the number of
    // milliseconds.
    const auto created = m_api->post(QStringLiteral("/room/create"),
                                     {{QStringLiteral("uid"), uid},
                                      {QStringLiteral("title"), QStringLiteral("端到端测试")},
                                      {QStringLiteral("introduce"), QStringLiteral("一场测试直播")},
                                      {QStringLiteral("price"), QStringLiteral("0")},
                                      {QStringLiteral("liveStartTime"),
                                       plannedStartMs < 0 ? QString::fromLatin1(kStartNow)
                                                          : QString::number(plannedStartMs)}},
                                     token);
    if (created.code != 200) {
        ADD_FAILURE() << "the room could not be made: " << created.raw.toStdString();
        return 0;
    }
    // The result is also 0 when the reply has no roomId.
    return created.object().value(QStringLiteral("roomId")).toInteger();
}

QStringList RoomWorld::peerArguments(const QString& role, qint64 roomId, const QString& mobile) const
{
    // For role "host", room 42 and mobile M: "--api ROOT --mobile M --code CODE --host 42", plus
    // --verbose unless it was turned off.
    QStringList arguments{QStringLiteral("--api"), apiRoot(), QStringLiteral("--mobile"), mobile, QStringLiteral("--code"),
                          QString::fromLatin1(kSmsCode), QStringLiteral("--") + role, QString::number(roomId)};
    if (m_verbosePeers)
        arguments << QStringLiteral("--verbose");
    return arguments;
}

int RoomWorld::closedPort()
{
    // Listens on an ephemeral port and then closes it, so the port was free a moment ago. The
    // result is 0 when listen failed.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const int port = server.serverPort();
    server.close();
    return port;
}

std::unique_ptr<PeerProcess> RoomWorld::launch(const QString& name, const QStringList& arguments)
{
    auto peer = std::make_unique<PeerProcess>(name);
    // A peer that failed to start is destroyed here and nullptr is returned.
    if (!peer->start(arguments)) {
        ADD_FAILURE() << "bmpeer did not start: " << name.toStdString();
        return nullptr;
    }
    return peer;
}

std::unique_ptr<PeerProcess> RoomWorld::ready(std::unique_ptr<PeerProcess> peer)
{
    if (!peer)
        return nullptr;
    // Waits up to kDefaultWait (20 s). The failure message carries both the peer's output and the
    // service's log.
    if (!peer->waitForKind(QStringLiteral("ready"))) {
        ADD_FAILURE() << peer->name().toStdString() << " never got into the room\n"
                      << peer->transcript() << "--- service ---\n"
                      << serviceLog();
        return nullptr;
    }
    return peer;
}

std::unique_ptr<PeerProcess> RoomWorld::host(qint64 roomId, const QString& mobile, const QStringList& extra)
{
    return ready(launch(QStringLiteral("host"), peerArguments(QStringLiteral("host"), roomId, mobile) + extra));
}

std::unique_ptr<PeerProcess> RoomWorld::listener(qint64 roomId, const QString& mobile, const QStringList& extra)
{
    // The listener's name includes its mobile, so the transcripts of several listeners can be told
    // apart.
    return ready(launch(QStringLiteral("listener ") + mobile,
                        peerArguments(QStringLiteral("listen"), roomId, mobile) + extra));
}

QString readyUid(PeerProcess& peer)
{
    // Waits with a zero timeout, and returns an empty string when no "ready" line is found.
    const auto line = peer.waitForKind(QStringLiteral("ready"), std::chrono::milliseconds(0));
    return line ? line->value(QStringLiteral("uid")).toString() : QString();
}

} // namespace e2etest
