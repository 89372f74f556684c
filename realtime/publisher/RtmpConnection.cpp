/*
 * Runs one librtmp publishing session on a socket it connects itself, so that the TCP connect has
 * a time-out and a stop can cut it short; librtmp then does the handshake and the publish.
 * sendHeaders() and sendAudio() go through sendPacket() and one reused RTMPPacket. trySendAudio()
 * builds the chunks itself and writes them with one non-blocking send, keeping any unwritten tail
 * in m_unsent. Every blocking write and every read calls flushUnsent() first, so bytes keep their
 * order on the wire.
 */
#include "realtime/publisher/RtmpConnection.h"

#include "realtime/publisher/FlvTags.h"

#include <spdlog/spdlog.h>

#include <librtmp/rtmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kAudioChannel = 0x04;
constexpr int kControlChannel = 0x02;
constexpr milliseconds kPollSlice{100};

std::string errnoText(int error)
{
    return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")";
}

// Waits for a non-blocking connect; 0 when it went through, else -1 with
// errno set.
int awaitConnect(int fd, milliseconds timeout, RtmpConnection::Owner& owner)
{
    const auto deadline = Clock::now() + timeout;
    // Preset so that a wait ending by the deadline or by a stop returns -1 with ETIMEDOUT.
    errno = ETIMEDOUT;
    // Polling in 100 ms slices lets a stop end the wait within one slice; a 5000 ms time-out takes
    // at most about fifty polls.
    while (Clock::now() < deadline && !owner.isStopping()) {
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, int(kPollSlice.count())) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            errno = error;
            return error == 0 ? 0 : -1;
        }
    }
    return -1;
}

