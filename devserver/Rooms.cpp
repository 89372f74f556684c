/*
 * Keeps room rows and the state derived from them over the database. Every lookup through find
 * first runs expireOverdue, which expires scheduled lives past their start plus kExpireAfterMs and
 * marks paid tickets as owed back for lives that will not be heard. A cached deadline and database
 * generation let most calls skip those writes. Rows come from one select that adds watcher and
 * paid-ticket counts and the viewer's paid mark, with the viewer always bound first. json and
 * endJson turn rows into the client's fields.
 */
#include "devserver/Rooms.h"

#include "devserver/ApiError.h"
#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/PublicUrls.h"

#include <limits>

namespace devserver {

namespace {

// The viewer that select binds first fills paidColumn's single parameter, which is why a tail's
// binds follow it. watch_number counts watcher rows and pay_number counts paid room orders.
const QString kRoomsSelect = QStringLiteral(
    "SELECT r.*,"
    " (SELECT COUNT(*) FROM room_watchers w WHERE w.room_id = r.id) AS watch_number,"
    " (SELECT COUNT(*) FROM orders o WHERE o.room_id = r.id AND o.order_type = 3 AND o.status = 1) AS pay_number, ")
    + Rooms::paidColumn() + QStringLiteral(" FROM rooms r ");

} // namespace

Rooms::Rooms(Database& db, const PublicUrls& urls) : m_db(db), m_urls(urls) {}

void Rooms::expireOverdue()
{
    const qint64 now = nowMs();
    // The work is skipped only when nothing was written since the last check and the earliest
    // scheduled start plus the expiry window has not passed. Example: an earliest start at
    // 1,000,000 ms gives a deadline of 8,200,000, so a call at 5,000,000 with an unchanged
    // generation returns at once.
    if (m_checkedGeneration == m_db.generation() && now <= m_nextOverdueMs)
        return;
    m_db.exec("UPDATE rooms SET status = ? WHERE status = ? AND live_start_ms < ?",
              {int(Expired), int(NotStarted), now - kExpireAfterMs});
    oweRefunds();
    const auto earliest = m_db.row("SELECT MIN(live_start_ms) AS start FROM rooms WHERE status = ?", {int(NotStarted)});
    const QVariant start = earliest ? earliest->value("start") : QVariant();
    // When no scheduled room is left there is no deadline, and only a write to the database (a new
    // generation) brings back a check.
    m_nextOverdueMs = start.isNull() ? std::numeric_limits<qint64>::max() : start.toLongLong() + kExpireAfterMs;
    // The generation is taken after the updates, so the writes made by this call count as already
    // checked.
    m_checkedGeneration = m_db.generation();
}

void Rooms::oweRefunds()
{
    // Both markings run inside one transaction.
    m_db.transaction([&] {
        // Only tickets still at kTicketPaid move, so refunded or already owed ones are left alone
        // and a second run changes nothing.
        m_db.exec("UPDATE orders SET status = ? WHERE order_type = 3 AND status = ? AND room_id IN"
                  " (SELECT id FROM rooms WHERE status IN (?, ?))",
                  {kTicketRefundOwed, kTicketPaid, int(Cancelled), int(Expired)});
        // These are ended rooms with no video that still hold paid tickets. Each one is owed back
        // unless the recording callback says a recording is coming.
        const QList<QVariantMap> unrecorded = m_db.rows(
            "SELECT DISTINCT r.id, r.end_ms FROM rooms r JOIN orders o ON o.room_id = r.id"
            " WHERE o.order_type = 3 AND o.status = ? AND r.status IN (?, ?) AND r.video = ''",
            {kTicketPaid, int(Ended), int(EndedOther)});
        for (const QVariantMap& room : unrecorded) {
            if (!awaitsRecording(room))
                m_db.exec("UPDATE orders SET status = ? WHERE order_type = 3 AND status = ? AND room_id = ?",
                          {kTicketRefundOwed, kTicketPaid, room.value("id")});
        }
    });
}

bool Rooms::awaitsRecording(const QVariantMap& row) const
{
    // Without a callback no recording is awaited, so an ended live without video is refunded and
    // sells no tickets.
    return m_recordingAwaited
        && m_recordingAwaited(row.value("id").toLongLong(), row.value("end_ms").toLongLong());
}

void Rooms::settleCreated(qint64 roomId, bool answeredAsCreated)
{
    // A failure is logged rather than thrown, so the host's answer stands. cover_pending then
    // stays set, and withdrawUnanswered picks the room up again.
    try {
        m_db.transaction([&] {
            if (!answeredAsCreated)
                withdrawCreated(roomId);
            // The pending flag is cleared in both cases, so withdrawUnanswered does not settle the
            // room a second time.
            m_db.exec("UPDATE rooms SET cover_pending = 0 WHERE id = ?", {roomId});
        });
    } catch (const std::exception& error) {
        qWarning("devserver: a room whose creation was answered stays as it was: %s", error.what());
    }
}

void Rooms::withdrawUnanswered()
{
    // Each room settles in its own transaction, so one failure leaves the others settled.
    for (const QVariantMap& room : m_db.rows("SELECT id FROM rooms WHERE cover_pending = 1"))
        settleCreated(room.value("id").toLongLong(), false);
}

void Rooms::withdrawCreated(qint64 roomId)
{
    // Viewer 0 only affects the paid mark, which this check does not read.
    const std::optional<QVariantMap> room = find(roomId, 0);
    // A room that started, was cancelled, expired, ended or is hidden is left as it is, and so is
    // any room with a paid ticket.
    if (!room || room->value("status").toLongLong() != NotStarted || room->value("hidden").toLongLong() != 0
        || room->value("pay_number").toLongLong() > 0)
        return;
    m_db.exec("UPDATE rooms SET status = ?, hidden = 1 WHERE id = ?", {int(Cancelled), roomId});
}

QList<QVariantMap> Rooms::select(qint64 viewer, const QString& tail, const QVariantList& binds)
{
    return m_db.rows(kRoomsSelect + tail, QVariantList{viewer} + binds);
}

std::optional<QVariantMap> Rooms::find(qint64 roomId, qint64 viewer)
{
    expireOverdue();
    const QList<QVariantMap> found = select(viewer, "WHERE r.id = ?", {roomId});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QVariantMap Rooms::require(qint64 roomId, qint64 viewer)
{
    const auto room = find(roomId, viewer);
    if (!room || (room->value("hidden").toLongLong() != 0 && room->value("status").toLongLong() != Cancelled))
        throw ApiError(Code::NotFound, QStringLiteral("直播不存在"));
    return *room;
}

QVariantMap Rooms::requireHosted(qint64 roomId, qint64 user)
{
    QVariantMap room = require(roomId, user);
    if (room.value("uid").toLongLong() != user)
        throw ApiError(Code::Forbidden, QStringLiteral("只有播主本人可以操作"));
    return room;
}

QString Rooms::paidColumn()
{
    return QStringLiteral("EXISTS(SELECT 1 FROM orders o WHERE o.room_id = r.id AND o.order_type = 3 AND o.status = 1"
                          " AND o.uid = ?) AS paid");
}

bool Rooms::mayHear(const QVariantMap& row, qint64 viewer)
{
    return row.value("price").toDouble() <= 0 || row.value("uid").toLongLong() == viewer
        || row.value("paid").toLongLong() != 0;
}

void Rooms::requireHearing(const QVariantMap& row, qint64 viewer)
{
    if (!mayHear(row, viewer))
        throw ApiError(Code::Forbidden, QStringLiteral("请先购买该直播"));
}

bool Rooms::sellsTickets(const QVariantMap& row) const
{
    const qint64 state = row.value("status").toLongLong();
    return state == NotStarted || isLive(state)
        || (isEnded(state) && (!row.value("video").toString().isEmpty() || awaitsRecording(row)));
}

QString Rooms::stateRefusal(qint64 state)
{
    // The default covers Ended, EndedOther and any unknown state.
    switch (state) {
    case Cancelled:
        return QStringLiteral("播主已取消直播");
    case Expired:
        return QStringLiteral("该直播已经过期");
    case NotStarted:
        return QStringLiteral("直播尚未开始");
    case Live:
    case LiveOther:
        return QStringLiteral("直播正在进行中");
    default:
        return QStringLiteral("直播已结束");
    }
}

QString Rooms::durationText(qint64 milliseconds)
{
    // Example: 3,725,000 ms is 3725 s and prints 01:02:05. A negative span prints 00:00:00. Hours
    // are not capped at two digits, so 100 hours prints 100:00:00.
    const qint64 seconds = qMax<qint64>(0, milliseconds / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject Rooms::json(const QVariantMap& row, qint64 viewer) const
{
    const qint64 id = row.value("id").toLongLong();
    const qint64 host = row.value("uid").toLongLong();
    const qint64 state = row.value("status").toLongLong();
    const qint64 actual = row.value("actual_ms").toLongLong();
    const qint64 end = row.value("end_ms").toLongLong();
    const QString cover = m_urls.file(row.value("back_pic").toString());
    const qint64 watchers = row.value("watch_number").toLongLong();
    // shortRoomId offsets the id, so room 42 gives 100042. costTime appears only once a live ended
    // after actually starting, videoUrl only for ended lives the viewer may hear, and onlineNumber
    // counts watchers only while the room is live.
    return QJsonObject{
        {"roomId", id},
        {"shortRoomId", kShortIdBase + id},
        {"uid", host},
        {"title", row.value("title").toString()},
        {"introduce", row.value("introduce").toString()},
        {"price", row.value("price").toDouble()},
        {"liveStartTime", row.value("live_start_ms").toLongLong()},
        {"actualTime", actual},
        {"liveEndTime", end},
        {"backPic", cover},
        {"backPicSmall", cover},
        {"costTime", isEnded(state) && actual > 0 ? durationText(end - actual) : QString()},
        {"status", state},
        {"payNumber", row.value("pay_number").toLongLong()},
        {"diamonds", row.value("diamonds").toLongLong()},
        {"watchNumber", watchers},
        {"paid", row.value("paid").toLongLong() != 0},
        {"videoUrl", isEnded(state) && mayHear(row, viewer) ? m_urls.file(row.value("video").toString()) : QString()},
        // The push address lets its holder publish the room's audio: only the host gets it.
        {"pushFlow", viewer == host ? m_urls.pushFlow(id) : QString()},
        {"likeCount", row.value("like_count").toLongLong()},
        {"isImmeStart", row.value("imme_start").toLongLong() != 0},
        {"onlineNumber", isLive(state) ? watchers : 0},
    };
}

QJsonObject Rooms::endJson(const QVariantMap& row) const
{
    const qint64 state = row.value("status").toLongLong();
    const qint64 actual = row.value("actual_ms").toLongLong();
    // For a room not yet ended the span runs to now, so a live being ended shows its running time,
    // and a room that never started shows 00:00:00. "golds" repeats "diamonds".
    const qint64 end = isEnded(state) ? row.value("end_ms").toLongLong() : nowMs();
    return QJsonObject{
        {"roomId", row.value("id").toLongLong()},
        {"uid", row.value("uid").toLongLong()},
        {"payNumber", row.value("pay_number").toLongLong()},
        {"diamonds", row.value("diamonds").toLongLong()},
        {"watchNumber", row.value("watch_number").toLongLong()},
        {"golds", row.value("diamonds").toLongLong()},
        {"costTime", actual > 0 ? durationText(end - actual) : durationText(0)},
        {"likeCount", row.value("like_count").toLongLong()},
    };
}

} // namespace devserver
