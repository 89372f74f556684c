/*
 * Turns the bytes a WebSocket client sends into whole messages, and builds the server's frames.
 * feed adds the bytes to a pending buffer, reads each frame header, removes the mask from the
 * payload and hands the frame to takeFrame. takeFrame joins text and binary fragments into one
 * message and passes control frames on at once. A Close frame or any protocol error sets
 * m_finished, after which feed returns nothing. Errors are reported in the output as a Failed
 * message carrying a close code and a reason. encode and encodeClose build single, final, unmasked
 * frames.
 */
#include "devserver/WebSocketFrames.h"

#include <QtEndian>

namespace devserver {

namespace {

// Bit masks for the first two header bytes. The values 126 and 127 in the 7-bit length field mean
// that a 16-bit or a 64-bit length follows.
constexpr quint8 kFinBit = 0x80;
constexpr quint8 kReservedBits = 0x70;
constexpr quint8 kOpcodeBits = 0x0F;
constexpr quint8 kMaskBit = 0x80;
constexpr quint8 kLengthBits = 0x7F;
constexpr quint8 kLength16 = 126;
constexpr quint8 kLength64 = 127;

bool isControl(quint8 opcode)
{
    // Opcodes 8 to 15 are control frames.
    return (opcode & 0x08) != 0;
}

bool isKnown(quint8 opcode)
{
    // Any value that is not one of the six named opcodes, such as 3 to 7 or 11 to 15, is refused.
    switch (WebSocketFrames::Opcode(opcode)) {
    case WebSocketFrames::Opcode::Continuation:
    case WebSocketFrames::Opcode::Text:
    case WebSocketFrames::Opcode::Binary:
    case WebSocketFrames::Opcode::Close:
    case WebSocketFrames::Opcode::Ping:
    case WebSocketFrames::Opcode::Pong:
        return true;
    }
    return false;
}

} // namespace

WebSocketFrames::WebSocketFrames(qint64 maxMessageBytes) : m_maxMessage(maxMessageBytes) {}

bool WebSocketFrames::isValidCloseCode(quint16 code)
{
    // 1004-1006 and 1015 are never sent on the wire; 1016-2999 are not
    // assigned; 3000-4999 are for libraries and applications.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

QList<WebSocketFrames::Message> WebSocketFrames::feed(QByteArrayView bytes, qsizetype maxFrames)
{
    QList<Message> out;
    if (m_finished)
        return out;
    m_pending.append(bytes);
    // Frames are taken from the front; the buffer is moved once per feed.
    qsizetype taken = 0;
    qsizetype frames = 0;
    // maxFrames caps the work done in one call. m_hasMore records that the cap, not a lack of
    // bytes, stopped the loop while bytes remained.
    while (!m_finished && frames < maxFrames) {
        const QByteArrayView rest = QByteArrayView(m_pending).sliced(taken);
        Header header;
        // The loop stops when the header or the payload is still incomplete, or when readHeader
        // failed and has already appended the Failed message.
        if (readHeader(rest, &header, &out) != HeaderState::Whole || rest.size() - header.size < header.length)
            break;
        QByteArray payload = rest.sliced(header.size, header.length).toByteArray();
        taken += header.size + header.length;
        ++frames;
        // Each payload byte is XORed with key byte i mod 4; for example, byte 5 uses mask[1].
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(payload[i] ^ header.mask[i % 4]);
        takeFrame(header, std::move(payload), &out);
    }
    if (m_finished)
        m_pending.clear();
    else
        m_pending.remove(0, taken);
    m_hasMore = frames == maxFrames && !m_pending.isEmpty();
    return out;
}

WebSocketFrames::HeaderState WebSocketFrames::readHeader(QByteArrayView pending, Header* header, QList<Message>* out)
{
    if (pending.size() < 2)
        return HeaderState::Incomplete;
    const auto* bytes = reinterpret_cast<const uchar*>(pending.data());
    header->fin = (bytes[0] & kFinBit) != 0;
    header->opcode = bytes[0] & kOpcodeBits;
    const quint8 shortLength = bytes[1] & kLengthBits;
    if ((bytes[0] & kReservedBits) != 0)
        return refuseHeader(kProtocolError, "reserved bits set", out);
    if (!isKnown(header->opcode))
        return refuseHeader(kProtocolError, "unknown opcode", out);
    if ((bytes[1] & kMaskBit) == 0)
        return refuseHeader(kProtocolError, "client frame not masked", out);
    if (isControl(header->opcode) && (!header->fin || shortLength > kMaxControlPayload))
        return refuseHeader(kProtocolError, "bad control frame", out);
    const bool continues = header->opcode == quint8(Opcode::Continuation);
    // Continuation frames are allowed only while a message is open, and a new Text or Binary frame
    // only when none is; control frames may arrive between fragments.
    if (!isControl(header->opcode) && continues == (m_messageOpcode == Opcode::Continuation))
        return refuseHeader(kProtocolError, continues ? "nothing to continue" : "message inside a message", out);

    const qsizetype lengthBytes = shortLength == kLength16 ? 2 : shortLength == kLength64 ? 8 : 0;
    // The size always includes the 4-byte mask key, because unmasked frames were refused above.
    header->size = 2 + lengthBytes + 4;
    // Only the length bytes are needed here, so a message that is too big is refused before the
    // mask bytes arrive.
    if (pending.size() < 2 + lengthBytes)
        return HeaderState::Incomplete;
    if (shortLength == kLength16) {
        header->length = qFromBigEndian<quint16>(bytes + 2);
    } else if (shortLength == kLength64) {
        const quint64 length = qFromBigEndian<quint64>(bytes + 2);
        // A 64-bit length with its top bit set is refused, so the length fits in qint64.
        if (length >> 63)
            return refuseHeader(kProtocolError, "bad length", out);
        header->length = qint64(length);
    } else {
        header->length = shortLength;
    }
    // The limit counts the bytes of the current message already held, and is written as a
    // subtraction. For example, with a limit of 1000 and 900 bytes held, a 200-byte continuation
    // is refused with kTooBig.
    if (!isControl(header->opcode) && header->length > m_maxMessage - m_message.size())
        return refuseHeader(kTooBig, "message too big", out);
    if (pending.size() < header->size)
        return HeaderState::Incomplete;
    std::copy_n(pending.data() + 2 + lengthBytes, 4, header->mask);
    return HeaderState::Whole;
}

void WebSocketFrames::takeFrame(const Header& header, QByteArray payload, QList<Message>* out)
{
    switch (Opcode(header.opcode)) {
    case Opcode::Ping:
        out->append({Kind::Ping, std::move(payload), 0});
        return;
    case Opcode::Pong:
        out->append({Kind::Pong, std::move(payload), 0});
        return;
    case Opcode::Close:
        return takeClose(payload, out);
    case Opcode::Text:
    case Opcode::Binary:
        m_messageOpcode = Opcode(header.opcode);
        m_message = std::move(payload);
        break;
    case Opcode::Continuation:
        m_message.append(payload);
        break;
    }
    // Fragments that are not final wait in m_message; the final one closes the message state
    // before the UTF-8 check.
    if (!header.fin)
        return;
    const bool text = m_messageOpcode == Opcode::Text;
    m_messageOpcode = Opcode::Continuation;
    // UTF-8 is checked on the whole message because one character may span two fragments.
    if (text && !QByteArrayView(m_message).isValidUtf8())
        return fail(kInvalidPayload, "text not UTF-8", out);
    out->append({text ? Kind::Text : Kind::Binary, std::exchange(m_message, {}), 0});
}

void WebSocketFrames::takeClose(const QByteArray& payload, QList<Message>* out)
{
    // An empty Close frame reports kNoStatus. A one-byte payload cannot hold a code and is
    // refused.
    if (payload.isEmpty()) {
        out->append({Kind::Close, {}, kNoStatus});
        m_finished = true;
        return;
    }
    if (payload.size() < 2)
        return fail(kProtocolError, "bad close frame", out);
    const quint16 code = qFromBigEndian<quint16>(payload.constData());
    if (!isValidCloseCode(code))
        return fail(kProtocolError, "bad close code", out);
    const QByteArray reason = payload.mid(2);
    if (!QByteArrayView(reason).isValidUtf8())
        return fail(kInvalidPayload, "close reason not UTF-8", out);
    out->append({Kind::Close, reason, code});
    m_finished = true;
}

WebSocketFrames::HeaderState WebSocketFrames::refuseHeader(quint16 code, const char* why, QList<Message>* out)
{
    fail(code, why, out);
    return HeaderState::Failed;
}

void WebSocketFrames::fail(quint16 code, const char* why, QList<Message>* out)
{
    out->append({Kind::Failed, QByteArray(why), code});
    m_finished = true;
    // Any partly joined message is dropped along with the stream.
    m_message.clear();
}

QByteArray WebSocketFrames::encode(Opcode opcode, QByteArrayView payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    frame.append(char(kFinBit | quint8(opcode)));
    // The payload length is sent in 7 bits below 126, in 2 extra bytes up to 65535, and in 8 extra
    // bytes above that. For example, a 300-byte payload gets a 4-byte header; the reserve of 10
    // covers the longest unmasked header.
    if (payload.size() < kLength16) {
        frame.append(char(payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.append(char(kLength16));
        char length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        frame.append(length, 2);
    } else {
        frame.append(char(kLength64));
        char length[8];
        qToBigEndian<quint64>(quint64(payload.size()), length);
        frame.append(length, 8);
    }
    frame.append(payload);
    return frame;
}

QByteArray WebSocketFrames::encodeClose(quint16 code, QByteArrayView reason)
{
    char payload[kMaxControlPayload];
    qToBigEndian<quint16>(code, payload);
    // Cut on a character boundary, so the reason stays UTF-8.
    qsizetype length = qMin<qsizetype>(reason.size(), kMaxControlPayload - 2);
    // Steps back over continuation bytes of the form 10xxxxxx, so the cut never splits a
    // multi-byte character.
    while (length < reason.size() && length > 0 && (quint8(reason[length]) & 0xC0) == 0x80)
        --length;
    std::copy_n(reason.data(), length, payload + 2);
    return encode(Opcode::Close, QByteArrayView(payload, 2 + length));
}

} // namespace devserver
