#pragma once
// A raw TCP link to the stand-in service for tests of what no well-behaved
// HTTP client sends: bytes in, and what comes back until the service closes
// the link or the wait ends.
#include "devserver/support/ApiClient.h"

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

// A whole request of the API (the path without its root, "/user/setUserInfo")
// as a client sends it on a kept-alive link, for requests sent back to back.
// With files, the body is multipart/form-data; else a form.
QByteArray apiRequest(const QString& path, const QByteArray& token, const Fields& fields,
                      const QList<FilePart>& files = {}, bool close = false);

} // namespace devservertest
