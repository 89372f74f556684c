#pragma once
// A TCP proxy for end-to-end tests that play a network going away: it
// listens on an ephemeral loopback port and relays each connection, bytes
// as they come both ways, to a loopback port of the test's (a client's
// real-time links to the stand-in service, say). cut() drops every
// connection at once, as a phone losing its network does, and refuses the
// new ones (accepted and reset) until restore(); cutFor() restores by
// itself after a while.
//
//   e2etest::CuttableTcpProxy proxy(world.baseUrl().port());
//   ASSERT_TRUE(proxy.start());
//   client.start({.realtimeServer = proxy.url()});
//   proxy.cut();      // the client's links go; its tries are refused
//   proxy.restore();  // they come back
//
// Lifetime and threads: the relay runs on a thread of its own, so that it
// keeps relaying while the test's thread waits; every call comes from the
// test's thread. It stops (its connections closed) when destroyed.
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace e2etest {

class CuttableTcpProxy {
public:
    explicit CuttableTcpProxy(quint16 targetPort);
    ~CuttableTcpProxy();

    CuttableTcpProxy(const CuttableTcpProxy&) = delete;
    CuttableTcpProxy& operator=(const CuttableTcpProxy&) = delete;

    // Starts listening; whether it could.
    bool start();
    quint16 port() const { return m_port; }
    // "ws://127.0.0.1:PORT": the real-time address of a client behind it.
    QString url() const;

    // Drops every connection now and refuses new ones until restore().
    void cut();
    // cut(), then restore() once the time has passed.
    void cutFor(std::chrono::milliseconds duration);
    // Relays new connections again.
    void restore();
    bool isCut() const { return m_cut; }

    // Connections relayed since the start, and refused while cut.
    int relayedCount() const { return m_relayed; }
    int refusedCount() const { return m_refused; }

private:
    // On the relay's thread.
    void acceptPending();
    void relay(QTcpSocket* client);
    void dropAll();

    const quint16 m_targetPort;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
    // Lives on m_thread; the sockets are its children.
    QTcpServer* m_server = nullptr;
    std::atomic<bool> m_cut = false;
    std::atomic<int> m_relayed = 0;
    std::atomic<int> m_refused = 0;
};

} // namespace e2etest
