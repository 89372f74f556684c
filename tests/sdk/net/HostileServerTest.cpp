// The networked clients against a server that sends what no hub would:
// nothing it sends crashes them, and a request still gets its one answer.
#include "NetTestSupport.h"

#include "sdk/audio/net/NetAVContext.h"
#include "sdk/im/net/NetIMClient.h"
#include "sdk/net/WsRpcLink.h"
#include "support/HostileHttpPeer.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

using namespace nettest;

namespace {

// Answers every request with a burst of garbage and then a reply whose
// results are given; runs on the test's main thread.
class HostileServer {
public:
    explicit HostileServer(QJsonObject results = {}) : m_results(std::move(results))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            QWebSocket* socket = m_server.nextPendingConnection();
            m_sockets.emplace_back(socket);
            QObject::connect(socket, &QWebSocket::textMessageReceived, [this, socket](const QString& text) {
                const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
                for (const char* frame : kGarbage)
                    socket->sendTextMessage(QString::fromUtf8(frame));
                for (int size : {0, 1, 15, 16, 3855, 3857, 20000})
                    socket->sendBinaryMessage(QByteArray(size, '\x55'));
                QJsonObject reply = m_results;
                reply.insert("id", request.value("id"));
                socket->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson()));
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort())); }

private:
    static constexpr const char* kGarbage[] = {
        "garbage",
        "[1, 2]",
        "{}",
        "{\"event\": 5}",
        "{\"id\": \"1\", \"code\": 0}",
        "{\"id\": 999999, \"code\": 0}",
        "{\"event\": \"message\", \"elements\": \"x\", \"time\": \"y\", \"sender\": 7}",
        "{\"event\": \"message\", \"elements\": [5, null, {\"type\": \"custom\", \"data\": 12}], \"conversation\": []}",
        "{\"event\": \"memberUpdate\", \"members\": {}, \"tip\": \"1\"}",
        "{\"event\": \"endpoints\", \"eventId\": \"5\", \"endpoints\": [1, \"a\"]}",
        "{\"event\": \"roomClosed\"}",
        "{\"event\": \"unknown\"}",
    };

    QWebSocketServer m_server{QStringLiteral("hostile"), QWebSocketServer::NonSecureMode};
    std::vector<std::unique_ptr<QWebSocket>> m_sockets;
    QJsonObject m_results;
};

} // namespace

TEST(HostileServer, TheImClientSurvivesGarbageAndStillGetsItsAnswer)
{
    HostileServer server({{"code", 0}});
    sdk::im::NetIMClient client(sdk::im::NetIMSettings{server.url(), nullptr});
    ImRecorder recorder;
    recorder.attach(client);
    sdk::im::LoginParam param;
    param.identifier = "5";
    param.userSig = "sig";
    Handoff<int> done;
    client.login(param, done.setter());
    EXPECT_EQ(codeOf(done), 0);
    Handoff<int> joined;
    client.joinGroup("1", {}, joined.setter());
    EXPECT_EQ(codeOf(joined), 0);
    recorder.detach(client);
}

TEST(HostileServer, TheAudioClientSurvivesGarbageAndStillGetsItsAnswer)
{
    HostileServer server({{"code", 0}, {"authBits", QJsonArray{1}}});
    auto credentials = std::make_shared<sdk::net::SessionCredentials>();
    credentials->set("5", "sig");
    AudioRecorder recorder; // outlives the context, which may still call it
    sdk::audio::NetAVContext context({"1", "1", "5", "1"}, sdk::audio::NetAVSettings{server.url(), credentials, nullptr});
    context.setAudioDataDelegate(&recorder);
    context.registerAudioDataCallback(sdk::audio::source::kPlayout);
    Handoff<int> started;
    context.start(started.setter());
    EXPECT_EQ(codeOf(started), 0);
    context.enterRoom(&recorder, sdk::audio::EnterRoomParam{0, 100001, 2, "NormalMember", 0xA, false, 0});
    EXPECT_EQ(recorder.waitEnter(), 0);
    EXPECT_EQ(context.grantedAuthBits(), 0u);
    EXPECT_FALSE(context.enableMic(true));
    EXPECT_TRUE(recorder.waitFrames(sdk::audio::source::kPlayout, 3));
    context.setAudioDataDelegate(nullptr);
}

TEST(HostileServer, AnEndlessAnswerToTheHandshakeCostsTheLinksReadBufferAndNoMore)
{
    HostileHttpPeer peer;
    peer.setEndless(true);
    const quint16 port = peer.start();
    ASSERT_NE(port, 0);
    constexpr qint64 kMaxIncoming = 1024 * 1024;
    sdk::net::WsRpcLink link(-1, kMaxIncoming, {});
    link.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/im").arg(port)));
    // Long enough for a peer on loopback to send tens of megabytes to a
    // reader that takes all it is sent, even one slowed by looking for the
    // handshake's end in all it holds.
    bltest::waitUntil([] { return false; }, std::chrono::seconds(1));
    // The link's buffer, and what the loopback sockets hold on both ends.
    EXPECT_LE(peer.endlessBytesSent(), kMaxIncoming + 12LL * 1024 * 1024);
    EXPECT_FALSE(link.isOpen());
}
