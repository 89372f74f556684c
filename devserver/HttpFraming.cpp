/*
 * Runs the byte-level state machine. feed() skips over body and chunk-data bytes in bulk and hands
 * every other byte to step(). step() builds one line in m_line and passes each finished line
 * through endLine() to the parser for the current part. requestLine() and headerLine() fill the
 * Head and the framing fields. endHead() chooses a body, chunks, an upgrade or an immediate end.
 * finishRequest() resets the per-request fields for the next request on the link. refuse() is
 * final: feed() reads nothing after it.
 */
#include "devserver/HttpFraming.h"

#include "devserver/FormCodec.h"

#include <QList>

#include <algorithm>

namespace devserver {

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The punctuation allowed in an HTTP token, besides letters and digits.
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

} // namespace

HttpFraming::HttpFraming(qint64 maxBodyBytes) : m_maxBody(maxBodyBytes) {}

HttpFraming::State HttpFraming::feed(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The upgrade finished on the previous byte, so this byte and the rest of the chunk belong
        // to the new protocol.
        if (m_state == State::Upgraded) {
            m_afterUpgrade = bytes.size() - i;
            break;
        }
        if (m_state == State::Refused)
            break;
        if (m_part == Part::Body || m_part == Part::ChunkData) {
            // Body bytes are counted, not looked at.
            const qint64 taken = qMin<qint64>(m_remaining, bytes.size() - i);
            m_remaining -= taken;
            // Minus one because the loop's ++i moves past the last byte taken.
            i += taken - 1;
            if (m_remaining == 0) {
                if (m_part == Part::Body)
                    finishRequest();
                else
                    m_part = Part::ChunkEnd;
            }
            continue;
        }
        step(bytes[i]);
    }
    return m_state;
}

void HttpFraming::step(char c)
{
    if (m_part == Part::RequestLine) {
        // The first bytes of a request name its method: anything else (a TLS
        // hello, a stray blank line) is refused at once.
        if (m_line.isEmpty() && !isTokenChar(c))
            return refuse(400);
        // Set on every request-line byte, so the state leaves Idle as soon as a request begins.
        m_state = State::InRequest;
    }
    if (m_part == Part::ChunkEnd) {
        // The two bytes after a chunk's data end it; anything else means the
        // chunk is longer than it said.
        if (c == '\r' && !m_sawCarriageReturn) {
            m_sawCarriageReturn = true;
            return;
        }
        if (c != '\n')
            return refuse(400);
        m_sawCarriageReturn = false;
        m_part = Part::ChunkSize;
        return;
    }
    // Chunk-size lines do not count toward the header limit; only kMaxLineBytes bounds them.
    if (m_part == Part::RequestLine || m_part == Part::Header || m_part == Part::Trailer) {
        if (++m_headBytes > kMaxHeadBytes)
            return refuse(431);
    }
    // A bare LF ends a line as well as CRLF.
    if (c == '\n')
        return endLine();
    if (m_sawCarriageReturn || c == '\0')
        return refuse(400); // a CR inside a line, or a NUL
    if (c == '\r') {
        m_sawCarriageReturn = true;
        return;
    }
    if (m_line.size() >= kMaxLineBytes)
        return refuse(m_part == Part::RequestLine ? 414 : 431);
    m_line.append(c);
}

void HttpFraming::endLine()
{
    m_sawCarriageReturn = false;
    switch (m_part) {
    case Part::RequestLine:
        requestLine();
        break;
    case Part::Header:
        headerLine();
        break;
    case Part::ChunkSize:
        chunkSizeLine();
        break;
    case Part::Trailer:
        // Non-empty trailer lines are read and dropped; only the empty line ends the request.
        if (m_line.isEmpty())
            finishRequest();
        break;
    default:
        break;
    }
    m_line.clear();
}

void HttpFraming::requestLine()
{
    // Splitting on single spaces makes a doubled space produce an empty word, so the count is not
    // 3 and the line is refused.
    const QList<QByteArray> words = m_line.split(' ');
    if (words.size() != 3 || !isToken(words.at(0)) || words.at(1).isEmpty()
        || (words.at(2) != "HTTP/1.1" && words.at(2) != "HTTP/1.0"))
        return refuse(400);
    // Head is reset here for each request, so upgradeHead() describes only the latest one.
    m_head = Head();
    m_head.method = words.at(0);
    m_head.target = words.at(1);
    m_head.version = words.at(2);
    m_part = Part::Header;
}