void setTimeouts(int fd, milliseconds timeout)
{
    timeval tv{};
    tv.tv_sec = timeout.count() / 1000;
    tv.tv_usec = (timeout.count() % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

RtmpConnection::RtmpConnection(QByteArray url, std::string logAddress, milliseconds timeout, Owner& owner)
    : m_url(std::move(url)), m_logAddress(std::move(logAddress)), m_timeout(timeout), m_owner(owner)
{
    // Gives m_url bytes that no other QByteArray shares, so the pointers RTMP_SetupURL keeps point
    // into a buffer only this object owns.
    m_url.detach();
}

RtmpConnection::~RtmpConnection()
{
    if (m_packet) {
        RTMPPacket_Free(m_packet);
        delete m_packet;
    }
    if (!m_rtmp)
        return;
    // Tells the owner first, so it drops the descriptor before RTMP_Close closes it and a stop can
    // no longer shut that descriptor down.
    m_owner.handshakeEnds();
    RTMP_Close(m_rtmp);
    RTMP_Free(m_rtmp);
}

bool RtmpConnection::open()
{
    m_rtmp = RTMP_Alloc();
    if (!m_rtmp)
        return false;
    RTMP_Init(m_rtmp);
    if (!RTMP_SetupURL(m_rtmp, m_url.data())) {
        spdlog::warn("【推流】push address not understood: {}", m_logAddress);
        return false;
    }
    RTMP_EnableWrite(m_rtmp);
    // Link.timeout is in whole seconds and is at least 1: 5000 ms gives 5, and 500 ms gives 1.
    m_rtmp->Link.timeout = int(std::max<qint64>(1, m_timeout.count() / 1000));
    const AVal& hostName = m_rtmp->Link.hostname;
    const std::string host(hostName.av_val ? hostName.av_val : "", std::size_t(std::max(0, hostName.av_len)));
    int port = m_rtmp->Link.port;
    if (port == 0)
        port = (m_rtmp->Link.protocol & RTMP_FEATURE_SSL) ? 443 : 1935;
    // The socket is connected here rather than by librtmp, so the connect honours m_timeout and
    // isStopping(). librtmp receives it through m_sb.sb_socket, and RTMP_Connect1 does the
    // handshake on it.
    const int fd = connectSocket(host, port);
    // When handshakeBegins() refuses, a stop came first and the owner has already closed fd.
    if (fd < 0 || !m_owner.handshakeBegins(fd))
        return false;
    setTimeouts(fd, m_timeout);
    m_rtmp->m_sb.sb_socket = fd;
    if (!RTMP_Connect1(m_rtmp, nullptr)) {
        spdlog::warn("【推流】RTMP handshake with {} failed: {}", m_logAddress, errnoText(errno));
        return false;
    }
    if (!RTMP_ConnectStream(m_rtmp, 0)) {
        spdlog::warn("【推流】publishing {} refused (unknown application or stream in use?)", m_logAddress);
        return false;
    }
    // Once this returns, the owner's interrupt no longer shuts the socket down; on the failure
    // returns above, the destructor makes this call instead.
    m_owner.handshakeEnds();
    return true;
}

int RtmpConnection::connectSocket(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        spdlog::warn("【推流】cannot resolve {}: {}", host, gai_strerror(rc));
        return -1;
    }
    int connected = -1;
    int lastError = 0;
    // AF_UNSPEC may yield both IPv6 and IPv4 addresses; each is tried in turn until one connects,
    // and the error of the last failure is the one logged.
    for (addrinfo* ai = found; ai && connected < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int result = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (result < 0 && errno == EINPROGRESS)
            result = awaitConnect(fd, m_timeout, m_owner);
        if (result == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            connected = fd;
        } else {
            lastError = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (connected < 0)
        spdlog::warn("【推流】TCP connect to {}:{} failed: {}", host, port, errnoText(lastError));
    return connected;
}

bool RtmpConnection::sendPacket(quint8 type, int channel, quint32 timestamp, const QByteArray& body, bool toStream)
{
    // A tail left by trySendAudio() must reach the server before any other message, or the chunk
    // stream would be broken in the middle of a message.
    if (!flushUnsent())
        return false;
    const auto size = quint32(body.size());
    if (!m_packet) {
        m_packet = new RTMPPacket;
        RTMPPacket_Reset(m_packet);
        m_packet->m_body = nullptr;
    }
    // The buffer only grows and is never smaller than one chunk: a 300-byte body allocates 4096
    // bytes, and a later 5000-byte body reallocates it to 5000.
    if (size > m_packetCapacity || !m_packet->m_body) {
        // librtmp writes the chunk header into the bytes before m_body, so
        // the body must come from RTMPPacket_Alloc.
        RTMPPacket_Free(m_packet);
        m_packetCapacity = 0;
        if (!RTMPPacket_Alloc(m_packet, std::max<quint32>(size, kOutChunkSize)))
            return false;
        m_packetCapacity = std::max<quint32>(size, kOutChunkSize);
    }
    std::memcpy(m_packet->m_body, body.constData(), size);
    m_packet->m_nBodySize = size;
    m_packet->m_packetType = type;
    m_packet->m_nChannel = channel;
    // A full header with the absolute time on every packet: the stock
    // librtmp mishandles relative and extended times on shorter headers.
    m_packet->m_headerType = RTMP_PACKET_SIZE_LARGE;
    m_packet->m_nTimeStamp = timestamp;
    m_packet->m_hasAbsTimestamp = 1;
    // This is the message stream id: the published stream for data, and 0 for control messages
    // such as the chunk size.
    m_packet->m_nInfoField2 = toStream ? m_rtmp->m_stream_id : 0;
    m_packet->m_nBytesRead = 0;
    errno = 0;
    return RTMP_SendPacket(m_rtmp, m_packet, 0) > 0;
}

bool RtmpConnection::sendHeaders(const LiveAudioConfiguration& audio, quint32 timestamp)
{
    // The chunk size goes first, on stream 0 at time 0. Once it has gone out, librtmp is told the
    // new size, so it splits later bodies at 4096 bytes instead of RTMP's default of 128.
    const bool sent =
        sendPacket(RTMP_PACKET_TYPE_CHUNK_SIZE, kControlChannel, 0, FlvTags::chunkSizeBody(kOutChunkSize), false);
    if (sent)
        m_rtmp->m_outChunkSize = int(kOutChunkSize);
    if (sent && sendPacket(RTMP_PACKET_TYPE_INFO, kAudioChannel, timestamp, FlvTags::metadataBody(audio))
        && sendPacket(RTMP_PACKET_TYPE_AUDIO, kAudioChannel, timestamp, FlvTags::audioSequenceHeaderBody(audio)))
        return true;
    if (!m_owner.isStopping())
        spdlog::warn("【推流】sending the stream headers to {} failed: {}", m_logAddress, errnoText(errno));
    return false;
}

bool RtmpConnection::sendAudio(const QByteArray& body, quint32 timestamp)
{
    if (sendPacket(RTMP_PACKET_TYPE_AUDIO, kAudioChannel, timestamp, body))
        return true;
    if (!m_owner.isStopping())
        spdlog::warn("【推流】sending to {} failed: {}", m_logAddress, errnoText(errno));
    return false;
}

bool RtmpConnection::appendSingleChunkMessage(QByteArray& out, quint8 type, int channel, quint32 streamId,
                                              quint32 timestamp, QByteArrayView head, QByteArrayView rest)
{
    const qsizetype size = head.size() + rest.size();
    // A body up to kOutChunkSize fits in one chunk, and ids 2 to 63 fit in a one-byte basic header
    // whose top two bits, both zero, mark the full header.
    if (size > qsizetype(kOutChunkSize) || channel < 2 || channel > 63)
        return false;
    // From 0xFFFFFF ms (about 4.7 hours) on, the field holds 0xFFFFFF and the full 32-bit time
    // follows the header big-endian; for example, 0x01000000 appends 01 00 00 00.
    const bool extended = timestamp >= 0xFFFFFF;
    const quint32 shortTimestamp = extended ? 0xFFFFFF : timestamp;
    // Chunk type 0 (a full header) on the channel, the time, the length,
    // the type and the stream id, little-endian as the protocol has it.
    const char header[] = {char(channel),
                           char(shortTimestamp >> 16), char(shortTimestamp >> 8), char(shortTimestamp),
                           char(size >> 16), char(size >> 8), char(size),
                           char(type),
                           char(streamId), char(streamId >> 8), char(streamId >> 16), char(streamId >> 24)};
    out.append(header, sizeof header);
    if (extended) {
        const char full[] = {char(timestamp >> 24), char(timestamp >> 16), char(timestamp >> 8), char(timestamp)};
        out.append(full, sizeof full);
    }
    out.append(head);
    out.append(rest);
    return true;
}

RtmpConnection::Attempt RtmpConnection::trySendAudio(QByteArrayView head, std::span<const LiveAudioFrame> frames)
{
    constexpr int kWrapped = RTMP_FEATURE_HTTP | RTMP_FEATURE_ENC | RTMP_FEATURE_SSL;
    // Tunnelled, encrypted and TLS links need librtmp's own writing, and a pending tail needs a
    // blocking flush first; in these cases WouldBlock leaves the frames to the caller's queue.
    if (!m_rtmp || (m_rtmp->Link.protocol & kWrapped) != 0 || m_rtmp->m_sb.sb_ssl || !m_unsent.isEmpty())
        return Attempt::WouldBlock;
    m_message.resize(0); // keeps the buffer, where clear() would free it
    for (const LiveAudioFrame& frame : frames) {
        // A single frame that is too large makes the whole batch WouldBlock before any byte is
        // written.
        if (!appendSingleChunkMessage(m_message, RTMP_PACKET_TYPE_AUDIO, kAudioChannel,
                                      quint32(m_rtmp->m_stream_id), quint32(frame.timestamp), head, frame.data))
            return Attempt::WouldBlock;
    }
    ssize_t written;
    do {
        written = ::send(m_rtmp->m_sb.sb_socket, m_message.constData(), std::size_t(m_message.size()),
                         MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (written < 0 && errno == EINTR);
    if (written == m_message.size())
        return Attempt::Sent;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return Attempt::WouldBlock;
    if (written < 0) {
        if (!m_owner.isStopping())
            spdlog::warn("【推流】sending to {} failed: {}", m_logAddress, errnoText(errno));
        return Attempt::Failed;
    }
    // The server already has the start of a message, so the rest is kept for flushUnsent() and the
    // batch counts as sent: writing 600 of 900 bytes leaves 300 waiting.
    m_unsent = m_message.mid(written);
    return Attempt::Sent;
}

bool RtmpConnection::flushUnsent()
{
    // This send blocks, bounded by SO_SNDTIMEO; a time-out or a write that takes nothing ends the
    // flush with a failure.
    qsizetype offset = 0;
    while (offset < m_unsent.size()) {
        const ssize_t written = ::send(m_rtmp->m_sb.sb_socket, m_unsent.constData() + offset,
                                       std::size_t(m_unsent.size() - offset), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (!m_owner.isStopping())
                spdlog::warn("【推流】sending to {} failed: {}", m_logAddress, errnoText(errno));
            return false;
        }
        offset += written;
    }
    m_unsent.clear();
    return true;
}

bool RtmpConnection::serviceIncoming()
{
    if (readIncoming())
        return true;
    if (!m_owner.isStopping())
        spdlog::warn("【推流】{} closed the connection", m_logAddress);
    return false;
}

int RtmpConnection::socket() const
{
    return m_rtmp ? m_rtmp->m_sb.sb_socket : -1;
}

bool RtmpConnection::hasBufferedIncoming() const
{
    return m_rtmp && m_rtmp->m_sb.sb_size > 0;
}

bool RtmpConnection::readIncoming()
{
    // librtmp may answer what it reads (acknowledgements, pings).
    if (!flushUnsent())
        return false;
    while (true) {
        pollfd pfd{m_rtmp->m_sb.sb_socket, POLLIN, 0};
        const bool buffered = m_rtmp->m_sb.sb_size > 0;
        if (!buffered && ::poll(&pfd, 1, 0) <= 0)
            return true;
        RTMPPacket packet;
        RTMPPacket_Reset(&packet);
        packet.m_body = nullptr;
        if (!RTMP_ReadPacket(m_rtmp, &packet) || !RTMP_IsConnected(m_rtmp)) {
            RTMPPacket_Free(&packet);
            return false;
        }
        // Only a complete message is handled, and RTMP_ClientPacket answers the messages that need
        // a reply.
        if (RTMPPacket_IsReady(&packet)) {
            RTMP_ClientPacket(m_rtmp, &packet);
            RTMPPacket_Free(&packet);
        }
        if (!RTMP_IsConnected(m_rtmp))
            return false;
    }
}
