#pragma once
// The client ids the push hub handed out, each with the digest of its
// secret. A sign-in that presents an id with its secret keeps it; any other
// gets a fresh id. At most maxClients ids are kept: a fresh id makes room
// by forgetting one that is not online, first among the ids that signed in
// only once (the oldest), then among those that came back (the one back
// longest ago). A flood of anonymous sign-ins thus never refuses a new
// device, and forgets the devices that keep coming back last.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <list>

namespace devserver {

class PushClientIds {
public:
    explicit PushClientIds(int maxClients);

    struct Granted {
        QString id;
        QString secret;
        // The id forgotten to make room for this one, if any.
        QString forgotten;
    };
    Granted signIn(const QString& presented, const QString& secret, const std::function<bool(const QString&)>& isOnline);
    bool contains(const QString& id) const { return m_ids.contains(id); }
    int size() const { return int(m_ids.size()); }

private:
    struct Entry {
        QByteArray secretDigest;
        bool cameBack = false;
        // Where the id stands in m_once or m_back.
        std::list<QString>::iterator place;
    };
    QString makeRoom(const std::function<bool(const QString&)>& isOnline);

    int m_maxClients;
    QHash<QString, Entry> m_ids;
    // Ids that signed in once, and ids that came back, oldest sign-in first.
    std::list<QString> m_once;
    std::list<QString> m_back;
};

} // namespace devserver
