#include "devserver/support/RawLink.h"

#include <QDeadlineTimer>

namespace devservertest {

RawLink::RawLink(const QUrl& base)
{
    m_socket.connectToHost(base.host(), quint16(base.port()));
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
        m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        m_received += m_socket.readAll();
    }
    m_received += m_socket.readAll();
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

int RawLink::status() const
{
    if (!m_received.startsWith("HTTP/1.1 "))
        return 0;
    return m_received.mid(9, 3).toInt();
}

} // namespace devservertest
