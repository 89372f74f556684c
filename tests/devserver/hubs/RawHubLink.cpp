/*
 * Speaks WebSocket by hand over a blocking QTcpSocket. The constructor writes the upgrade request
 * and reads until the header block ends, then every read appends to m_buffer, from which takeFrame
 * cuts whole server frames one at a time. waitFrame, call, countBinaryFrames and waitClosed each
 * loop between taking buffered frames and reading more until a deadline; waitFrame, call and
 * waitClosed drop frames other than the one they look for. stopReading caps the socket's read
 * buffer, and countBinaryFrames and waitClosed lift that cap before reading.
 */
#include "RawHubLink.h"

#include "HubClient.h"

#include "devserver/support/ClientFrame.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QtEndian>

namespace devservertest {

namespace {
// Opcodes of RFC 6455 frames, found in the low four bits of a frame's first byte.
constexpr int kTextFrame = 0x1;
constexpr int kBinaryFrame = 0x2;
constexpr int kCloseFrame = 0x8;
} // namespace

RawHubLink::RawHubLink(const QString& path)
{
    const QUrl url = hubUrl(path);
    m_socket.connectToHost(url.host(), quint16(url.port()));
    // On a failed connect nothing is sent and m_open stays false.
    if (!m_socket.waitForConnected(5000))
        return;
    m_socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: " + url.host().toLatin1()
                   + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QDeadlineTimer deadline(5000);
    // Reads until the blank line ending the headers is buffered, or a read finds nothing before
    // the deadline.
    while (!m_buffer.contains("\r\n\r\n") && readSome(int(deadline.remainingTime()))) {
    }
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    // Open only with a complete header block starting "HTTP/1.1 101". Bytes after the blank line
    // may already be frames and stay in the buffer; without a blank line everything read is
    // discarded.
    m_open = end > 0 && m_buffer.startsWith("HTTP/1.1 101");
    m_buffer.remove(0, end < 0 ? m_buffer.size() : end + 4);
}

bool RawHubLink::readSome(int waitMs)
{
    // Reads only when nothing is pending. qMax turns an expired deadline's 0, or the -1 of a
    // deadline that never expires, into 1 ms, so the wait can never be endless.
    if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(qMax(1, waitMs)))
        return false;
    m_buffer += m_socket.readAll();
    return true;
}

void RawHubLink::sendText(const QByteArray& text)
{
    // 0x80 sets FIN: a whole, unfragmented text frame.
    sendFrame(0x80 | kTextFrame, text);
}

void RawHubLink::sendFrame(quint8 firstByte, const QByteArray& payload, bool masked)
{
    m_socket.write(clientFrame(firstByte, payload, masked));
    m_socket.waitForBytesWritten(5000);
}

std::optional<QByteArray> RawHubLink::waitFrame(int opcode, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    int arrived = 0;
    QByteArray payload;
    do {
        // Frames already buffered are checked before reading, so one that came in with an earlier
        // read is found without waiting.
        while (takeFrame(&arrived, &payload)) {
            if (arrived == opcode)
                return payload;
        }
    } while (!deadline.hasExpired() && readSome(int(qMax<qint64>(1, deadline.remainingTime()))));
    return std::nullopt;
}

QJsonObject RawHubLink::call(int id, const QJsonObject& request)
{
    QJsonObject withId = request;
    // Replies are matched on this id, so events and replies to other ids that arrive in between
    // are skipped.
    withId.insert("id", id);
    sendText(QJsonDocument(withId).toJson(QJsonDocument::Compact));
    QDeadlineTimer deadline(5000);
    int opcode = 0;
    QByteArray payload;
    while (!deadline.hasExpired()) {
        while (takeFrame(&opcode, &payload)) {
            // A payload that is not JSON parses to an empty object.
            const QJsonObject reply = QJsonDocument::fromJson(payload).object();
            if (opcode == kTextFrame && reply.value("id").toInt() == id)
                return reply;
        }
        if (!readSome(int(deadline.remainingTime())))
            break;
    }
    // Reached on the deadline or on a read that found nothing.
    return {{"code", -1}};
}

bool RawHubLink::takeFrame(int* opcode, QByteArray* payload)
{
    // Server frames carry a 2-byte header plus a 2- or 8-byte extended length: a 300-byte payload
    // has 126 in the second byte, then 0x012C, so header is 4.
    if (m_buffer.size() < 2)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(m_buffer.constData());
    qint64 length = bytes[1] & 0x7F;
    qsizetype header = 2;
    if (length == 126) {
        if (m_buffer.size() < 4)
            return false;
        length = qFromBigEndian<quint16>(bytes + 2);
        header = 4;
    } else if (length == 127) {
        if (m_buffer.size() < 10)
            return false;
        length = qint64(qFromBigEndian<quint64>(bytes + 2));
        header = 10;
    }
    // An incomplete frame leaves the buffer as it is, so a later read can complete it.
    if (m_buffer.size() < header + length)
        return false;
    *opcode = bytes[0] & 0x0F;
    *payload = m_buffer.mid(header, length);
    m_buffer.remove(0, header + length);
    return true;
}

void RawHubLink::stopReading()
{
    // QAbstractSocket stops taking data from the system once its read buffer is full; one byte
    // fills it at once.
    m_socket.setReadBufferSize(1);
}

int RawHubLink::countBinaryFrames(int waitMs)
{
    // 0 means no limit, undoing stopReading so everything pending is read.
    m_socket.setReadBufferSize(0);
    int count = 0;
    QDeadlineTimer deadline(waitMs);
    int opcode = 0;
    QByteArray payload;
    do {
        while (takeFrame(&opcode, &payload))
            count += opcode == kBinaryFrame ? 1 : 0;
    } while (readSome(int(qMin<qint64>(200, deadline.remainingTime()))) && !deadline.hasExpired());
    return count;
}

int RawHubLink::waitClosed(int waitMs)
{
    m_socket.setReadBufferSize(0);
    QDeadlineTimer deadline(waitMs);
    int opcode = 0;
    QByteArray payload;
    while (true) {
        while (takeFrame(&opcode, &payload)) {
            // A close payload begins with the big-endian two-byte code; a close frame without one
            // gives 0.
            if (opcode == kCloseFrame)
                return payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 0;
        }
        // Checked after the buffered frames, so a close frame read just before the disconnect
        // still yields its code.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return 0;
        if (deadline.hasExpired())
            return -1;
        readSome(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace devservertest
