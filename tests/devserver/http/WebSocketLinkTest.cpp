// What a hub link writes reaches the client byte for byte and in order,
// whether it writes at once or gathers its frames in a write batch, and
// whatever the kernel takes in one go.
#include "devserver/LinkWriteBatch.h"
#include "devserver/WebSocketFrames.h"
#include "devserver/WebSocketLink.h"

#include "support/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>

using devserver::LinkWriteBatch;
using devserver::WebSocketFrames;
using devserver::WebSocketLink;

namespace {

QByteArray textFrame(const QByteArray& text)
{
    return WebSocketFrames::encode(WebSocketFrames::Opcode::Text, text);
}

// One link of the service and the raw client socket at its other end.
struct LinkPair {
    std::unique_ptr<QTcpSocket> client = std::make_unique<QTcpSocket>();
    std::unique_ptr<WebSocketLink> link;
    QByteArray received;

    explicit LinkPair(QTcpServer& server)
    {
        client->connectToHost(server.serverAddress(), server.serverPort());
        bltest::waitUntil([&] { return server.hasPendingConnections(); });
        link = std::make_unique<WebSocketLink>(server.nextPendingConnection(), QStringLiteral("/ws/test"));
        QObject::connect(client.get(), &QTcpSocket::readyRead, [this] { received += client->readAll(); });
    }
    bool receives(const QByteArray& expected)
    {
        return bltest::waitUntil([&] { return received.size() >= expected.size(); }) && received == expected;
    }
};

class WebSocketLinkTest : public ::testing::Test {
protected:
    QTcpServer server;
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }
};

} // namespace

TEST_F(WebSocketLinkTest, FramesArriveWholeAndInOrderWithOrWithoutABatch)
{
    enum class Batch { None, One, Nested };
    for (const Batch batching : {Batch::None, Batch::One, Batch::Nested}) {
        LinkPair pair(server);
        {
            std::unique_ptr<LinkWriteBatch> outer;
            std::unique_ptr<LinkWriteBatch> inner;
            if (batching != Batch::None)
                outer = std::make_unique<LinkWriteBatch>();
            pair.link->sendTextMessage(QStringLiteral("one"));
            if (batching == Batch::Nested)
                inner = std::make_unique<LinkWriteBatch>();
            pair.link->sendFrame(textFrame("two"));
            inner.reset();
            pair.link->sendBinaryMessage("three");
            // Held back until the outermost batch ends, and counted meanwhile.
            if (batching != Batch::None)
                EXPECT_GT(pair.link->bytesToWrite(), 0);
        }
        EXPECT_TRUE(pair.receives(textFrame("one") + textFrame("two")
                                  + WebSocketFrames::encode(WebSocketFrames::Opcode::Binary, "three")))
            << "batching " << int(batching);
    }
}

TEST_F(WebSocketLinkTest, AFrameLargerThanTheKernelTakesAtOnceArrivesIntact)
{
    LinkPair pair(server);
    QByteArray big(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    const QByteArray first = WebSocketFrames::encode(WebSocketFrames::Opcode::Binary, big);
    {
        LinkWriteBatch batch;
        pair.link->sendFrame(first);
    }
    pair.link->sendFrame(textFrame("after"));
    EXPECT_TRUE(pair.receives(first + textFrame("after")));
}

TEST_F(WebSocketLinkTest, ALinkGoneBeforeItsBatchEndsIsSkippedAndTheOthersStillWrite)
{
    LinkPair gone(server);
    LinkPair kept(server);
    {
        LinkWriteBatch batch;
        gone.link->sendFrame(textFrame("lost"));
        kept.link->sendFrame(textFrame("kept"));
        gone.link.reset();
    }
    EXPECT_TRUE(kept.receives(textFrame("kept")));
}

TEST_F(WebSocketLinkTest, ACloseInABatchFollowsTheFramesBeforeIt)
{
    LinkPair pair(server);
    {
        LinkWriteBatch batch;
        pair.link->sendFrame(textFrame("last words"));
        pair.link->close(WebSocketFrames::kNormalClosure, QStringLiteral("bye"));
        pair.link->sendFrame(textFrame("never sent"));
    }
    EXPECT_TRUE(pair.receives(textFrame("last words") + WebSocketFrames::encodeClose(WebSocketFrames::kNormalClosure, "bye")));
    bltest::processEvents();
    EXPECT_EQ(pair.received, textFrame("last words") + WebSocketFrames::encodeClose(WebSocketFrames::kNormalClosure, "bye"));
}
