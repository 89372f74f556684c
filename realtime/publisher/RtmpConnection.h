#pragma once
// One publishing connection to an RTMP server over librtmp, used by one
// thread at a time: the TCP connect with a time-out that a stop can
// cut short, the handshake and the publish, the stream headers (chunk size,
// onMetaData and the AAC sequence header), audio frames with their absolute
// time, and the answers to what the server sends. Every failure is logged
// once with its reason; the destructor closes the connection.
#include "realtime/publisher/LiveTypes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <span>
#include <string>

struct RTMP;
struct RTMPPacket;

class RtmpConnection {
public:
    // What the connection tells its publisher, so that a stop can wake a
    // thread blocked in the handshake.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual bool isStopping() = 0;
        // The socket whose handshake begins; false (and the socket closed)
        // when a stop came first.
        virtual bool handshakeBegins(int fd) = 0;
        // The handshake is over, or the socket is going away.
        virtual void handshakeEnds() = 0;
    };

    static constexpr quint32 kOutChunkSize = 4096;

    // What a write that must not wait for the network did.
    enum class Attempt { Sent, WouldBlock, Failed };

    RtmpConnection(QByteArray url, std::string logAddress, std::chrono::milliseconds timeout, Owner& owner);
    ~RtmpConnection();

    RtmpConnection(const RtmpConnection&) = delete;
    RtmpConnection& operator=(const RtmpConnection&) = delete;

    // Connects and publishes.
    bool open();
    // What goes before the first frame of every connection.
    bool sendHeaders(const LiveAudioConfiguration& audio, quint32 timestamp);
    bool sendAudio(const QByteArray& body, quint32 timestamp);
    // Sends one audio message per frame, each body the head followed by
    // the frame's bytes, with one non-blocking write of its own instead of
    // librtmp's poll and send per message: WouldBlock when the socket has
    // no room, the connection is not plain rtmp:// (TLS goes through
    // librtmp) or a message needs more than one chunk. When the socket
    // takes only part of them, the rest waits for flushUnsent(), which
    // every other write does first.
    Attempt trySendAudio(QByteArrayView head, std::span<const LiveAudioFrame> frames);
    bool hasUnsentBytes() const { return !m_unsent.isEmpty(); }
    // Writes what trySendAudio() left, waiting for the network; false when
    // the connection failed.
    bool flushUnsent();
    // Answers what the server sent (pings, acknowledgements); false when
    // the server has gone.
    bool serviceIncoming();
    // The connection's socket, to wait on; -1 before open().
    int socket() const;
    // Bytes the server sent that librtmp has read but not handled yet.
    bool hasBufferedIncoming() const;

    // Appends a message in one chunk with a full header, byte for byte as
    // librtmp writes it; false (and nothing appended) when the body needs
    // more than one chunk.
    static bool appendSingleChunkMessage(QByteArray& out, quint8 type, int channel, quint32 streamId,
                                         quint32 timestamp, QByteArrayView head, QByteArrayView rest);

private:
    int connectSocket(const std::string& host, int port);
    bool readIncoming();
    bool sendPacket(quint8 type, int channel, quint32 timestamp, const QByteArray& body, bool toStream = true);

    // librtmp keeps pointers into the address: it lives as long as m_rtmp.
    QByteArray m_url;
    const std::string m_logAddress;
    const std::chrono::milliseconds m_timeout;
    Owner& m_owner;
    RTMP* m_rtmp = nullptr;
    // One packet buffer for every message of the connection, grown to
    // the largest body; librtmp writes the chunk header in front of it.
    RTMPPacket* m_packet = nullptr;
    quint32 m_packetCapacity = 0;
    QByteArray m_message; // reused by trySendAudio()
    QByteArray m_unsent;  // the tail of a message the socket took in part
};
