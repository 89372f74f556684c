#pragma once
// Room records, their states and their JSON forms.
#include <QJsonObject>
#include <QVariantMap>
#include <optional>

namespace devserver {

class Database;
class PublicUrls;

class Rooms {
public:
    enum State { NotStarted = 1, Cancelled = 2, Expired = 3, Live = 4, Ended = 10, LiveOther = 11, EndedOther = 19 };

    // A scheduled live that has not started this long after its planned
    // start has expired.
    static constexpr qint64 kExpireAfterMs = 2LL * 3600 * 1000;
    static constexpr qint64 kShortIdBase = 100000;

    Rooms(Database& db, const PublicUrls& urls);

    // Moves overdue scheduled lives to the expired state. Cheap when
    // nothing can be overdue yet: the earliest scheduled start is read
    // again only after a write.
    void expireOverdue();

    // A room row with its counts and the viewer's paid mark.
    std::optional<QVariantMap> find(qint64 roomId, qint64 viewer);
    // find() that refuses a missing room and a room its host deleted
    // (a cancelled one stays visible so that it can say so).
    QVariantMap require(qint64 roomId, qint64 viewer);
    // require() that also refuses anybody but the room's host.
    QVariantMap requireHosted(qint64 roomId, qint64 user);

    // Rows of `tail` (continuing after "FROM rooms r"; binds after the viewer).
    QList<QVariantMap> select(qint64 viewer, const QString& tail, const QVariantList& binds = {});

    QJsonObject json(const QVariantMap& row, qint64 viewer) const;
    // The end-of-live figures.
    QJsonObject endJson(const QVariantMap& row) const;

    // The column "paid" of a query over "rooms r": whether the user bound
    // to its one parameter has a paid room order of the room.
    static QString paidColumn();
    // A priced live is heard, and its recording and playback records are
    // seen, only by its host and by those who paid for it.
    static bool mayHear(const QVariantMap& row, qint64 viewer);
    // mayHear() or a refusal.
    static void requireHearing(const QVariantMap& row, qint64 viewer);

    // Whether a ticket to the room buys anything: a live to come or under
    // way, or the replay of one that ended with its recording. A cancelled
    // or expired live, or one that ended without a recording, sells none.
    static bool sellsTickets(const QVariantMap& row);

    static bool isLive(qint64 state) { return state == Live || state == LiveOther; }
    static bool isEnded(qint64 state) { return state == Ended || state == EndedOther; }
    static QString stateRefusal(qint64 state);
    static QString durationText(qint64 milliseconds);

private:
    Database& m_db;
    const PublicUrls& m_urls;
    // No scheduled live is overdue before this time, while the database
    // stays at m_checkedGeneration.
    qint64 m_nextOverdueMs = 0;
    quint64 m_checkedGeneration = 0;
};

} // namespace devserver
