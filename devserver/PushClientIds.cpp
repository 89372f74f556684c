/*
 * Keeps the push hub's client ids, with only a SHA-256 digest of each secret held, in a hash for
 * lookup. Two lists, m_once and m_back, give the order of forgetting. Each entry's iterator lets a
 * returning id move to the end of m_back in constant time.
 */
#include "devserver/PushClientIds.h"

#include "devserver/Sessions.h"

#include <QCryptographicHash>

namespace devserver {

namespace {

QByteArray pushSecretDigest(const QString& secret)
{
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

PushClientIds::PushClientIds(int maxClients) : m_maxClients(qMax(1, maxClients)) {}

PushClientIds::Granted PushClientIds::signIn(const QString& presented, const QString& secret,
                                             const std::function<bool(const QString&)>& isOnline)
{
    const auto known = m_ids.find(presented);
    // An empty secret never matches, so it always gets a fresh id. A match moves the id to the end
    // of m_back, from either list.
    if (known != m_ids.end() && !secret.isEmpty() && known->secretDigest == pushSecretDigest(secret)) {
        std::list<QString>& from = known->cameBack ? m_back : m_once;
        m_back.splice(m_back.end(), from, known->place);
        known->cameBack = true;
        return {presented, secret, {}};
    }
    Granted granted;
    if (m_ids.size() >= m_maxClients)
        granted.forgotten = makeRoom(isOnline);
    do
        granted.id = QString::fromLatin1(Sessions::randomToken().left(32));
    while (m_ids.contains(granted.id));
    granted.secret = QString::fromLatin1(Sessions::randomToken());
    m_ids.insert(granted.id, Entry{pushSecretDigest(granted.secret), false, m_once.insert(m_once.end(), granted.id)});
    return granted;
}

QString PushClientIds::makeRoom(const std::function<bool(const QString&)>& isOnline)
{
    for (std::list<QString>* ids : {&m_once, &m_back}) {
        // An online id is in use: it goes to the back, as if it had just
        // signed in. Online ids are at most the open links.
        for (std::size_t left = ids->size(); left > 0; --left) {
            const QString id = ids->front();
            if (!isOnline(id)) {
                ids->pop_front();
                m_ids.remove(id);
                return id;
            }
            ids->splice(ids->end(), *ids, ids->begin());
        }
    }
    return {};
}

} // namespace devserver
