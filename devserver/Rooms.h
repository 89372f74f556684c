#pragma once
// Room records, their states and their JSON forms.
#include <QJsonObject>
#include <QVariantMap>

#include <functional>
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
    // "status" of a room order (orderType 3): paid, and the payment side
    // owes the buyer the money back (the live will not be heard), or has
    // given it back.
    static constexpr int kTicketPaid = 1;
    static constexpr int kTicketRefundOwed = 2;
    static constexpr int kTicketRefunded = 3;

    Rooms(Database& db, const PublicUrls& urls);

    // Whether an ended live that has no recording yet is to get one (its
    // relay's recording is on its way). Unset, none is.
    using RecordingAwaited = std::function<bool(qint64 roomId, qint64 endMs)>;
    void setRecordingAwaited(RecordingAwaited awaited) { m_recordingAwaited = std::move(awaited); }

    // Moves overdue scheduled lives to the expired state, and owes refunds
    // (oweRefunds). Cheap when nothing can be overdue yet: the earliest
    // scheduled start is read again only after a write.
    void expireOverdue();
    // Every paid ticket of a live that will not be heard (cancelled,
    // expired, or ended without a recording and none to come) is owed
    // back to its buyer.
    void oweRefunds();

    // A room created with a cover is answered once the cover is decoded,
    // and stays "cover pending" until then. Settles it when its host is
    // answered: a refused creation is withdrawn (cancelled and hidden),
    // unless somebody paid for the room or it started meanwhile, as its
    // host was told it failed and will create it again.
    void settleCreated(qint64 roomId, bool answeredAsCreated);
    // At start: settles as refused every room whose host was never
    // answered, its cover still decoding when the service stopped.
    void withdrawUnanswered();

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
    // way, or the replay of one that ended with its recording or with one
    // on its way. A cancelled or expired live, or one that ended without a
    // recording and none to come, sells none.
    bool sellsTickets(const QVariantMap& row) const;

    static bool isLive(qint64 state) { return state == Live || state == LiveOther; }
    static bool isEnded(qint64 state) { return state == Ended || state == EndedOther; }
    static QString stateRefusal(qint64 state);
    static QString durationText(qint64 milliseconds);

private:
    bool awaitsRecording(const QVariantMap& row) const;
    void withdrawCreated(qint64 roomId);

    Database& m_db;
    const PublicUrls& m_urls;
    RecordingAwaited m_recordingAwaited;
    // No scheduled live is overdue before this time, while the database
    // stays at m_checkedGeneration.
    qint64 m_nextOverdueMs = 0;
    quint64 m_checkedGeneration = 0;
};

} // namespace devserver
