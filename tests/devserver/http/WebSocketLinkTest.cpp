// What a hub link writes in a turn of the event loop reaches the client in
// one write, byte for byte and in order, whatever the kernel takes in one go,
// in a loop that waits as in one that only polls; what one client write
// brings is handled a bounded share per turn.
#include "devserver/LinkWriteBatch.h"
#include "devserver/WebSocketFrames.h"
#include "devserver/WebSocketLink.h"
#include "devserver/support/ClientFrame.h"

#include "support/TestSupport.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using devserver::LinkWriteBatch;
using devserver::WebSocketFrames;
using devserver::WebSocketLink;

namespace {

// Encodes one text frame the way the link's senders must put it on the wire, so tests can compare
// raw bytes.
QByteArray textFrame(const QByteArray& text)
{
    return WebSocketFrames::encode(WebSocketFrames::Opcode::Text, text);
}

// One link of the service and the raw client socket at its other end.
struct LinkPair {
    // Created with the pair so the constructor can connect it before the server accepts.
    std::unique_ptr<QTcpSocket> client = std::make_unique<QTcpSocket>();
    std::unique_ptr<WebSocketLink> link;
    QByteArray received;

    // Waits for the server to hold the connection, then hands the accepted socket to a new link
    // for the given path.
    explicit LinkPair(QTcpServer& server)
    {
        client->connectToHost(server.serverAddress(), server.serverPort());
        bltest::waitUntil([&] { return server.hasPendingConnections(); });
        link = std::make_unique<WebSocketLink>(server.nextPendingConnection(), QStringLiteral("/ws/test"));
        // Every read is appended, so received is the whole stream the client got, in order.
        QObject::connect(client.get(), &QTcpSocket::readyRead, [this] { received += client->readAll(); });
    }
    // Waits until at least the expected number of bytes has arrived, then compares exactly, so
    // extra or reordered bytes, or a timeout, give false.
    bool receives(const QByteArray& expected)
    {
        return bltest::waitUntil([&] { return received.size() >= expected.size(); }) && received == expected;
    }
};

class WebSocketLinkTest : public ::testing::Test {
protected:
    QTcpServer server;
    // Port 0 lets the system pick a free loopback port, which serverPort then reports.
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }
};

} // namespace

TEST_F(WebSocketLinkTest, TheFramesOfOneTurnLeaveTogetherWholeAndInOrder)
{
    LinkPair pair(server);
    pair.link->sendTextMessage(QStringLiteral("one"));
    pair.link->sendFrame(textFrame("two"));
    pair.link->sendBinaryMessage("three");
    // Held back until the turn ends, and counted meanwhile.
    EXPECT_EQ(pair.link->bytesToWrite(), 3 * 2 + 3 + 3 + 5);
    // The 17 counted bytes are three 2-byte headers, as payloads under 126 bytes take, plus 3, 3
    // and 5 payload bytes.
    EXPECT_TRUE(pair.receives(textFrame("one") + textFrame("two")
                              + WebSocketFrames::encode(WebSocketFrames::Opcode::Binary, "three")));
    EXPECT_EQ(pair.link->bytesToWrite(), 0);
}

