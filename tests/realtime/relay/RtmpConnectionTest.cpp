// The audio messages the connection writes itself are the bytes librtmp
// writes for the same packet, read back from the other end of a socket
// pair.
#include "realtime/publisher/RtmpConnection.h"

#include <librtmp/rtmp.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Returns the bytes librtmp writes for one audio message with a large header on chunk stream 4. It
// returns an empty array if the socket pair or the send fails, and the test compares
// RtmpConnection's output against this result.
QByteArray librtmpBytes(quint32 streamId, quint32 timestamp, const QByteArray& body)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return {};
    RTMP* rtmp = RTMP_Alloc();
    RTMP_Init(rtmp);
    // librtmp writes straight into one end of the socket pair, with no connect or handshake.
    rtmp->m_sb.sb_socket = fds[0];
    // Uses RtmpConnection's outgoing chunk size, so both sides split a body at the same point.
    rtmp->m_outChunkSize = int(RtmpConnection::kOutChunkSize);
    RTMPPacket packet;
    RTMPPacket_Reset(&packet);
    RTMPPacket_Alloc(&packet, quint32(body.size()));
    std::memcpy(packet.m_body, body.constData(), std::size_t(body.size()));
    packet.m_nBodySize = quint32(body.size());
    packet.m_packetType = RTMP_PACKET_TYPE_AUDIO;
    packet.m_nChannel = 0x04;
    packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
    packet.m_nTimeStamp = timestamp;
    // With an absolute time, the large header carries the full timestamp rather than a delta.
    packet.m_hasAbsTimestamp = 1;
    packet.m_nInfoField2 = int(streamId);
    QByteArray written;
    if (RTMP_SendPacket(rtmp, &packet, 0)) {
        ::shutdown(fds[0], SHUT_WR);
        char buffer[8192];
        ssize_t got;
        while ((got = ::read(fds[1], buffer, sizeof buffer)) > 0)
            written.append(buffer, got);
    }
    RTMPPacket_Free(&packet);
    rtmp->m_sb.sb_socket = -1; // closed below; RTMP_Close frees what the send kept
    RTMP_Close(rtmp);
    RTMP_Free(rtmp);
    ::close(fds[0]);
    ::close(fds[1]);
    return written;
}

} // namespace

TEST(RtmpConnectionTest, SingleChunkAudioMessagesAreLibrtmpsBytes)
{
    struct Case {
        quint32 streamId;
        quint32 timestamp;
        int restBytes;
    };
    // 0xFFFFFE is the largest time the 3-byte header field holds. The last case also uses a stream
    // id other than 1.
    const Case cases[] = {
        {1, 0, 0},
        {1, 1234, 100},
        {1, 0xFFFFFE, 300},
        {1, 0xFFFFFF, 300}, // from here the time moves to the extended field
        {7, 0x12345678, 4094}, // the largest body one chunk holds
    };
    for (const Case& c : cases) {
        const char head[] = {char(0xAF), char(0x01)};
        QByteArray rest(c.restBytes, '\0');
        // Uses varied bytes so that a body shifted or cut short cannot compare equal.
        for (int i = 0; i < c.restBytes; ++i)
            rest[i] = char(i * 7 + 3);
        QByteArray ours("x"); // appended to, not replaced
        ASSERT_TRUE(RtmpConnection::appendSingleChunkMessage(ours, RTMP_PACKET_TYPE_AUDIO, 0x04, c.streamId,
                                                             c.timestamp, QByteArrayView(head, 2), rest));
        const QByteArray theirs = librtmpBytes(c.streamId, c.timestamp, QByteArray(head, 2) + rest);
        ASSERT_FALSE(theirs.isEmpty());
        // The leading x must survive, which shows the message was appended after the existing
        // bytes.
        EXPECT_EQ(ours, "x" + theirs) << "time " << c.timestamp << ", body " << c.restBytes + 2;
    }
}

TEST(RtmpConnectionTest, MessagesOfMoreThanOneChunkAreLeftToLibrtmp)
{
    QByteArray out;
    // With the 2-byte head, the body is one byte more than a single chunk holds.
    const QByteArray rest(int(RtmpConnection::kOutChunkSize) - 1, 'a');
    EXPECT_FALSE(RtmpConnection::appendSingleChunkMessage(out, RTMP_PACKET_TYPE_AUDIO, 0x04, 1, 0, "ab", rest));
    // A refused message leaves the output untouched.
    EXPECT_TRUE(out.isEmpty());
}
