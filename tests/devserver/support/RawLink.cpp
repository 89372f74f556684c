/*
 * Speaks HTTP to the server over a plain socket, so tests can send hand-built bytes and watch the
 * raw reply and when the server closes the connection. apiRequest() builds such requests.
 */
#include "devserver/support/RawLink.h"

#include <QDeadlineTimer>
#include <QUrlQuery>

namespace devservertest {

RawLink::RawLink(const QUrl& base)
{
    m_socket.connectToHost(base.host(), quint16(base.port()));
    // A failed connect is not reported; later sends go to an unconnected socket.
    m_socket.waitForConnected(5000);
}

void RawLink::send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.waitForBytesWritten(5000);
}

bool RawLink::waitClosed(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // Each wait takes at least 1 ms, so the loop never waits past the deadline.
        m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        m_received += m_socket.readAll();
    }
    m_received += m_socket.readAll();
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

// 0 when no status line has arrived; otherwise the three digits after "HTTP/1.1 ".
int RawLink::status() const
{
    if (!m_received.startsWith("HTTP/1.1 "))
        return 0;
    return m_received.mid(9, 3).toInt();
}

// Form-encoded without files, multipart with a fixed boundary with them. The path always gets the
// "/api/v2" root, and the x-auth-token header is written even when the token is empty.
QByteArray apiRequest(const QString& path, const QByteArray& token, const Fields& fields, const QList<FilePart>& files,
                      bool close)
{
    QByteArray body;
    QByteArray contentType = "application/x-www-form-urlencoded";
    if (files.isEmpty()) {
        QUrlQuery form;
        for (const auto& [key, value] : fields)
            form.addQueryItem(key, value);
        body = form.toString(QUrl::FullyEncoded).toUtf8();
    } else {
        const QByteArray boundary = "rawlinkboundary7MA4YWxkTrZu0gW";
        contentType = "multipart/form-data; boundary=" + boundary;
        for (const auto& [key, value] : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key.toUtf8() + "\"\r\n\r\n"
                + value.toUtf8() + "\r\n";
        for (const FilePart& file : files)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + file.name.toUtf8()
                + "\"; filename=\"" + file.fileName.toUtf8() + "\"\r\nContent-Type: " + file.contentType + "\r\n\r\n"
                + file.data + "\r\n";
        body += "--" + boundary + "--\r\n";
    }
    return "POST /api/v2" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nx-auth-token: " + token
        + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
}

} // namespace devservertest
