#pragma once
// The frames of a WebSocket link as its server reads and writes them: bytes
// from the client go in as they arrive, split anywhere, and whole messages
// and control frames come out. The reader holds the client to the rules a
// server must enforce and names the close code of the first rule broken:
//
//     WebSocketFrames reader(64 * 1024);
//     for (const WebSocketFrames::Message& message : reader.feed(bytes)) {
//         if (message.kind == WebSocketFrames::Kind::Failed)
//             ... close with message.code and drop the link ...
//     }
//     socket->write(WebSocketFrames::encode(WebSocketFrames::Opcode::Text, "{}"));
//
// - every client frame is masked; reserved bits are 0 (no extension is
//   ever agreed); opcodes are the six defined ones: else 1002;
// - control frames (close, ping, pong) carry at most 125 bytes and are never
//   fragmented, but may come between the fragments of a message: else 1002;
// - a continuation frame only follows an unfinished text or binary frame,
//   and a new message never starts inside another: else 1002;
// - a message (all its fragments) over the size limit: 1009, judged from the
//   frame headers before the payload is read;
// - a text message or a close reason that is not valid UTF-8: 1007;
// - a close frame's payload is empty or a valid code and its reason: else
//   1002.
// After a close frame or a failure the reader reads nothing more. It buffers
// what it was fed and has not taken apart yet, and a message up to the
// limit.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <limits>

namespace devserver {

class WebSocketFrames {
public:
    enum class Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };
    enum class Kind { Text, Binary, Ping, Pong, Close, Failed };

    // Close codes a server sends or reads.
    static constexpr quint16 kNormalClosure = 1000;
    static constexpr quint16 kNoStatus = 1005; // a close frame without a code (never sent)
    static constexpr quint16 kProtocolError = 1002;
    static constexpr quint16 kInvalidPayload = 1007;
    static constexpr quint16 kPolicyViolated = 1008;
    static constexpr quint16 kTooBig = 1009;
    static constexpr qsizetype kMaxControlPayload = 125;

    struct Message {
        Kind kind = Kind::Failed;
        // Text (valid UTF-8), binary or ping/pong payload; a close's reason;
        // why a failure happened.
        QByteArray payload;
        // A close's code (kNoStatus when it had none); a failure's close code.
        quint16 code = 0;
    };

    explicit WebSocketFrames(qint64 maxMessageBytes);

    void setMaxMessageBytes(qint64 bytes) { m_maxMessage = bytes; }
    // Reads these bytes; the messages and control frames they completed, in
    // order, at most maxFrames of them: the frames after those wait in the
    // reader for the next feed, with or without new bytes. A close or a
    // failure is the last thing it ever returns.
    QList<Message> feed(QByteArrayView bytes, qsizetype maxFrames = std::numeric_limits<qsizetype>::max());
    // The last feed stopped at maxFrames with more bytes left to take apart.
    bool hasMore() const { return m_hasMore; }
    bool isFinished() const { return m_finished; }

    // One unmasked, unfragmented frame, as a server sends it.
    static QByteArray encode(Opcode opcode, QByteArrayView payload);
    // A close frame with this code and reason (cut to fit a control frame).
    static QByteArray encodeClose(quint16 code, QByteArrayView reason);
    // Whether a peer may send this close code.
    static bool isValidCloseCode(quint16 code);

private:
    struct Header {
        bool fin = false;
        quint8 opcode = 0;
        qint64 length = 0;
        char mask[4] = {};
        qsizetype size = 0;
    };

    // The header at the front of these pending bytes, once whole; failures
    // are told as soon as the bytes that show them are in.
    enum class HeaderState { Incomplete, Whole, Failed };
    HeaderState readHeader(QByteArrayView pending, Header* header, QList<Message>* out);
    void takeFrame(const Header& header, QByteArray payload, QList<Message>* out);
    void takeClose(const QByteArray& payload, QList<Message>* out);
    HeaderState refuseHeader(quint16 code, const char* why, QList<Message>* out);
    void fail(quint16 code, const char* why, QList<Message>* out);

    qint64 m_maxMessage;
    QByteArray m_pending;
    QByteArray m_message;
    Opcode m_messageOpcode = Opcode::Continuation; // Continuation: no message under way
    bool m_finished = false;
    bool m_hasMore = false;
};

} // namespace devserver
