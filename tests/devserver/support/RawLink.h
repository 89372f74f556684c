#pragma once
// A raw TCP link to the stand-in service for tests of what no well-behaved
// HTTP client sends: bytes in, and what comes back until the service closes
// the link or the wait ends.
#include <QByteArray>
#include <QTcpSocket>
#include <QUrl>

namespace devservertest {

class RawLink {
public:
    explicit RawLink(const QUrl& base);

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes);
    // Reads until the service closes the link or waitMs pass; true when it
    // closed. Everything read is in received().
    bool waitClosed(int waitMs);
    const QByteArray& received() const { return m_received; }
    // The status of the first answer read, 0 without one.
    int status() const;

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace devservertest
