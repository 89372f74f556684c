// The proxy that plays a network going away: it relays both ways, a cut
// drops every connection and refuses new ones, and relaying comes back
// when restored, by hand or after the time given.
#include "e2e/support/CuttableTcpProxy.h"

#include "support/TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Fixture that puts a local echo server behind a CuttableTcpProxy and counts the echo server's
// accepted and closed connections, so a test can tell whether anything got past the proxy or was
// dropped on the service side.
class CuttableTcpProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port; the proxy is built from serverPort() below, so
        // listening must come first.
        ASSERT_TRUE(m_echo.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_echo, &QTcpServer::newConnection, &m_echo, [this] {
            // Drains every pending connection in a loop, since one newConnection signal can stand
            // for several queued sockets.
            while (QTcpSocket* socket = m_echo.nextPendingConnection()) {
                ++m_echoConnections;
                // Writes back whatever arrives, so a round trip through the proxy must return
                // exactly the bytes sent.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    // Counting closes here shows that a cut also drops the proxy's connection to
                    // the service, not only the client side.
                    ++m_echoClosed;
                    socket->deleteLater();
                });
            }
        });
        // The proxy forwards to the echo port; its own listening port comes from port() once
        // start() succeeds.
        m_proxy = std::make_unique<e2etest::CuttableTcpProxy>(m_echo.serverPort());
        ASSERT_TRUE(m_proxy->start());
        EXPECT_EQ(m_proxy->url(), QStringLiteral("ws://127.0.0.1:%1").arg(m_proxy->port()));
    }

    // A connection through the proxy.
    QTcpSocket* connectThrough()
    {
        // The vector owns every socket until the fixture goes, and the returned raw pointer stays
        // valid because moving the unique_ptr does not move the socket.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_proxy->port());
        m_sockets.push_back(std::move(socket));
        return m_sockets.back().get();
    }
    static bool echoes(QTcpSocket* socket, const QByteArray& bytes)
    {
        // Reads are accumulated because a large payload comes back in several chunks; polling
        // stops once at least as many bytes arrived or after 10s, and only an exact match counts,
        // so short or extra bytes fail.
        socket->write(bytes);
        QByteArray received;
        bltest::waitUntil([&] {
            received += socket->readAll();
            return received.size() >= bytes.size();
        }, 10s);
        return received == bytes;
    }
    static bool closed(QTcpSocket* socket)
    {
        // A dropped connection and a refused one both end in UnconnectedState, so this one check
        // serves both cases.
        return bltest::waitUntil([socket] { return socket->state() == QAbstractSocket::UnconnectedState; }, 10s);
    }

    QTcpServer m_echo;
    int m_echoConnections = 0;
    int m_echoClosed = 0;
    std::unique_ptr<e2etest::CuttableTcpProxy> m_proxy;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

TEST_F(CuttableTcpProxyTest, RelaysBothWaysUntilACutDropsEveryConnectionAndRefusesNewOnesUntilRestored)
{
    QTcpSocket* first = connectThrough();
    QTcpSocket* second = connectThrough();
    EXPECT_TRUE(echoes(first, "hello"));
    // 200000 bytes cannot pass in one write or read, so this checks that the proxy relays every
    // chunk in order.
    EXPECT_TRUE(echoes(second, QByteArray(200000, 'x'))) << "a large write passes whole";
    EXPECT_EQ(m_proxy->relayedCount(), 2);

    m_proxy->cut();
    EXPECT_TRUE(m_proxy->isCut());
    EXPECT_TRUE(closed(first));
    EXPECT_TRUE(closed(second));
    // Polled because the echo side's disconnected signals arrive asynchronously after the cut.
    EXPECT_TRUE(bltest::waitUntil([this] { return m_echoClosed == 2; }, 10s)) << "the service's ends close too";

    QTcpSocket* refused = connectThrough();
    // While cut, the proxy closes the new socket; it is counted as refused, not relayed, and the
    // echo server never sees it.
    EXPECT_TRUE(closed(refused));
    EXPECT_EQ(m_proxy->refusedCount(), 1);
    EXPECT_EQ(m_echoConnections, 2) << "nothing reached the service while cut";

    m_proxy->restore();
    EXPECT_TRUE(echoes(connectThrough(), "back"));
    // Three is the two relays before the cut plus the one after restore; the refused connection
    // adds nothing.
    EXPECT_EQ(m_proxy->relayedCount(), 3);
}

TEST_F(CuttableTcpProxyTest, ACutForAWhileRestoresByItself)
{
    QTcpSocket* before = connectThrough();
    ASSERT_TRUE(echoes(before, "hello"));
    // No restore() is called; the 300ms timer alone must clear isCut, which the wait below checks.
    m_proxy->cutFor(300ms);
    EXPECT_TRUE(closed(before));
    EXPECT_TRUE(bltest::waitUntil([this] { return !m_proxy->isCut(); }, 10s));
    EXPECT_TRUE(echoes(connectThrough(), "again"));
}

} // namespace
