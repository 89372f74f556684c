/*
 * Runs a local WebSocket hub that a test can switch off and on. A QTcpServer on a free loopback
 * port takes raw connections, and accept() hands each one to the QWebSocketServer while up; while
 * down, it resets the connection and records ManualTime's current time. Each upgraded link is kept
 * in m_links, and every text message gets a compact JSON reply that echoes its id with code 0.
 * goDown aborts and drops the held links, while comeBack only clears the flag.
 */
#include "OutageHub.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace nettest {

OutageHub::OutageHub(const platform::ManualTime& time) : m_time(time)
{
    m_listener.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_listener, &QTcpServer::newConnection, [this] { accept(); });
    QObject::connect(&m_hub, &QWebSocketServer::newConnection, [this] {
        while (QWebSocket* link = m_hub.nextPendingConnection()) {
            m_links.emplace_back(link);
            QObject::connect(link, &QWebSocket::textMessageReceived,
                             [this, link](const QString& text) { answer(link, text); });
        }
    });
}

QUrl OutageHub::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_listener.serverPort()));
}

void OutageHub::goDown()
{
    m_down = true;
    for (auto& link : m_links)
        link->abort();
    m_links.clear();
}

void OutageHub::comeBack()
{
    m_down = false;
}

void OutageHub::accept()
{
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        if (!m_down) {
            m_hub.handleConnection(socket);
            continue;
        }
        m_refusedAtMs.append(m_time.nowMs());
        socket->abort();
        socket->deleteLater();
    }
}

void OutageHub::answer(QWebSocket* link, const QString& text)
{
    const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonObject reply{{"id", request.value("id")}, {"code", 0}, {"cid", "outage-hub-id"}, {"secret", "s"}};
    link->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

} // namespace nettest
