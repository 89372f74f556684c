/*
 * Requests are taken from the listening socket in accept(). Each socket gets its own heap buffer,
 * which gathers bytes until the blank line that ends the headers. The second word of the request
 * line, with any query cut off, then picks the route and raises that path's count. The answer goes
 * out in one write with a Content-Length header, and the socket is asked to disconnect. Its
 * disconnected handler frees the buffer and schedules the socket for deletion.
 */
#pragma once
// A small HTTP/1.1 server for tests, in the test process, on an ephemeral
// port of 127.0.0.1: each path answers a fixed status, content type and
// body; every connection is closed after its answer. It stops with the
// object.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace bltest {

class LoopbackHttpServer : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
    };

    LoopbackHttpServer()
    {
        // Port 0 lets the system choose a free port, and port() reads back the one chosen; a
        // failed listen shows only as isListening() returning false.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    ~LoopbackHttpServer() override { m_server.close(); }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

    // A second route for the same path replaces the first; paths are matched without their query
    // string.
    void route(const QString& path, Route route) { m_routes.insert(path, std::move(route)); }
    // Every request whose headers arrived is counted, including those answered 404; a path never
    // requested gives 0.
    int requestCount(const QString& path) const { return m_counts.value(path); }

private:
    void accept()
    {
        // Loops because one newConnection signal can stand for several pending connections.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // The buffer is shared by the two handlers below and freed only when the socket
            // disconnects.
            auto* buffer = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Headers may arrive in pieces, so nothing is answered until the header block is
                // complete; any body after it is ignored.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                // For "GET /a?x=1 HTTP/1.1" the path is "/a"; a one-word request line gives an
                // empty path, which is counted and, unless routed, answered like any unknown path.
                const QString path = line.size() > 1 ? QString::fromLatin1(line[1]).section(QLatin1Char('?'), 0, 0) : QString();
                m_counts[path] += 1;
                const Route route = m_routes.value(path, Route{404, "text/plain", "not found"});
                QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nContent-Type: "
                    + route.contentType + "\r\nContent-Length: " + QByteArray::number(route.body.size())
                    + "\r\nConnection: close\r\n\r\n" + route.body;
                socket->write(answer);
                // disconnectFromHost waits for the queued answer to be written before closing.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
        }
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_counts;
};

} // namespace bltest
