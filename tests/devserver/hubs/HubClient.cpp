/*
 * Turns a QWebSocket on the test's thread into blocking calls. The constructor opens the link and
 * waits until it is either connected or gone. The signal handlers then sort each incoming text
 * frame into events (objects with an "event" key) or replies, and queue binary frames as they
 * arrive. call stamps each request with the next id and waits for the reply carrying that id,
 * while nextReply, waitEvent and waitBinaries wait on the same queues. Every wait also ends once
 * the link has closed, so a dropped link gives an empty or -1 result instead of a hang.
 */
#include "HubClient.h"

#include "support/TestSupport.h"

#include "devserver/TxSign.h"

#include <QJsonDocument>

namespace devservertest {

// Keeps the shared server's host and port, sets the scheme to ws and replaces the path, so
// hubUrl("/ws/im") sends the upgrade to that hub.
QUrl hubUrl(const QString& path)
{
    QUrl url = SharedServer::get().process().baseUrl();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(path);
    return url;
}

HubClient::HubClient(const QString& path)
{
    QObject::connect(&m_socket, &QWebSocket::connected, [this] { m_open = true; });
    QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        // A frame that is not a JSON object gives an empty object here; it has no "event" key, so
        // it lands among the replies, where nextReply can return it.
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        if (object.contains("event"))
            m_events.append(object);
        else
            m_replies.push_back(object);
    });
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived,
                     [this](const QByteArray& data) { m_binaries.push_back(data); });
    m_socket.open(hubUrl(path));
    // Either flag ends the wait, so a refused upgrade returns with m_open false and m_closed true
    // instead of blocking.
    bltest::waitUntil([this] { return m_open || m_closed; });
}

HubClient::~HubClient()
{
    // Dropping every connection first keeps abort() from firing the lambdas above, which capture
    // this, while the object is being destroyed.
    m_socket.disconnect();
    m_socket.abort();
}

int HubClient::waitClosed()
{
    // -1 when the wait gives up before the hub closes the link.
    if (!bltest::waitUntil([this] { return m_closed; }))
        return -1;
    return int(m_socket.closeCode());
}

QJsonObject HubClient::call(const QString& op, QJsonObject args)
{
    // Ids start at 1 and grow with every call, so the first request carries id 1 and the next id
    // 2; each reply can be matched even when other replies are queued.
    const qint64 id = m_nextId++;
    args.insert("id", id);
    args.insert("op", op);
    sendText(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    QJsonObject reply;
    bltest::waitUntil([&] {
        // Replies with other ids stay queued for nextReply or for later calls.
        for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
            if (it->value("id").toInteger() == id) {
                reply = *it;
                m_replies.erase(it);
                return true;
            }
        }
        return m_closed;
    });
    // Still empty only if the link closed or the wait gave up before a reply with this id arrived.
    if (reply.isEmpty())
        reply.insert("code", -1);
    return reply;
}

QByteArray signatureOf(const Session& session)
{
    // Only the login answer carries "txSign"; helpers that change the user
    // afterwards hand back a record without it, so sign as the service does.
    const QString issued = session.user.value("txSign").toString();
    if (!issued.isEmpty())
        return issued.toLatin1();
    return devserver::TxSign(devservertest::DevServerProcess::kSignSecret).signForNow(session.uid);
}

int HubClient::login(const Session& session)
{
    return login(session.uid, signatureOf(session));
}

int HubClient::login(qint64 uid, const QByteArray& signature)
{
    return code("login", {{"uid", QString::number(uid)}, {"sig", QString::fromLatin1(signature)}});
}

void HubClient::sendText(const QString& text)
{
    m_socket.sendTextMessage(text);
}

void HubClient::sendBinary(const QByteArray& data)
{
    m_socket.sendBinaryMessage(data);
}

QJsonObject HubClient::nextReply()
{
    bltest::waitUntil([this] { return !m_replies.empty() || m_closed; });
    // Takes the oldest reply whatever its id, which is how the answers to raw sendText frames are
    // read.
    if (m_replies.empty())
        return {{"code", -1}};
    QJsonObject reply = m_replies.front();
    m_replies.pop_front();
    return reply;
}

QJsonObject HubClient::waitEvent(const QString& name)
{
    QJsonObject found;
    bltest::waitUntil([&] {
        // Scans from the oldest event, so the earliest match is taken; events of other names keep
        // their places.
        for (qsizetype i = 0; i < m_events.size(); ++i) {
            if (m_events[i].value("event").toString() == name) {
                found = m_events.takeAt(i);
                return true;
            }
        }
        return m_closed;
    });
    return found;
}

QList<QJsonObject> HubClient::eventsNamed(const QString& name) const
{
    QList<QJsonObject> named;
    // Neither waits nor removes anything, so it only sees what has already arrived.
    for (const QJsonObject& event : m_events) {
        if (event.value("event").toString() == name)
            named.append(event);
    }
    return named;
}

bool HubClient::waitBinaries(size_t count)
{
    // The second check makes a close with too few frames return false rather than true.
    return bltest::waitUntil([&] { return m_binaries.size() >= count || m_closed; }) && m_binaries.size() >= count;
}

} // namespace devservertest
