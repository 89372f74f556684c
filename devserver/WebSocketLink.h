#pragma once
// The server side of one WebSocket link, on the link's own TCP socket once
// the opening handshake is answered (LinkGuard does that): reads the
// client's frames with WebSocketFrames, hands on whole text and binary
// messages, answers pings with pongs and a close with a close, and writes
// each message as one frame. What it writes in one turn of the event loop
// goes out in one write at the next (LinkWriteBatch); a frame for many
// links is encoded once and given to each (sendFrame).
//
// Frames leave as soon as they are written (no Nagle delay on the socket).
//
// A link handles at most kMaxFramesPerTurn of the client's frames in one
// turn of the event loop and takes the rest in later turns, after what the
// hubs sent for the first ones has gone out; it reads no further ahead than
// kReadAheadBytes, so a client that sends faster than that waits in TCP.
//
// Lifetime: the link owns its socket. It emits disconnected() once, when the
// socket is gone for whatever reason; the owner deletes the link then
// (later, not inside the signal). Everything runs on the thread of the
// socket (the main thread of the service).
//
// A client that breaks the protocol (an unmasked frame, a message over the
// limit, text that is not UTF-8 ...) hears a close frame with the code of
// the rule it broke, and the link is dropped: the service stops sending,
// drops what still comes, and cuts the link when the client closes or
// after kFarewellMs.
#include "devserver/WebSocketFrames.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace devserver {

class WebSocketLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kFarewellMs = 1000;
    // The largest message a hub accepts (it sets its own, smaller limit).
    static constexpr qint64 kDefaultMaxMessageBytes = 64 * 1024;
    // Pongs wait when this much is queued already: a client that pings
    // without reading does not grow the service.
    static constexpr qint64 kMaxPongBacklogBytes = 64 * 1024;
    static constexpr qsizetype kMaxFramesPerTurn = 16;
    static constexpr qint64 kReadAheadBytes = 128 * 1024;

    // Takes the socket (and becomes its parent); the bytes it still has to
    // read are the first of the WebSocket.
    WebSocketLink(QTcpSocket* socket, QString path, QObject* parent = nullptr);
    ~WebSocketLink() override;

    const QString& path() const { return m_path; }

    void setMaxMessageBytes(qint64 bytes) { m_frames.setMaxMessageBytes(bytes); }
    void sendTextMessage(const QString& text);
    void sendBinaryMessage(const QByteArray& data);
    // A frame made by WebSocketFrames::encode.
    void sendFrame(const QByteArray& frame);
    // Sends a close frame and waits for the client's (at most kFarewellMs).
    void close(quint16 code, const QString& reason);
    // Drops the link at once.
    void abort();
    // What is written but not yet taken by the kernel, what waits for the
    // end of this turn included.
    qint64 bytesToWrite() const;
    // Hands what is written to the kernel now, as far as it takes it; what
    // it would not take.
    qint64 refusedBytes();
    // Writes what waits for the end of the turn (LinkWriteBatch does).
    void flushPending();
    // How long the client has sent nothing.
    qint64 quietMs() const { return m_heard.elapsed(); }
    // Whether a hub has signed the link in (links that have not are the
    // first to make room when links run short).
    bool isSignedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn) { m_signedIn = signedIn; }
    // The client id a push link signed in with (empty on the other hubs):
    // whether a user holds the link depends on it.
    const QString& pushClientId() const { return m_pushClientId; }
    void setPushClientId(const QString& clientId) { m_pushClientId = clientId; }
    // A ping frame with this payload (at most 125 bytes).
    void ping(const QByteArray& payload);
    // Whether the client has sent anything since the last ping.
    bool heardSincePing() const { return m_heardSincePing; }

signals:
    void textMessageReceived(const QString& text);
    void binaryMessageReceived(const QByteArray& data);
    void disconnected();

private:
    void readFrames();
    // Reads the frames left over in a later turn.
    void readLater();
    void write(const QByteArray& bytes);
    // Straight to the kernel while the socket's own buffer is empty (no
    // extra turn of the event loop); the socket buffers the rest.
    void writeNow(const QByteArray& bytes);
    void onMessage(const WebSocketFrames::Message& message);
    void sendClose(quint16 code, QByteArrayView reason);
    // The last words are written: stop sending, drain, cut.
    void farewell();
    void onDisconnected();

    QTcpSocket* m_socket;
    QString m_path;
    WebSocketFrames m_frames;
    QByteArray m_pending; // written during this turn
    QElapsedTimer m_heard;
    bool m_closeSent = false;
    bool m_gone = false;
    bool m_readPosted = false;
    bool m_signedIn = false;
    QString m_pushClientId;
    bool m_heardSincePing = true;
};

} // namespace devserver
