#pragma once
// One WebSocket link of a real-time hub: decodes the JSON requests of its
// text frames, answers them, pushes events and binary frames, and closes a
// link that keeps sending garbage. Everything runs on the main thread, like
// the rest of the service; nothing a peer sends can make it throw.
//
// What one link may cost the others is bounded: its requests beyond a
// burst and a steady rate, in number or in bytes, are answered
// kTooManyRequests and not acted on;
// a link that does not sign in within its deadline is closed, and one
// quiet for too long is pinged and dropped when even that gets no answer.
#include "devserver/RequestBudget.h"
#include "devserver/WebSocketLink.h"
#include "hubprotocol/HubProtocol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace devserver {

namespace hubcode = hubprotocol::code;

class HubLink : public QObject {
    Q_OBJECT
public:
    // A link that sent this many frames that could not be read is closed.
    static constexpr int kMaxBadFrames = 20;
    // What a link may ask of the hub: a burst of kRequestBurst requests
    // and kTextBurstBytes of them, then kRequestsPerSecond and
    // kTextBytesPerSecond. A member tapping likes as fast as a finger can
    // makes 20 requests of some 100 bytes a second; what a member sends,
    // the hub sends to every other member.
    static constexpr qint64 kRequestBurst = 1000;
    static constexpr qint64 kRequestsPerSecond = 200;
    static constexpr qint64 kTextBurstBytes = 1024 * 1024;
    static constexpr qint64 kTextBytesPerSecond = 64 * 1024;
    // A link must sign in this soon after it opened (or after it was signed
    // out); a link the peer has sent nothing on for kQuietMs is pinged, and
    // dropped when it stays quiet for kQuietMs more.
    static constexpr qint64 kSignInDeadlineMs = 15000;
    static constexpr qint64 kQuietMs = 30000;
    // What a link may have queued towards a peer that reads slowly, counted
    // once the kernel would not take it: past the first, audio frames for
    // it are dropped; past the second, or when it has dropped audio for
    // kMaxBehindMs on end, the link is closed. What waits for the end of
    // the turn does not count until the kernel has refused it, so a burst
    // that the members read as it comes cuts nobody off. The other members
    // never wait for a slow one.
    static constexpr qint64 kAudioBacklogBytes = 100 * 3856; // 2 s of audio
    static constexpr qint64 kMaxBacklogBytes = 1024 * 1024;
    static constexpr qint64 kMaxBehindMs = 5000;
    // Close codes of our own (4000-4999 is the application range).
    static constexpr quint16 kCloseReplaced = hubprotocol::kCloseReplaced; // the account signed in elsewhere

    HubLink(std::unique_ptr<WebSocketLink> socket, qint64 maxMessageBytes, QObject* parent = nullptr);
    ~HubLink() override;

    // Other deadlines than kSignInDeadlineMs and kQuietMs (tests), from now.
    void setDeadlines(qint64 signInMs, qint64 quietMs);
    // Tells the link's socket whether the hub has signed it in, and starts
    // the sign-in deadline again when it was signed out.
    void noteSignIn();

    void reply(qint64 id, int code, QJsonObject results = {});
    void event(const QString& name, QJsonObject body = {});
    // A text already encoded, for fan-out (encoded once, sent to many).
    void sendText(const QString& text);
    void sendBinary(const QByteArray& data);
    // The same with the WebSocket frame made once (textFrame, binaryFrame)
    // for every member of a room or group.
    void sendTextFrame(const QByteArray& frame);
    void sendBinaryFrame(const QByteArray& frame);
    static QByteArray textFrame(const QString& text);
    static QByteArray binaryFrame(const QByteArray& data);
    void close(quint16 code, const QString& reason);
    WebSocketLink& socket() const { return *m_socket; }

    static QString encodeEvent(const QString& name, QJsonObject body);

    // A text frame read as a request: its id, op and arguments, or the
    // answer it gets instead (kBadRequest with the id it could read, 0
    // when none) and why.
    struct Request {
        qint64 id = 0;
        QString op;
        QJsonObject args;
        int refusal = 0;
        QString why;
    };
    static Request decodeRequest(const QByteArray& utf8);

    // The signed-in user; 0 before login.
    qint64 uid = 0;

signals:
    void request(qint64 id, const QString& op, const QJsonObject& args);
    void binary(const QByteArray& data);
    void closed();

private:
    void onText(const QString& text);
    void onBinary(const QByteArray& data);
    void badFrame(qint64 id, int code, const QString& why);
    // False (and the link closing) when the peer is too far behind.
    bool keepsUp(qint64 backlogLimit);
    // Whether more than this waits that the kernel would not take.
    bool isBehind(qint64 backlogLimit);
    void drop();
    void onSignInDeadline();
    void checkQuiet();

    std::unique_ptr<WebSocketLink> m_socket;
    int m_badFrames = 0;
    bool m_closed = false;
    qint64 m_behindSinceMs = 0;
    QElapsedTimer m_clock;
    RequestBudget m_requests{kRequestBurst, kRequestsPerSecond};
    RequestBudget m_textBytes{kTextBurstBytes, kTextBytesPerSecond};
    QTimer m_signInDeadline;
    QTimer m_quietCheck;
    qint64 m_quietMs = kQuietMs;
    bool m_pinged = false;
};

// The ops of a hub, as a table: `ping` answers 0 at any time, `login` runs
// for any link, every other op only for a signed-in link (otherwise the
// hub's "not signed in" code). An op that throws is answered with
// `internalError`; an unknown op with kUnknownOp.
struct HubOps {
    using Op = std::function<void(HubLink* link, qint64 id, const QJsonObject& args)>;
    const char* hubName = "";
    int notSignedIn = 0;
    int internalError = 0;
    Op login;
    QHash<QString, Op> signedIn;

    void dispatch(HubLink* link, qint64 id, const QString& op, const QJsonObject& args) const;
    // Makes a link of the socket whose requests go through dispatch().
    HubLink* attach(std::unique_ptr<WebSocketLink> socket, qint64 maxMessageBytes, QObject* hub) const;
};

// Reading arguments of a request: a wrong type reads as absent.
namespace hubargs {
QString text(const QJsonObject& args, const char* key);
// A whole number in [min, max] given as a JSON number or a decimal text.
std::optional<qint64> integer(const QJsonObject& args, const char* key, qint64 min, qint64 max);
} // namespace hubargs

} // namespace devserver
