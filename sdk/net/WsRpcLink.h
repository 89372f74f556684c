#pragma once
// A WebSocket link to one hub of the real-time service, speaking its JSON
// requests with ids (PROTOCOL.md of the stand-in service): each request gets
// exactly one answer, its reply or the failure code when the link cannot
// carry it (not open, dropped, or no reply within the time-out). Requests
// made while the link opens wait for it. Events and binary frames go to the
// handlers. Lives on, and is used from, one thread (a LinkThread).
#include "hubprotocol/HubProtocol.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace sdk::net {

class WsRpcLink : public QObject {
public:
    static constexpr std::chrono::milliseconds kRequestTimeout{10000};
    // The longest frame header: 2 bytes, 8 of length and 4 of mask.
    static constexpr qint64 kFrameHeaderBytes = 14;
    // The account signed in elsewhere.
    static constexpr quint16 kCloseReplaced = hubprotocol::kCloseReplaced;

    struct Handlers {
        std::function<void(const QString& name, const QJsonObject& body)> event;
        std::function<void(const QByteArray& data)> binary;
        // The link went down without close() being asked for, with the
        // service's close code (0 when the connection just broke).
        std::function<void(int closeCode)> dropped;
    };
    using Reply = std::function<void(int code, const QJsonObject& reply)>;

    WsRpcLink(int failureCode, qint64 maxIncomingBytes, Handlers handlers, QObject* parent = nullptr);
    ~WsRpcLink() override;

    // Starts connecting unless open or opening; requests made meanwhile wait.
    void open(const QUrl& url);
    bool isOpen() const { return m_state == State::Open; }
    bool isIdle() const { return m_state == State::Idle; }

    void request(const QString& op, QJsonObject args, Reply reply);
    // Sent only while open.
    void sendBinary(const QByteArray& data);
    // Closes; pending requests get the failure code; `dropped` is not called.
    void close();

private:
    enum class State { Idle, Opening, Open };
    struct Pending {
        Reply reply;
        qint64 deadlineMs = 0;
    };

    void onConnected();
    void onDisconnected();
    void onText(const QString& text);
    void transmit(qint64 id, const QString& op, QJsonObject args);
    void failAll();
    void checkDeadlines();

    const int m_failureCode;
    Handlers m_handlers;
    std::unique_ptr<QWebSocket> m_socket;
    State m_state = State::Idle;
    qint64 m_nextId = 1;
    std::map<qint64, Pending> m_pending;
    // Requests made while opening, in order.
    std::vector<std::pair<qint64, std::pair<QString, QJsonObject>>> m_waiting;
    QTimer m_deadlines;
    QElapsedTimer m_clock;
    qint64 m_maxIncomingBytes;
};

} // namespace sdk::net
