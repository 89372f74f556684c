/*
 * Relays loopback TCP connections to a target port on a dedicated thread, with a switch that drops
 * them all. start() creates the QTcpServer, moves it to m_thread and makes it listen there. Every
 * later call from the test's thread reaches the server through blocking queued invokes, so cut()
 * returns only after each socket has been aborted. Every relay socket is a child of the server,
 * which is how dropAll finds them and how the destructor deletes them. m_cut and the counters are
 * atomic because both threads touch them.
 */
#include "e2e/support/CuttableTcpProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace e2etest {

CuttableTcpProxy::CuttableTcpProxy(quint16 targetPort) : m_targetPort(targetPort) {}

CuttableTcpProxy::~CuttableTcpProxy()
{
    // There is nothing to stop when start() never ran.
    if (!m_thread)
        return;
    // The sockets go with their server, on the thread they live on.
    QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    // The thread quits only after the server and its sockets have been deleted on it. wait() then
    // joins it before m_thread is destroyed.
    m_thread->quit();
    m_thread->wait();
}

bool CuttableTcpProxy::start()
{
    m_thread = std::make_unique<QThread>();
    // The server is created without a parent so it can be moved to the thread; the destructor
    // deletes it.
    m_server = new QTcpServer;
    m_server->moveToThread(m_thread.get());
    m_thread->start();
    // This blocks until listen has run on the relay thread, so m_port is set when start() reads
    // it. A failed listen leaves m_port at 0.
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            if (m_server->listen(QHostAddress::LocalHost, 0))
                m_port = m_server->serverPort();
            // The server is the context object, so acceptPending runs on the relay thread.
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { acceptPending(); });
        },
        Qt::BlockingQueuedConnection);
    return m_port != 0;
}

QString CuttableTcpProxy::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_port);
}

void CuttableTcpProxy::cut()
{
    // The flag is set before dropping, so a connection arriving in between is refused rather than
    // relayed.
    m_cut = true;
    QMetaObject::invokeMethod(m_server, [this] { dropAll(); }, Qt::BlockingQueuedConnection);
}

void CuttableTcpProxy::cutFor(std::chrono::milliseconds duration)
{
    cut();
    // This invoke does not block. The timer is created on the relay thread, whose event loop fires
    // it, and cutFor returns at once.
    QMetaObject::invokeMethod(m_server, [this, duration] {
        QTimer::singleShot(duration, m_server, [this] { m_cut = false; });
    });
}

void CuttableTcpProxy::restore()
{
    // Connections that were already dropped stay dropped; only new ones are relayed again.
    m_cut = false;
}

void CuttableTcpProxy::acceptPending()
{
    // Drains every pending connection on each signal, since several may have queued up.
    while (QTcpSocket* client = m_server->nextPendingConnection()) {
        if (m_cut) {
            ++m_refused;
            // The connection is accepted and then aborted, so the client sees a reset instead of a
            // refused connect.
            client->abort();
            client->deleteLater();
            continue;
        }
        ++m_relayed;
        relay(client);
    }
}

// The client's bytes wait until the service's end is connected; either end
// closing closes the other.
void CuttableTcpProxy::relay(QTcpSocket* client)
{
    // The service socket is parented to the server so that dropAll and the destructor reach it.
    auto* service = new QTcpSocket(m_server);
    const auto pass = [](QTcpSocket* from, QTcpSocket* to) {
        // Bytes that arrive before the service is connected stay in the client's buffer; the
        // connected handler passes them on then.
        if (to->state() == QAbstractSocket::ConnectedState)
            to->write(from->readAll());
    };
    QObject::connect(service, &QTcpSocket::connected, client, [=] { pass(client, service); });
    QObject::connect(client, &QTcpSocket::readyRead, service, [=] { pass(client, service); });
    QObject::connect(service, &QTcpSocket::readyRead, client, [=] { pass(service, client); });
    // Each end's news reaches the other only while that one is there.
    const auto closeBoth = [client, service] {
        for (QTcpSocket* socket : {client, service}) {
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->disconnectFromHost();
            // deleteLater lets the signal handler that called this finish before the sockets are
            // deleted.
            socket->deleteLater();
        }
    };
    QObject::connect(client, &QTcpSocket::disconnected, service, closeBoth);
    QObject::connect(service, &QTcpSocket::disconnected, client, closeBoth);
    QObject::connect(client, &QTcpSocket::errorOccurred, service, closeBoth);
    QObject::connect(service, &QTcpSocket::errorOccurred, client, closeBoth);
    service->connectToHost(QHostAddress::LocalHost, m_targetPort);
}

// A reset on both ends, as a network that went: nothing more passes.
void CuttableTcpProxy::dropAll()
{
    // Direct children are exactly the client and service sockets of the relays.
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace e2etest
