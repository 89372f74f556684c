#pragma once
// Watches one accepted TCP link before Qt HttpServer reads it: follows the
// framing of its requests (HttpFraming) on the bytes as they arrive,
// refuses a request it cannot take and closes the link after that answer,
// closes a link that stays idle too long or takes too long to send a
// request, stops reading a link whose client does not take its answers,
// and steps aside once the link has become a WebSocket.
//
// Qt HttpServer reads every byte a link has on each readyRead but takes one
// request a time, leaving the rest for a readyRead it posts itself; this
// guard's slot is connected before it, so it sees each byte once, first
// (HttpFrontend tells it when Qt took a request: requestTaken()). An
// upgrade to one of the WebSocket paths never reaches Qt HttpServer: the
// guard answers the handshake itself (WebSocketHandshake), takes the
// socket away from Qt HttpServer and hands it to a WebSocketLink
// (webSocketOpened()). An upgrade to any other path is answered 404: Qt
// HttpServer never sees an upgrade.
//
// Answers go out in the order of the requests, refusals too: a refusal
// waits until Qt HttpServer has taken the whole requests before it and
// their answers are written (HttpFrontend says so: answered()), goes out
// behind them, whole, as the client takes them, and only then is the
// sending side shut. The link then lingers until the client stops sending;
// a lingering link still counts as open, and is the first a new link
// closes at the cap (LinkServer).
#include "devserver/HttpFraming.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace devserver {

class BodyBudget;
class WebSocketLink;

class LinkGuard : public QObject {
    Q_OBJECT
public:
    // A body arrives at this rate at least, on average after its first
    // timeoutMs: a slow but honest upload gets in, a trickle does not.
    static constexpr qint64 kMinBodyBytesPerSecond = 8 * 1024;
    // A whole request, head and body, arrives within this many timeouts.
    static constexpr int kRequestTimeouts = 8;
    // While more of the link's answers than this wait for the client to
    // take them, the link's next requests are not read.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

    // timeoutMs: how long a link may stay idle, how long a request's head
    // may take to arrive whole, and how long its body may pause between
    // bytes. budget: what its bodies may hold (shared by all links).
    // webSocketPaths: where an upgrade is taken.
    LinkGuard(QTcpSocket* socket, std::shared_ptr<BodyBudget> budget, qint64 maxBodyBytes, int timeoutMs,
              QSet<QString> webSocketPaths = {});
    ~LinkGuard() override;

    // Between requests on an HTTP link whose answers are all out (a
    // WebSocket is never idle).
    bool isIdle() const;
    // While an answer of this link is still being made (HttpFrontend), the
    // link is not idle: neither the idle timeout nor a new link closes it.
    void setAnswering(bool answering);
    // The link holds its descriptor (lingering after a refusal too).
    bool isOpen() const { return !m_closed; }
    // Its refusal written, the link waits for the client to take it and
    // to stop sending: the first to go when links run short.
    bool isLingering() const
    {
        return (m_refusal.step == RefusalStep::Sending || m_refusal.step == RefusalStep::Lingering) && !m_closed;
    }
    // Since when the request whose head is still arriving began; -1 when
    // no head is arriving.
    qint64 headSinceMs() const;
    // The WebSocket this link became, while it lasts.
    WebSocketLink* webSocket() const { return m_webSocket; }
    qint64 idleSinceMs() const { return m_idleSinceMs; }
    // Closes the link at once (making room for a new one).
    void close();
    // Answers with an envelope of this HTTP status (also its code), after
    // the answers of the requests before, and closes the link; extraHeaders
    // are whole header lines.
    void refuse(int status, const QByteArray& extraHeaders = {});

    // Qt HttpServer took the link's next request (HttpFrontend, as the
    // request is handled).
    void requestTaken();
    // The link's answers so far are written, or queued behind one that is
    // still being made (HttpFrontend).
    void answered();

signals:
    // A WebSocket link on this guard's socket; the receiver takes it (its
    // parent is the socket's former parent until then).
    void webSocketOpened(devserver::WebSocketLink* link);

private:
    // The course of a refusal, once decided.
    enum class RefusalStep {
        None,
        // Waits until Qt HttpServer has taken the requests before it and
        // their answers are written.
        Waiting,
        // Written behind those answers: goes out as the client takes them.
        Sending,
        // All out and the sending side shut: waits for the client to stop
        // sending.
        Lingering,
    };
    struct Refusal {
        RefusalStep step = RefusalStep::None;
        int status = 0;
        // Whole header lines added to the answer.
        QByteArray headers;
        // How many requests are answered before it.
        int after = 0;
    };

    void onReadyRead();
    void onTimeout();
    void becameIdle();
    void requestStarted();
    bool admitBody();
    void endBody();
    void bodyArrived(qsizetype bytes);
    void upgrade(qsizetype headBytes);
    void stopHttpServer();
    void writeRefusal();
    void refusalGoingOut();
    void refusalSent();
    void dropArriving();
    void holdReading();
    void resumeReading();

    QTcpSocket* m_socket;
    std::shared_ptr<BodyBudget> m_budget;
    QHostAddress m_address;
    QPointer<WebSocketLink> m_webSocket;
    HttpFraming m_framing;
    QTimer m_timer;
    int m_timeoutMs;
    QSet<QString> m_webSocketPaths;
    qint64 m_idleSinceMs = 0;
    // Of the request under way: when its first byte came; of its body,
    // when it started, its bytes so far, and what it holds of the budget.
    qint64 m_requestSinceMs = -1;
    qint64 m_bodySinceMs = -1;
    qint64 m_bodyBytes = 0;
    bool m_bodyCounted = false;
    qint64 m_heldBodyBytes = 0;
    // Bytes at the front of the socket's buffer this guard has read
    // already (Qt HttpServer left them for its next turn).
    qint64 m_seenAhead = 0;
    // Requests Qt HttpServer took.
    int m_taken = 0;
    Refusal m_refusal;
    // Lingering ends by this time, whatever the client sends.
    QDeadlineTimer m_farewellCap;
    bool m_closed = false;
    bool m_upgraded = false;
    bool m_answering = false;
    // Reading stopped while the client does not take the answers.
    bool m_held = false;
};

} // namespace devserver
