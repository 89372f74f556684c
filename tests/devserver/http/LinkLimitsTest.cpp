// What a link may send and how long it may take: framing errors, oversized
// bodies and header lines are answered at once and the link closed; idle and
// half-sent links are closed after the link timeout; open links are capped
// below the descriptor limit, the oldest idle one, or else the oldest
// WebSocket nobody signed in on, making room.
#include "devserver/TxSign.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"
#include "devserver/support/RawLink.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace devservertest;

namespace {

constexpr int kLinkTimeoutSeconds = 1;
// Well past the link timeout: an answer that comes sooner did not wait for it.
constexpr int kWaitMs = 5000;

DevServerProcess& server()
{
    static DevServerProcess* process = [] {
        auto* started = new DevServerProcess;
        EXPECT_TRUE(started->start(DevServerProcess::defaultArguments()
                                   + QStringList{"--link-timeout", QString::number(kLinkTimeoutSeconds)}));
        return started;
    }();
    return *process;
}

class StopServerAtEnd : public ::testing::Environment {
public:
    void TearDown() override { server().stop(); }
};
[[maybe_unused]] ::testing::Environment* const g_stop = ::testing::AddGlobalTestEnvironment(new StopServerAtEnd);

QByteArray post(const QByteArray& headers, const QByteArray& body = {})
{
    return "POST /api/v2/configuration/query HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" + headers + "\r\n" + body;
}

struct Framing {
    const char* what;
    QByteArray bytes;
    int status;
};

class LinkFraming : public ::testing::TestWithParam<Framing> {};

} // namespace

TEST_P(LinkFraming, IsAnsweredAtOnceAndTheLinkClosed)
{
    RawLink link(server().baseUrl());
    ASSERT_TRUE(link.isConnected());
    QElapsedTimer clock;
    clock.start();
    link.send(GetParam().bytes);
    EXPECT_TRUE(link.waitClosed(kWaitMs)) << "the link stays open";
    EXPECT_EQ(link.status(), GetParam().status) << link.received().left(200).toStdString();
    EXPECT_LT(clock.elapsed(), kLinkTimeoutSeconds * 1000) << "answered only after the link timeout";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkFraming,
    ::testing::Values(
        Framing{"a 250 MB body refused by its length", post("Content-Length: 262144000\r\n"), 413},
        Framing{"a header line longer than 8 KiB, unfinished", "GET / HTTP/1.1\r\nX-Long: " + QByteArray(9000, 'a'), 431},
        Framing{"a request line longer than 8 KiB", "GET /" + QByteArray(9000, 'a'), 414},
        Framing{"a header block over 32 KiB", "GET / HTTP/1.1\r\n" + QByteArray("X-Many: aaaaaaaaaaaaaaaa\r\n").repeated(1500), 431},
        Framing{"a bare blank line", "\r\n\r\n", 400},
        Framing{"a TLS hello", QByteArray::fromHex("160301020001000001fc0303"), 400},
        Framing{"a negative chunk size", post("Transfer-Encoding: chunked\r\n", "-5\r\nhello\r\n0\r\n\r\n"), 400},
        Framing{"a chunk longer than declared", post("Transfer-Encoding: chunked\r\n", "3\r\nhello\r\n0\r\n\r\n"), 400},
        Framing{"chunks over the body limit", post("Transfer-Encoding: chunked\r\n", "FFFFFFFF\r\n"), 413},
        Framing{"an unknown transfer coding", post("Transfer-Encoding: gzip\r\n"), 501},
        Framing{"a length and chunks at once", post("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"), 400},
        Framing{"a length that is no number", post("Content-Length: -1\r\n"), 400}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return name.toStdString();
    });

TEST(Links, ChunkedAndKeptAliveRequestsAreServed)
{
    RawLink link(server().baseUrl());
    link.send(post("Transfer-Encoding: chunked\r\n", "5\r\na=1&b\r\n0\r\n\r\n"));
    EXPECT_FALSE(link.waitClosed(300));
    link.send(post("Content-Length: 0\r\n"));
    EXPECT_FALSE(link.waitClosed(300));
    EXPECT_EQ(link.received().count("HTTP/1.1 200"), 2) << link.received().toStdString();
}

