#pragma once
// A WebSocket link to a hub written frame by frame over a plain TCP socket,
// for what a well-behaved client never does: stop reading. Synchronous, on
// the test's thread.
#include <QByteArray>
#include <QJsonObject>
#include <QTcpSocket>

#include <optional>

namespace devservertest {

class RawHubLink {
public:
    // Connects to a hub path of the shared server and completes the
    // handshake.
    explicit RawHubLink(const QString& path);

    bool isOpen() const { return m_open; }
    // A text frame, masked as the protocol demands.
    void sendText(const QByteArray& text);
    // Any frame: its first byte (FIN, reserved bits, opcode) and payload,
    // masked or not.
    void sendFrame(quint8 firstByte, const QByteArray& payload, bool masked = true);
    // Reads until a frame with this opcode arrives or waitMs pass; its
    // payload, or nothing.
    std::optional<QByteArray> waitFrame(int opcode, int waitMs);
    // A request with this id; its reply, or {"code": -1} when none came.
    QJsonObject call(int id, const QJsonObject& request);
    // Stops taking bytes from the socket: what the hub sends piles up in
    // the kernel's buffers and then in the hub.
    void stopReading();
    // Reads frames for waitMs; the number of binary frames among them.
    int countBinaryFrames(int waitMs);
    // Reads until the hub closes the link or waitMs pass: its close code,
    // 0 for a link dropped without a close frame, -1 while still open.
    int waitClosed(int waitMs);

private:
    // One whole frame from what was read (opcode and payload), if there is one.
    bool takeFrame(int* opcode, QByteArray* payload);
    bool readSome(int waitMs);

    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_open = false;
};

} // namespace devservertest
