// The deadlines of a hub link: one that does not sign in in time is closed
// with 1008; one the client has gone quiet on is pinged, kept while the
// client answers and dropped when it does not.
#include "devserver/HubLink.h"
#include "devserver/support/ClientFrame.h"

#include "support/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

using devserver::HubLink;
using devserver::HubOps;
using devserver::WebSocketFrames;
using devserver::WebSocketLink;

namespace {

constexpr qint64 kSignInMs = 150;
// Long enough for the client to answer a ping in time on a busy machine.
constexpr qint64 kQuietMs = 250;

// A hub whose login signs any link in, one of its links, and the raw client
// socket at the other end.
class HubLinkTest : public ::testing::Test {
protected:
    QTcpServer server;
    QObject hub;
    HubOps ops;
    QTcpSocket client;
    HubLink* link = nullptr;
    QByteArray received;
    bool dropped = false;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        ops.login = [](HubLink* signingIn, qint64 id, const QJsonObject&) {
            signingIn->uid = 7;
            signingIn->reply(id, 0);
        };
        client.connectToHost(server.serverAddress(), server.serverPort());
        ASSERT_TRUE(bltest::waitUntil([&] { return server.hasPendingConnections(); }));
        auto socket = std::make_unique<WebSocketLink>(server.nextPendingConnection(), QStringLiteral("/ws/test"));
        link = ops.attach(std::move(socket), 4096, &hub);
        link->setDeadlines(kSignInMs, kQuietMs);
        QObject::connect(&client, &QTcpSocket::readyRead, [this] { received += client.readAll(); });
        QObject::connect(&client, &QTcpSocket::disconnected, [this] { dropped = true; });
    }

    void request(const QByteArray& text) { client.write(devservertest::clientFrame(0x81, text)); }

    // The opcodes of the frames received so far (the service's frames are
    // short and unmasked here).
    QList<int> opcodes() const
    {
        QList<int> found;
        for (qsizetype at = 0; at + 2 <= received.size(); at += 2 + (quint8(received[at + 1]) & 0x7F))
            found.append(quint8(received[at]) & 0x0F);
        return found;
    }
    quint16 closeCode() const
    {
        const qsizetype at = received.indexOf(char(0x88));
        return at < 0 || at + 4 > received.size() ? 0 : qFromBigEndian<quint16>(received.constData() + at + 2);
    }
};

} // namespace

TEST_F(HubLinkTest, ALinkThatDoesNotSignInInTimeIsClosed)
{
    request(R"({"id":1,"op":"ping"})");
    ASSERT_TRUE(bltest::waitUntil([&] { return closeCode() != 0; }));
    EXPECT_EQ(closeCode(), WebSocketFrames::kPolicyViolated);
    EXPECT_EQ(opcodes().first(), 0x1) << "the ping was answered before";
}

TEST_F(HubLinkTest, ASignedInLinkStaysWhileItsClientAnswersPingsAndIsDroppedWhenItDoesNot)
{
    const auto pings = [&] { return opcodes().count(0x9); };
    const auto replies = [&] { return opcodes().count(0x1); };
    request(R"({"id":1,"op":"login"})");
    ASSERT_TRUE(bltest::waitUntil([&] { return replies() == 1; }));
    EXPECT_EQ(link->uid, 7);

    // The client answers the first ping; the reply to a request sent behind
    // the pong shows that the link has read the answer.
    ASSERT_TRUE(bltest::waitUntil([&] { return pings() == 1; }));
    client.write(devservertest::clientFrame(0x8A, {}));
    request(R"({"id":2,"op":"ping"})");
    ASSERT_TRUE(bltest::waitUntil([&] { return replies() == 2; }));
    // The link's next check runs only once that answer is older than the
    // deadline, as when its timer fires late: it pings again and keeps it.
    QThread::msleep(kQuietMs);
    ASSERT_TRUE(bltest::waitUntil([&] { return dropped || pings() == 2; }));
    EXPECT_FALSE(dropped) << "an answered ping keeps the link";
    EXPECT_EQ(closeCode(), 0) << "a signed-in link outlives the sign-in deadline";

    // Then no answer: dropped.
    EXPECT_TRUE(bltest::waitUntil([&] { return dropped; }, std::chrono::milliseconds(10 * kQuietMs)));
    EXPECT_EQ(pings(), 2);
}