TEST(Links, IdleAndHalfSentLinksAreClosedAfterTheLinkTimeout)
{
    RawLink idle(server().baseUrl());
    RawLink halfSent(server().baseUrl());
    halfSent.send("GET /api/v2/configuration/query HTTP/1.1\r\nHost: 127");
    RawLink keptAlive(server().baseUrl());
    keptAlive.send(post("Content-Length: 0\r\n"));
    EXPECT_TRUE(idle.waitClosed(kWaitMs));
    EXPECT_TRUE(idle.received().isEmpty());
    EXPECT_TRUE(halfSent.waitClosed(kWaitMs));
    EXPECT_EQ(halfSent.status(), 408);
    EXPECT_TRUE(keptAlive.waitClosed(kWaitMs));
    EXPECT_EQ(keptAlive.status(), 200);
}

// A body is held to a minimum rate, not to a total deadline: an upload
// slower than the link timeout gets in as long as it keeps coming, and a
// trickle of bytes is refused.
TEST(Links, ASlowButSteadyBodyIsServedAndATrickleIsRefused)
{
    constexpr int kPieces = 12;
    constexpr int kPieceBytes = 4 * 1024;
    constexpr int kPauseMs = 200; // some 20 KiB a second, for well over the link timeout
    RawLink steady(server().baseUrl());
    RawLink trickle(server().baseUrl());
    steady.send(post("Content-Length: " + QByteArray::number(2 + kPieces * kPieceBytes) + "\r\n", "a="));
    trickle.send(post("Content-Length: 1000\r\n", "a="));
    for (int i = 0; i < kPieces; ++i) {
        steady.send(QByteArray(kPieceBytes, 'x'));
        trickle.send("x");
        steady.waitClosed(kPauseMs);
    }
    steady.waitClosed(kWaitMs);
    EXPECT_EQ(steady.status(), 200) << steady.received().left(200).toStdString();
    EXPECT_TRUE(trickle.waitClosed(kWaitMs));
    EXPECT_EQ(trickle.status(), 408);
}

TEST(Links, AFormOfSeparatorsAloneIsRefusedAsMalformed)
{
    // A service with the usual link timeout: sending and reading 12 MiB on a
    // loaded machine can take longer than the short one of the others.
    DevServerProcess usual;
    ASSERT_TRUE(usual.start(DevServerProcess::defaultArguments()));
    ApiClient api(usual.baseUrl());
    const Answer answer = api.send("POST", "/configuration/query", QByteArray(12 * 1024 * 1024 - 1, '&'),
                                   "application/x-www-form-urlencoded");
    EXPECT_EQ(answer.http, 200);
    EXPECT_EQ(answer.code, 400);
}

TEST(Links, OpenLinksAreCappedBelowTheDescriptorLimitAndNewClientsGetIn)
{
    // 160 descriptors leave room for 96 links.
    DevServerProcess limited;
    limited.setOpenFilesLimit(160);
    ASSERT_TRUE(limited.start());
    std::vector<std::unique_ptr<RawLink>> idle;
    for (int i = 0; i < 150; ++i)
        idle.push_back(std::make_unique<RawLink>(limited.baseUrl()));
    ApiClient api(limited.baseUrl());
    const Answer answer = api.post("/configuration/query");
    EXPECT_EQ(answer.code, 200) << "a new client is served while idle links hold the cap";
    int closed = 0;
    for (auto& link : idle)
        closed += link->waitClosed(20) ? 1 : 0;
    EXPECT_GE(closed, 150 - 96) << "the oldest idle links made room";
    EXPECT_EQ(limited.stop(), 0);
}

