#pragma once
// A hub of the real-time service that a test takes down and brings back,
// for the tries a client's link makes while it is gone. Up, it takes every
// connection and answers every request with code 0 (and the push hub's
// client id and secret, which the other hubs' clients ignore). Down, it
// drops every link it holds and resets each new connection at once, as a
// service that went away does, noting the time of each refusal on the
// test's ManualTime.
//
// Lifetime and threads: runs on the test's main thread, which turns its
// event loop (waitFor) for it to accept and answer.
#include "platform/ManualTime.h"

#include <QList>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <vector>

namespace nettest {

class OutageHub {
public:
    explicit OutageHub(const platform::ManualTime& time);

    QUrl url() const;
    // Drops every link and refuses new ones until comeBack().
    void goDown();
    void comeBack();

    // The connections refused while down, at their ManualTime times.
    QList<qint64> refusedAtMs() const { return m_refusedAtMs; }

private:
    void accept();
    void answer(QWebSocket* link, const QString& text);

    const platform::ManualTime& m_time;
    QTcpServer m_listener;
    QWebSocketServer m_hub{QStringLiteral("outage"), QWebSocketServer::NonSecureMode};
    std::vector<std::unique_ptr<QWebSocket>> m_links;
    bool m_down = false;
    QList<qint64> m_refusedAtMs;
};

} // namespace nettest