void HttpFraming::headerLine()
{
    if (m_line.isEmpty())
        return endHead();
    const qsizetype colon = m_line.indexOf(':');
    // The name must be non-empty and a token, so a space before the colon is refused.
    if (colon <= 0 || !isToken(QByteArrayView(m_line).first(colon)))
        return refuse(400);
    const QByteArray name = m_line.left(colon).toLower();
    const QByteArray value = m_line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // Signs, spaces and other characters give 400. A repeated Content-Length is accepted only
        // with the same value.
        const bool digitsOnly = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digitsOnly || (m_contentLength >= 0 && m_contentLength != length))
            return refuse(400);
        // Here !ok can only mean too many digits for qint64, so the request is treated as too
        // large (413).
        if (!ok || length > m_maxBody)
            return refuse(413);
        m_contentLength = length;
    } else if (name == "transfer-encoding") {
        // Any coding other than plain "chunked", or a second Transfer-Encoding header, gets 501.
        if (value.toLower() != "chunked" || m_chunked)
            return refuse(501);
        m_chunked = true;
    } else if (name == "upgrade") {
        // The last Upgrade header decides, while every value is kept in the Head.
        m_upgrade = value.toLower() == "websocket";
        keepHeader(&m_head.upgrade, value);
    } else if (name == "connection") {
        keepHeader(&m_head.connection, value);
    } else if (name == "host") {
        m_head.hasHost = true;
        keepHeader(&m_head.host, value);
    } else if (name == "sec-websocket-key") {
        keepHeader(&m_head.webSocketKey, value);
    } else if (name == "sec-websocket-version") {
        keepHeader(&m_head.webSocketVersion, value);
    }
}

void HttpFraming::keepHeader(QByteArray* kept, const QByteArray& value)
{
    // Bounded by the header block's limit, like every line.
    if (!kept->isEmpty())
        kept->append(", ");
    kept->append(value);
}

void HttpFraming::endHead()
{
    // A request that declares both a length and chunked coding is refused.
    if (m_chunked && m_contentLength >= 0)
        return refuse(400);
    // An upgrade counts only without a body: no Content-Length, or a length of 0. The request is
    // counted as completed before the link switches protocol.
    if (m_upgrade && !m_chunked && m_contentLength <= 0) {
        ++m_completed;
        m_state = State::Upgraded;
        return;
    }
    // Reset here rather than in finishRequest(), so declaredBodyBytes() still reports the last
    // body between requests.
    m_bodyBytes = 0;
    if (m_chunked) {
        m_part = Part::ChunkSize;
    } else if (m_contentLength > 0) {
        m_remaining = m_contentLength;
        m_part = Part::Body;
    } else {
        finishRequest();
    }
}

void HttpFraming::chunkSizeLine()
{
    // Hex digits, then perhaps ";extensions" (ignored).
    const qsizetype semicolon = m_line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? m_line : m_line.left(semicolon)).trimmed();
    // More than 16 hex digits is refused before any arithmetic.
    if (digits.isEmpty() || digits.size() > 16)
        return refuse(400);
    qint64 size = 0;
    for (char c : digits) {
        const int value = FormCodec::hexValue(c);
        if (value < 0)
            return refuse(400);
        size = size * 16 + value;
        // Checking after each digit keeps size within m_maxBody before the next multiplication.
        // For example, "1a" gives 26.
        if (size > m_maxBody)
            return refuse(413);
    }
    // The limit applies to the sum of all chunks, not to each chunk alone.
    m_bodyBytes += size;
    if (m_bodyBytes > m_maxBody)
        return refuse(413);
    // The zero-size chunk ends the data, and a trailer block follows.
    if (size == 0) {
        m_part = Part::Trailer;
        return;
    }
    m_remaining = size;
    m_part = Part::ChunkData;
}

void HttpFraming::refuse(int status)
{
    m_state = State::Refused;
    m_refusal = status;
    m_line.clear();
}

void HttpFraming::finishRequest()
{
    ++m_completed;
    // Back to Idle until the first byte of the next request on the link.
    m_state = State::Idle;
    m_part = Part::RequestLine;
    m_line.clear();
    m_headBytes = 0;
    m_contentLength = -1;
    m_chunked = false;
    m_upgrade = false;
    m_remaining = 0;
}

} // namespace devserver