TEST(Links, WebSocketsThatNeverSignInMakeRoomForNewClientsAndSignedInOnesStay)
{
    // 160 descriptors leave room for 96 links.
    DevServerProcess limited;
    limited.setOpenFilesLimit(160);
    ASSERT_TRUE(limited.start());
    QUrl url = limited.baseUrl();
    url.setScheme("ws");
    url.setPath("/ws/im");
    const auto open = [&](QWebSocket& socket) {
        socket.open(url);
        return bltest::waitUntil([&] { return socket.state() != QAbstractSocket::ConnectingState; })
            && socket.state() == QAbstractSocket::ConnectedState;
    };
    QWebSocket member;
    QList<QString> answers;
    QObject::connect(&member, &QWebSocket::textMessageReceived, &member, [&](const QString& text) { answers.append(text); });
    ASSERT_TRUE(open(member));
    const QByteArray signature = devserver::TxSign(DevServerProcess::kSignSecret).signForNow(1);
    member.sendTextMessage(QStringLiteral(R"({"id":1,"op":"login","uid":"1","sig":"%1"})").arg(QString::fromLatin1(signature)));
    ASSERT_TRUE(bltest::waitUntil([&] { return answers.size() == 1; }));
    ASSERT_TRUE(answers.first().contains("\"code\":0")) << answers.first().toStdString();

    std::vector<std::unique_ptr<QWebSocket>> silent;
    int opened = 0;
    for (int i = 0; i < 150; ++i) {
        silent.push_back(std::make_unique<QWebSocket>());
        opened += open(*silent.back()) ? 1 : 0;
    }
    EXPECT_EQ(opened, 150) << "each new link got in, the oldest silent one making room";
    EXPECT_EQ(ApiClient(limited.baseUrl()).post("/configuration/query").code, 200) << "and so does a new client";
    bltest::processEvents();
    int stillOpen = 0;
    for (auto& socket : silent)
        stillOpen += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    EXPECT_LT(stillOpen, 96);
    member.sendTextMessage(R"({"id":2,"op":"ping"})");
    EXPECT_TRUE(bltest::waitUntil([&] { return answers.size() == 2; })) << "the signed-in link was left alone";
    EXPECT_EQ(limited.stop(), 0);
}

// The push hub signs in anyone with the application's key, which every
// client carries: push links no user holds give way to new clients, and
// the one bound to a user stays.
TEST(Links, PushLinksNoUserHoldsGiveWayAndHttpGetsIn)
{
    // 160 descriptors leave room for 96 links.
    DevServerProcess limited;
    limited.setOpenFilesLimit(160);
    ASSERT_TRUE(limited.start(DevServerProcess::defaultArguments()));
    QUrl url = limited.baseUrl();
    url.setScheme("ws");
    url.setPath("/ws/push");
    const QString login = QStringLiteral(R"({"id":1,"op":"login","appId":"Bm7LiveDevPushAppId21","appKey":"Bm7LiveDevPushAppKey22"})");
    // Opens a push link and signs it in; its client id, empty on failure.
    const auto signIn = [&](QWebSocket& socket, QStringList* answers) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [answers](const QString& text) { answers->append(text); });
        socket.open(url);
        if (!bltest::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return QString();
        socket.sendTextMessage(login);
        if (!bltest::waitUntil([&] { return !answers->isEmpty(); }))
            return QString();
        return QJsonDocument::fromJson(answers->first().toUtf8()).object().value("cid").toString();
    };
    QWebSocket owned;
    QStringList ownedAnswers;
    const QString ownedId = signIn(owned, &ownedAnswers);
    ASSERT_FALSE(ownedId.isEmpty()) << ownedAnswers.join(' ').toStdString();
    ApiClient api(limited.baseUrl());
    const Answer login1 = api.login("13900000001", DevServerProcess::kSmsCode);
    ASSERT_EQ(login1.code, 200) << login1.raw.toStdString();
    ASSERT_EQ(api.get("/user/bindGt", {{"cid", ownedId}}, login1.header("x-auth-token")).code, 200);

    std::vector<std::unique_ptr<QWebSocket>> anonymous;
    std::vector<std::unique_ptr<QStringList>> answers;
    for (int i = 0; i < 120; ++i) {
        anonymous.push_back(std::make_unique<QWebSocket>());
        answers.push_back(std::make_unique<QStringList>());
        signIn(*anonymous.back(), answers.back().get());
    }
    EXPECT_EQ(ApiClient(limited.baseUrl()).post("/configuration/query").code, 200) << "a new client gets in";
    bltest::processEvents();
    int stillOpen = 0;
    for (auto& socket : anonymous)
        stillOpen += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    EXPECT_LT(stillOpen, 96);
    owned.sendTextMessage(R"({"id":2,"op":"ping"})");
    EXPECT_TRUE(bltest::waitUntil([&] { return ownedAnswers.size() == 2; })) << "the link a user holds was left alone";
    EXPECT_EQ(limited.stop(), 0);
}

