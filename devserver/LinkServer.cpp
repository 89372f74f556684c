/*
 * Wraps each accepted socket in a LinkGuard and keeps the guards in m_links, in the order they
 * were accepted, through QPointer so destroyed guards read as null. Every guard shares one
 * BodyBudget. Before a new link is handed to Qt HttpServer, the open links are counted against
 * m_maxLinks. At the cap, makeRoom closes one existing link in a fixed order of preference. If
 * makeRoom finds no link to close, the new link is refused with 503 and never queued as pending.
 */
#include "devserver/LinkServer.h"

#include "devserver/BodyBudget.h"
#include "devserver/LinkGuard.h"
#include "devserver/WebSocketLink.h"

#include <QTcpSocket>

#include <sys/resource.h>

namespace devserver {

namespace {

int descriptorLimit()
{
    rlimit limit{};
    // A failed call or an unlimited descriptor count gives kMaxLinks plus the reserve, so the cap
    // comes out at exactly kMaxLinks.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return LinkServer::kMaxLinks + LinkServer::kReservedDescriptors;
    // The 1 << 20 ceiling keeps the conversion to int in range. For example, rlim_cur 1024 gives a
    // cap of 960 links and 240 links per address.
    return int(qMin<rlim_t>(limit.rlim_cur, 1 << 20));
}

} // namespace

LinkServer::LinkServer(qint64 maxBodyBytes, qint64 maxHeldBodyBytes, int timeoutMs, QObject* parent)
    : QTcpServer(parent)
    , m_maxBody(maxBodyBytes)
    , m_timeoutMs(timeoutMs)
    , m_maxLinks(qBound(1, descriptorLimit() - kReservedDescriptors, kMaxLinks))
    , m_budget(std::make_shared<BodyBudget>(maxHeldBodyBytes, m_maxLinks / kAddressShareDivisor))
{
    setListenBacklogSize(kListenBacklog);
}

LinkServer::~LinkServer() = default;

int LinkServer::openLinks()
{
    // Drops guards that were deleted or closed. Lingering guards still report isOpen, so they stay
    // on the list and keep counting.
    m_links.removeIf([](const QPointer<LinkGuard>& link) { return !link || !link->isOpen(); });
    return int(m_links.size());
}

LinkGuard* LinkServer::oldestIdle() const
{
    LinkGuard* oldest = nullptr;
    for (const QPointer<LinkGuard>& link : m_links) {
        if (link && link->isIdle() && (!oldest || link->idleSinceMs() < oldest->idleSinceMs()))
            oldest = link;
    }
    return oldest;
}

LinkGuard* LinkServer::oldestLingering() const
{
    // Links are listed in the order they were accepted.
    for (const QPointer<LinkGuard>& link : m_links) {
        if (link && link->isLingering())
            return link;
    }
    return nullptr;
}

LinkGuard* LinkServer::slowestHead() const
{
    LinkGuard* slowest = nullptr;
    for (const QPointer<LinkGuard>& link : m_links) {
        // A value of -1 means no head is arriving. A smaller value means the head began earlier.
        const qint64 since = link ? link->headSinceMs() : -1;
        if (since >= 0 && (!slowest || since < slowest->headSinceMs()))
            slowest = link;
    }
    return slowest;
}

WebSocketLink* LinkServer::oldestWebSocket(const std::function<bool(const WebSocketLink&)>& test, int* open) const
{
    // Links are listed in the order they were accepted.
    WebSocketLink* oldest = nullptr;
    int count = 0;
    for (const QPointer<LinkGuard>& link : m_links) {
        WebSocketLink* webSocket = link && link->isOpen() ? link->webSocket() : nullptr;
        if (!webSocket)
            continue;
        ++count;
        // Only the first match is kept. When a count is asked for, the loop still runs to the end
        // so that it counts every open WebSocket.
        if (!oldest && test(*webSocket)) {
            oldest = webSocket;
            if (!open)
                break;
        }
    }
    if (open)
        *open = count;
    return oldest;
}

bool LinkServer::isHeldByUser(const WebSocketLink& link) const
{
    return link.isSignedIn() && (!m_heldByUser || m_heldByUser(link));
}

bool LinkServer::makeRoom()
{
    // The first candidate that exists, in this order, is closed. close() marks it closed, so the
    // next openLinks() no longer counts it.
    for (LinkGuard* link : {oldestLingering(), oldestIdle(), slowestHead()}) {
        if (link) {
            link->close();
            return true;
        }
    }
    WebSocketLink* webSocket = oldestWebSocket([](const WebSocketLink& link) { return !link.isSignedIn(); });
    if (!webSocket)
        webSocket = oldestWebSocket([this](const WebSocketLink& link) { return !isHeldByUser(link); });
    int open = 0;
    if (!webSocket) {
        webSocket = oldestWebSocket([](const WebSocketLink&) { return true; }, &open);
        // With a cap of 960, a WebSocket is evicted only while more than 960 - 120 = 840 of them
        // are open.
        if (open <= m_maxLinks - m_maxLinks / kHttpShareDivisor)
            webSocket = nullptr;
    }
    if (!webSocket)
        return false;
    webSocket->abort();
    return true;
}

void LinkServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    auto* guard = new LinkGuard(socket, m_budget, m_maxBody, m_timeoutMs, m_webSocketPaths);
    connect(guard, &LinkGuard::webSocketOpened, this, &LinkServer::webSocketOpened);
    // The count is taken before the new guard is appended, so the new link is not counting against
    // itself.
    const bool refused = openLinks() >= m_maxLinks && !makeRoom();
    m_links.append(guard);
    // A refused guard is still listed, so it counts against the cap while it lingers. Its socket
    // never reaches Qt HttpServer.
    if (refused) {
        guard->refuse(503);
        return;
    }
    addPendingConnection(socket);
}

} // namespace devserver