TEST_F(WebSocketLinkTest, ItsSocketSendsSmallFramesWithoutWaitingForAcknowledgements)
{
    QTcpSocket client;
    client.connectToHost(server.serverAddress(), server.serverPort());
    ASSERT_TRUE(bltest::waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* accepted = server.nextPendingConnection();
    // Read before the link takes the socket over.
    const int descriptor = int(accepted->socketDescriptor());
    WebSocketLink link(accepted, QStringLiteral("/ws/test"));
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    // A nonzero TCP_NODELAY shows the link turned off the kernel's coalescing of small writes on
    // the socket it was given.
    ASSERT_EQ(::getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
}

TEST_F(WebSocketLinkTest, AFrameLargerThanTheKernelTakesAtOnceArrivesIntact)
{
    LinkPair pair(server);
    QByteArray big(6 * 1024 * 1024, Qt::Uninitialized);
    // The byte pattern shifts every 4096 bytes, so a chunk written twice, lost or out of place
    // would not compare equal.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    const QByteArray first = WebSocketFrames::encode(WebSocketFrames::Opcode::Binary, big);
    pair.link->sendFrame(first);
    // Flushing now ends the first batch, so the second frame is queued in a new one while the 6
    // MiB frame may still be partly unwritten.
    LinkWriteBatch::flush();
    pair.link->sendFrame(textFrame("after"));
    EXPECT_TRUE(pair.receives(first + textFrame("after")));
}

TEST_F(WebSocketLinkTest, ALinkGoneBeforeTheTurnEndsIsSkippedAndTheOthersStillWrite)
{
    LinkPair gone(server);
    LinkPair kept(server);
    gone.link->sendFrame(textFrame("lost"));
    kept.link->sendFrame(textFrame("kept"));
    // Destroyed after queuing its frame but before the turn's batch is written.
    gone.link.reset();
    EXPECT_TRUE(kept.receives(textFrame("kept")));
}

TEST_F(WebSocketLinkTest, ACloseFollowsTheFramesBeforeItAndNothingAfter)
{
    LinkPair pair(server);
    pair.link->sendFrame(textFrame("last words"));
    pair.link->close(WebSocketFrames::kNormalClosure, QStringLiteral("bye"));
    // Sent after the close, so it must never reach the client.
    pair.link->sendFrame(textFrame("never sent"));
    EXPECT_TRUE(pair.receives(textFrame("last words") + WebSocketFrames::encodeClose(WebSocketFrames::kNormalClosure, "bye")));
    // Lets any late write land before the exact comparison.
    bltest::processEvents();
    EXPECT_EQ(pair.received, textFrame("last words") + WebSocketFrames::encodeClose(WebSocketFrames::kNormalClosure, "bye"));
}

TEST_F(WebSocketLinkTest, WhatAWaitingLoopWritesInATurnLeavesWhenTheTurnEnds)
{
    LinkPair pair(server);
    QEventLoop loop;
    QObject::connect(pair.client.get(), &QTcpSocket::readyRead, &loop, [&] {
        if (pair.received.size() >= 2 * textFrame("a").size())
            loop.quit();
    });
    // A zero-delay timer makes the sends happen inside loop.exec, so the batch has to be flushed
    // by a loop that waits for events rather than one that polls.
    QTimer::singleShot(0, &loop, [&] {
        pair.link->sendFrame(textFrame("a"));
        pair.link->sendFrame(textFrame("b"));
    });
    // Ends a loop that never sees both frames, so the test fails on the comparison instead of
    // hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(pair.received, textFrame("a") + textFrame("b"));
}

TEST_F(WebSocketLinkTest, ATurnHandlesABoundedShareOfTheFramesOneWriteBrought)
{
    LinkPair pair(server);
    // More frames than one turn may take, all arriving in a single client write.
    constexpr int kFrames = 40;
    QByteArray burst;
    for (int i = 0; i < kFrames; ++i)
        burst += devservertest::clientFrame(0x81, QByteArray::number(i));
    // Handled before the turn that read the first frame ended: a posted
    // event runs once that turn is over.
    int handled = 0;
    int handledInFirstTurn = -1;
    QObject::connect(pair.link.get(), &WebSocketLink::textMessageReceived, [&](const QString&) {
        // At the first message a queued call is posted; it runs only after the current turn, so it
        // records how many messages that turn handled.
        if (handled++ == 0)
            QMetaObject::invokeMethod(pair.link.get(), [&] { handledInFirstTurn = handled; }, Qt::QueuedConnection);
    });
    pair.client->write(burst);
    ASSERT_TRUE(bltest::waitUntil([&] { return handled == kFrames; }));
    // All 40 are handled in the end, but the first turn stopped at the per-turn limit.
    EXPECT_EQ(handledInFirstTurn, WebSocketLink::kMaxFramesPerTurn);
}