TEST(Links, AWebSocketAHubTookOutlivesTheLinkTimeout)
{
    QUrl url = server().baseUrl();
    url.setScheme("ws");
    url.setPath("/ws/im");
    QWebSocket socket;
    int pongs = 0;
    bool closed = false;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) {
        pongs += text.contains("\"code\":0") ? 1 : 0;
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [&] { closed = true; });
    socket.open(url);
    ASSERT_TRUE(bltest::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    QElapsedTimer clock;
    clock.start();
    bltest::waitUntil([&] { return closed || clock.elapsed() > 2500; });
    EXPECT_FALSE(closed) << "closed by the link timeout";
    socket.sendTextMessage(R"({"id":1,"op":"ping"})");
    EXPECT_TRUE(bltest::waitUntil([&] { return pongs == 1; }));
}

namespace {

// A link of a plain socket: unlike a QTcpSocket it goes on sending after
// the service has shut its side, as a client still sending its body does.
class SendingLink {
public:
    explicit SendingLink(const QUrl& base) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(base.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~SendingLink() { ::close(m_fd); }
    SendingLink(const SendingLink&) = delete;
    SendingLink& operator=(const SendingLink&) = delete;
    void send(const QByteArray& bytes) { ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL); }

private:
    int m_fd;
};

// Keeps the others sending (a refused link lingers while its client sends)
// until the honest link is answered and closed, or the wait ends.
bool answeredWhileOthersSend(RawLink& honest, std::vector<std::unique_ptr<SendingLink>>& others, int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < waitMs) {
        for (auto& link : others)
            link->send("x");
        if (honest.waitClosed(200))
            return honest.status() != 0;
    }
    return false;
}

