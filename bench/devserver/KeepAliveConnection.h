/*
 * Keeps one loopback TCP connection in lockstep. Once it is connected, next() asks take() for
 * permission, clears the buffer, starts the timer and writes the whole request. read() gathers
 * bytes until the header and a Content-Length body have arrived, reports the elapsed nanoseconds
 * to done(), then calls next() again. Several connections can share one take/done pair and so
 * split a fixed number of requests between them.
 */
#pragma once
// One keep-alive HTTP/1.1 connection of a benchmark, sending the same
// request again and again, one in flight: it asks take() before each
// request and reports each answer's latency to done().
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QRegularExpression>
#include <QTcpSocket>

#include <functional>

namespace blbench {

class KeepAliveConnection : public QObject {
public:
    KeepAliveConnection(const QByteArray& request, quint16 port, std::function<bool()> take,
                        std::function<void(qint64)> done, QObject* parent)
        : QObject(parent), m_request(request), m_take(std::move(take)), m_done(std::move(done))
    {
        connect(&m_socket, &QTcpSocket::connected, this, [this] { next(); });
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    void next()
    {
        // Once take() refuses, the connection sends nothing more, but its socket stays open until
        // the object is destroyed.
        if (!m_take())
            return;
        m_buffer.clear();
        m_timer.start();
        m_socket.write(m_request);
    }

    void read()
    {
        m_buffer += m_socket.readAll();
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // A reply without Content-Length counts as complete as soon as its header ends.
        static const QRegularExpression lengthPattern("Content-Length: *([0-9]+)", QRegularExpression::CaseInsensitiveOption);
        const auto match = lengthPattern.match(QString::fromLatin1(m_buffer.left(headerEnd)));
        const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        // The 4 skips the blank line. For example, a header ending at offset 100 with a length of
        // 50 needs 154 bytes before the answer counts.
        if (m_buffer.size() < headerEnd + 4 + length)
            return;
        m_done(m_timer.nsecsElapsed());
        next();
    }

    QByteArray m_request;
    std::function<bool()> m_take;
    std::function<void(qint64)> m_done;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QElapsedTimer m_timer;
};

} // namespace blbench
