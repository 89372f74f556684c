#pragma once
// Follows the framing of the HTTP/1.1 requests on one link, byte by byte, as
// they arrive and before anything buffers them: where a request line, a
// header block and a body (by Content-Length or chunked) begin and end. It
// keeps nothing of what it reads but one line at a time, and it judges as
// early as it can: a request line that starts with a byte no method has, a
// line or a header block over its limit, a declared body over its limit, a
// bad chunk size or a chunk longer than declared are refused at the byte
// that shows it. A WebSocket upgrade ends the HTTP part of the link; of its
// request the framing keeps the request line and the headers the upgrade is
// judged by (Head).
#include <QByteArray>
#include <QByteArrayView>

namespace devserver {

class HttpFraming {
public:
    static constexpr qsizetype kMaxLineBytes = 8 * 1024;
    static constexpr qsizetype kMaxHeadBytes = 32 * 1024;

    enum class State { Idle, InRequest, Upgraded, Refused };

    // What an upgrade request said; headers given twice are joined with ", ".
    struct Head {
        QByteArray method;
        QByteArray target;
        QByteArray version;
        QByteArray host;
        QByteArray upgrade;
        QByteArray connection;
        QByteArray webSocketKey;
        QByteArray webSocketVersion;
        bool hasHost = false;
    };

    explicit HttpFraming(qint64 maxBodyBytes);

    // Reads these bytes of the link; the state after them. Bytes after an
    // upgrade or a refusal are not looked at.
    State feed(QByteArrayView bytes);

    State state() const { return m_state; }
    // The HTTP status of a refusal (400, 413, 414, 431, 501).
    int refusalStatus() const { return m_refusal; }
    // A request's head has been read and its body is arriving.
    bool inBody() const { return m_state == State::InRequest && m_part != Part::RequestLine && m_part != Part::Header; }
    // A request's line and headers are arriving.
    bool inHead() const { return m_state == State::InRequest && (m_part == Part::RequestLine || m_part == Part::Header); }
    // The body under way says it has this many bytes: its Content-Length,
    // or its chunks' sizes so far.
    qint64 declaredBodyBytes() const { return m_contentLength >= 0 ? m_contentLength : m_bodyBytes; }
    // Requests read whole so far.
    int completedRequests() const { return m_completed; }
    // Once Upgraded: the request that asked for it, and how many bytes of
    // the last feed came after its end (they belong to the new protocol).
    const Head& upgradeHead() const { return m_head; }
    qsizetype bytesAfterUpgrade() const { return m_afterUpgrade; }

private:
    enum class Part { RequestLine, Header, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

    void step(char c);
    void endLine();
    void requestLine();
    void headerLine();
    void keepHeader(QByteArray* kept, const QByteArray& value);
    void endHead();
    void chunkSizeLine();
    void refuse(int status);
    void finishRequest();

    qint64 m_maxBody;
    State m_state = State::Idle;
    Part m_part = Part::RequestLine;
    int m_refusal = 0;
    int m_completed = 0;
    QByteArray m_line;
    bool m_sawCarriageReturn = false;
    qsizetype m_headBytes = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    bool m_upgrade = false;
    qint64 m_remaining = 0;
    qint64 m_bodyBytes = 0;
    Head m_head;
    qsizetype m_afterUpgrade = 0;
};

} // namespace devserver
