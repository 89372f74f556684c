#pragma once
// A hostile HTTP peer for benchmarks and tests: a loopback server on its own thread
// that answers every request, whatever its path, with one chosen body
// (200, JSON, kept alive), or, made endless, with a chunked answer that
// never ends, sent as fast as the client takes it, or, held back, with an
// answer that announces a length and sends one byte of it. Body and mode
// can be changed between requests.
//
//   HostileHttpPeer peer;
//   peer.setBody(body);            // or peer.setEndless(true);
//                                  // or peer.setHeldBack(8 << 20);
//   const quint16 port = peer.start();
#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

class HostileHttpPeer {
public:
    HostileHttpPeer() = default;
    ~HostileHttpPeer() { stop(); }
    HostileHttpPeer(const HostileHttpPeer&) = delete;
    HostileHttpPeer& operator=(const HostileHttpPeer&) = delete;

    // The port it listens on, 0 when it could not listen.
    quint16 start()
    {
        m_thread = std::make_unique<QThread>();
        m_server = new QTcpServer;
        m_server->moveToThread(m_thread.get());
        m_thread->start();
        quint16 port = 0;
        QMetaObject::invokeMethod(
            m_server,
            [this, &port] {
                if (m_server->listen(QHostAddress::LocalHost, 0))
                    port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { acceptAll(); });
            },
            Qt::BlockingQueuedConnection);
        return port;
    }

    void stop()
    {
        if (!m_thread)
            return;
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }

    void setBody(const QByteArray& body)
    {
        QMutexLocker lock(&m_mutex);
        m_body = body;
    }
    void setEndless(bool endless) { m_endless = endless; }
    // Answers announce this length and send its first byte only (0: off).
    void setHeldBack(qint64 announcedBytes) { m_heldBackBytes = announcedBytes; }
    int answered() const { return m_answered; }
    // Bytes of endless answers handed to the system so far: what the
    // clients read, but for what the sockets' buffers hold.
    qint64 endlessBytesSent() const { return m_endlessBytesSent; }

private:
    void acceptAll()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto pending = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                pending->append(socket->readAll());
                answerComplete(*socket, *pending);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Answers every request that has fully arrived.
    void answerComplete(QTcpSocket& socket, QByteArray& pending)
    {
        for (;;) {
            const qsizetype headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray& line : pending.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (pending.size() < headEnd + 4 + length)
                return;
            pending.remove(0, headEnd + 4 + length);
            ++m_answered;
            if (m_endless) {
                answerWithoutEnd(socket);
                return;
            }
            if (const qint64 announced = m_heldBackBytes; announced > 0) {
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                             + QByteArray::number(announced) + "\r\n\r\n[");
                return;
            }
            QByteArray body;
            {
                QMutexLocker lock(&m_mutex);
                body = m_body;
            }
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\n\r\n");
            socket.write(body);
        }
    }

    // Chunks of valid JSON text that never close the answer, topped up
    // whenever the client has taken most of what was written.
    void answerWithoutEnd(QTcpSocket& socket)
    {
        static const QByteArray chunk = [] {
            const QByteArray text = QByteArray("[\"endless\",").repeated(kEndlessChunkBytes / 11);
            return QByteArray::number(text.size(), 16) + "\r\n" + text + "\r\n";
        }();
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto topUp = [&socket] {
            while (socket.bytesToWrite() < 4 * kEndlessChunkBytes)
                socket.write(chunk);
        };
        QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, [this, topUp](qint64 bytes) {
            m_endlessBytesSent += bytes;
            topUp();
        });
        topUp();
    }

    static constexpr qsizetype kEndlessChunkBytes = 1024 * 1024;

    std::unique_ptr<QThread> m_thread;
    QTcpServer* m_server = nullptr;
    QMutex m_mutex;
    QByteArray m_body;
    std::atomic<int> m_answered{0};
    std::atomic<bool> m_endless{false};
    std::atomic<qint64> m_heldBackBytes{0};
    std::atomic<qint64> m_endlessBytesSent{0};
};