QByteArray honestRequest()
{
    return "POST /api/v2/configuration/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

// A refused link lingers while its client sends, to let it read the answer:
// it counts against the cap and is the first to make room, so refused
// clients never take every descriptor.
TEST(Links, LinksLingeringAfterARefusalCountAgainstTheCapAndMakeRoomFirst)
{
    // 160 descriptors leave room for 96 links.
    DevServerProcess limited;
    limited.setOpenFilesLimit(160);
    ASSERT_TRUE(limited.start());
    std::vector<std::unique_ptr<SendingLink>> refused;
    for (int i = 0; i < 200; ++i) {
        refused.push_back(std::make_unique<SendingLink>(limited.baseUrl()));
        refused.back()->send("\r\n\r\n");
        // Those refused already keep sending all along.
        if (i % 10 == 9) {
            for (auto& link : refused)
                link->send("x");
        }
    }
    RawLink honest(limited.baseUrl());
    honest.send(honestRequest());
    // Well below the farewell cap of 10 s, which frees them all in the end.
    EXPECT_TRUE(answeredWhileOthersSend(honest, refused, 4000)) << "the honest request waits for descriptors";
    EXPECT_EQ(honest.status(), 200) << honest.received().left(200).toStdString();
    EXPECT_EQ(limited.stop(), 0);
}

// Uploads that keep just above the minimum rate are requests under way,
// which no new link may close: one address holds at most a quarter of the
// cap with them, and the others are refused, so HTTP and WebSocket
// clients still get in.
TEST(Links, OneAddressHoldsAQuarterOfTheLinksWithBodiesUnderWay)
{
    // 160 descriptors leave room for 96 links, 24 of them for bodies of one address.
    DevServerProcess limited;
    limited.setOpenFilesLimit(160);
    ASSERT_TRUE(limited.start(DevServerProcess::defaultArguments()));
    constexpr int kBodyBytes = 100000;
    std::vector<std::unique_ptr<RawLink>> uploads;
    for (int i = 0; i < 100; ++i) {
        uploads.push_back(std::make_unique<RawLink>(limited.baseUrl()));
        uploads.back()->send(post("Content-Length: " + QByteArray::number(kBodyBytes) + "\r\n", "a="));
    }
    EXPECT_TRUE(uploads.back()->waitClosed(kWaitMs));
    EXPECT_EQ(uploads.back()->status(), 503) << "past its share an address's body is refused";

    EXPECT_EQ(ApiClient(limited.baseUrl()).post("/configuration/query").code, 200) << "a new client gets in";
    QUrl url = limited.baseUrl();
    url.setScheme("ws");
    url.setPath("/ws/im");
    QWebSocket webSocket;
    webSocket.open(url);
    EXPECT_TRUE(bltest::waitUntil([&] { return webSocket.state() != QAbstractSocket::ConnectingState; })
                && webSocket.state() == QAbstractSocket::ConnectedState)
        << "and so does a WebSocket";
    uploads.front()->send(QByteArray(kBodyBytes - 2, 'x'));
    uploads.front()->waitClosed(1000);
    EXPECT_EQ(uploads.front()->status(), 200) << "an upload within the share is served";
    EXPECT_EQ(limited.stop(), 0);
}

// However steady its body, a request is whole within eight link timeouts.
TEST(Links, ARequestIsWholeWithinEightLinkTimeoutsHoweverSteadyItsBody)
{
    constexpr int kPieceBytes = 4 * 1024;
    constexpr int kPieces = 60; // some 20 KiB a second, for 12 s
    RawLink steady(server().baseUrl());
    steady.send(post("Content-Length: " + QByteArray::number(2 + kPieces * kPieceBytes) + "\r\n", "a="));
    for (int i = 0; i < kPieces && !steady.waitClosed(200); ++i)
        steady.send(QByteArray(kPieceBytes, 'x'));
    EXPECT_TRUE(steady.waitClosed(kWaitMs));
    EXPECT_EQ(steady.status(), 408) << steady.received().left(200).toStdString();
}

// The bodies under way hold at most --max-body-memory in all: a large one
// past it is refused at its head, and small requests still get in.
TEST(Links, TheBodiesUnderWayHoldAtMostTheirMemoryInAll)
{
    DevServerProcess limited;
    ASSERT_TRUE(limited.start(DevServerProcess::defaultArguments() + QStringList{"--max-body-memory", "24"}));
    const QByteArray head = post("Content-Length: " + QByteArray::number(12 * 1024 * 1024 - 100) + "\r\n", "a=");
    std::vector<std::unique_ptr<RawLink>> uploads;
    for (int i = 0; i < 3; ++i) {
        uploads.push_back(std::make_unique<RawLink>(limited.baseUrl()));
        uploads.back()->send(head + QByteArray(64 * 1024, 'x'));
    }
    EXPECT_FALSE(uploads[0]->waitClosed(300));
    EXPECT_FALSE(uploads[1]->waitClosed(300));
    EXPECT_TRUE(uploads[2]->waitClosed(kWaitMs)) << "a third 12 MiB body does not fit in 24 MiB";
    EXPECT_EQ(uploads[2]->status(), 503) << uploads[2]->received().left(200).toStdString();
    EXPECT_EQ(ApiClient(limited.baseUrl()).post("/configuration/query").code, 200) << "a small request gets in";
    EXPECT_EQ(limited.stop(), 0);
}
