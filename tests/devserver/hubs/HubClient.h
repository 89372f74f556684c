#pragma once
// A synchronous WebSocket peer of the hubs for tests, on the main thread:
// requests wait for their reply; events and binary frames are collected in
// arrival order.
#include "devserver/support/SharedServer.h"

#include <QJsonObject>
#include <QList>
#include <QWebSocket>
#include <deque>

namespace devservertest {

class HubClient {
public:
    // Connects to a path of the shared server ("/ws/im", "/ws/audio").
    explicit HubClient(const QString& path);
    ~HubClient();

    bool isOpen() const { return m_open; }
    bool isClosed() const { return m_closed; }
    // Waits until the hub closes the link; its close code, or -1.
    int waitClosed();

    // A request with a fresh id; the reply, or {"code": -1} when none came.
    QJsonObject call(const QString& op, QJsonObject args = {});
    int code(const QString& op, QJsonObject args = {}) { return call(op, std::move(args)).value("code").toInt(-1); }
    // Signs in with the session's user id and its "txSign".
    int login(const Session& session);
    int login(qint64 uid, const QByteArray& signature);

    // Raw frames, for malformed input; the next reply (any id).
    void sendText(const QString& text);
    void sendBinary(const QByteArray& data);
    QJsonObject nextReply();

    // Waits for the next event of this name and takes it off the list
    // (events of other names stay); an empty object when none came.
    QJsonObject waitEvent(const QString& name);
    // Events and binary frames received so far and not taken.
    QList<QJsonObject> eventsNamed(const QString& name) const;
    std::deque<QByteArray>& binaries() { return m_binaries; }
    bool waitBinaries(size_t count);

private:
    QWebSocket m_socket;
    bool m_open = false;
    bool m_closed = false;
    qint64 m_nextId = 1;
    std::deque<QJsonObject> m_replies;
    QList<QJsonObject> m_events;
    std::deque<QByteArray> m_binaries;
};

// The WebSocket address of a hub path on the shared server.
QUrl hubUrl(const QString& path);

// The session's "txSign": the one its login issued, or one made with the
// service's development secret when the session's record lacks it.
QByteArray signatureOf(const Session& session);

} // namespace devservertest
