#include "devserver/RoomEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/Paging.h"
#include "devserver/PictureCheck.h"
#include "devserver/Rooms.h"
#include "devserver/Users.h"

#include <QJsonArray>

#include <cmath>

namespace devserver {

void RoomEndpoints::registerRoutes()
{
    post("/room/create", Access::User, [this](ApiRequest& r) { return create(r); });
    post("/room/start", Access::User, [this](ApiRequest& r) { return start(r); });
    post("/room/countwatcher", Access::User, [this](ApiRequest& r) { return countWatcher(r); });
    post("/room/delete", Access::User, [this](ApiRequest& r) { return remove(r); });
    post("/room/update", Access::User, [this](ApiRequest& r) { return update(r); });
    get("/room/queryById", Access::User, [this](ApiRequest& r) { return queryById(r); });
    post("/room/end", Access::User, [this](ApiRequest& r) { return end(r); });
    get("/room/audienceEnd", Access::User, [this](ApiRequest& r) { return audienceEnd(r); });
    post("/room/countlikes", Access::User, [this](ApiRequest& r) { return countLikes(r); });
    get("/room/liveList", Access::User, [this](ApiRequest& r) { return liveList(r); });
}

std::optional<QByteArray> RoomEndpoints::coverOf(const ApiRequest& request)
{
    request.acceptFilesOnly({"backPic"});
    const QList<MultipartPart> covers = request.files("backPic");
    if (covers.size() > 1)
        throw ApiError(Code::BadInput, QStringLiteral("只能上传一张封面"));
    if (covers.isEmpty())
        return std::nullopt;
    PictureCheck::checkBytes(covers.first().data);
    return covers.first().data;
}

// Only the cover waits for its decode: the room's text fields are stored
// when the request is read, so that a later request is never undone by
// this one's decode.
ApiReply RoomEndpoints::storeCover(const QByteArray& cover, qint64 uid, qint64 roomId,
                                   const std::function<ApiReply()>& answer)
{
    return m_covers.upload(
        uid, roomId, cover,
        [this, uid, roomId](const QString& name) {
            // The room may have been deleted while the cover decoded.
            ctx.rooms.requireHosted(roomId, uid);
            ctx.db.exec("UPDATE rooms SET back_pic = ? WHERE id = ?", {name, roomId});
        },
        answer);
}

QJsonObject RoomEndpoints::roomJson(qint64 roomId, qint64 viewer)
{
    return ctx.rooms.json(ctx.rooms.require(roomId, viewer), viewer);
}

ApiReply RoomEndpoints::create(ApiRequest& request)
{
    const qint64 uid = request.user();
    request.requireSelf(request.integer("uid"), "uid");
    const QString title = request.text("title", 4096);
    const QString introduce = request.text("introduce", 64 * 1024);
    const double price = request.number("price");
    const qint64 plannedStart = request.integer("liveStartTime");
    if (title.size() > kMaxTitle)
        throw ApiError(Code::BadInput, QStringLiteral("标题不能超过%1个字").arg(kMaxTitle));
    if (introduce.size() > kMaxIntroduce)
        throw ApiError(Code::BadInput, QStringLiteral("简介不能超过%1个字").arg(kMaxIntroduce));
    // Whole cents: an order is paid in cents, and a priced live costs one at least.
    if (price < 0 || price > kMaxPrice || std::abs(price * 100 - std::round(price * 100)) > kCentTolerance)
        throw ApiError::badInput("price");
    const qint64 now = nowMs();
    const bool startNow = plannedStart == -1;
    if (!startNow && (plannedStart < now - kStartTolerance || plannedStart > now + kMaxPlanAhead))
        throw ApiError(Code::BadInput, QStringLiteral("开播时间错误"));
    if (!ctx.users.isAnchor(uid))
        throw ApiError(Code::Forbidden, QStringLiteral("您还不是播主，请先开通语音直播"));

    const std::optional<QByteArray> cover = coverOf(request);
    // A room whose cover is still to decode is marked so until its host is
    // answered: should the service stop before, the room is withdrawn at
    // the next start, as its host will create it again.
    const qint64 roomId = ctx.db
                              .exec("INSERT INTO rooms(uid, title, introduce, price, live_start_ms, status, imme_start,"
                                    " created_ms, cover_pending) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                    {uid, title, introduce, price, startNow ? now : plannedStart,
                                     int(Rooms::NotStarted), startNow ? 1 : 0, now, cover ? 1 : 0})
                              .lastInsertId;
    const auto answer = [this, roomId, uid] {
        ApiReply reply(roomJson(roomId, uid));
        reply.message = QStringLiteral("创建成功");
        return reply;
    };
    if (!cover)
        return answer();
    // The room is there at once; its answer waits for the cover, so that
    // the host's live page opens on the cover it chose.
    ApiReply reply = storeCover(*cover, uid, roomId, answer);
    reply.later = [this, roomId, later = std::move(reply.later)](std::function<void(ApiReply)> send) {
        later([this, roomId, send = std::move(send)](ApiReply done) {
            ctx.rooms.settleCreated(roomId, done.code == Code::Ok);
            send(std::move(done));
        });
    };
    return reply;
}

ApiReply RoomEndpoints::start(ApiRequest& request)
{
    const qint64 uid = request.user();
    const qint64 roomId = request.integer("roomId");
    ctx.db.transaction([&] {
        const QVariantMap room = ctx.rooms.requireHosted(roomId, uid);
        const qint64 state = room.value("status").toLongLong();
        if (Rooms::isLive(state))
            return; // starting twice answers the running live
        if (state != Rooms::NotStarted)
            throw ApiError(Code::Conflict, Rooms::stateRefusal(state));
        ctx.db.exec("UPDATE rooms SET status = ?, actual_ms = ? WHERE id = ?", {int(Rooms::Live), nowMs(), roomId});
    });
    ApiReply reply(roomJson(roomId, uid));
    reply.message = QStringLiteral("直播开始");
    return reply;
}

ApiReply RoomEndpoints::countWatcher(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    const QVariantMap room = ctx.rooms.require(roomId, request.user());
    const qint64 state = room.value("status").toLongLong();
    if (state != Rooms::NotStarted && !Rooms::isLive(state))
        throw ApiError(Code::Conflict, Rooms::stateRefusal(state));
    Rooms::requireHearing(room, request.user());
    // The host enters its own room too; it is not one of its listeners.
    if (room.value("uid").toLongLong() != request.user()) {
        ctx.db.exec("INSERT OR IGNORE INTO room_watchers(room_id, uid, entered_ms) VALUES(?, ?, ?)",
                    {roomId, request.user(), nowMs()});
    }
    const qint64 watchers = ctx.db.integer("SELECT COUNT(*) FROM room_watchers WHERE room_id = ?", {roomId});
    return QJsonObject{{"watchNumber", watchers}};
}

ApiReply RoomEndpoints::remove(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    ctx.db.transaction([&] {
        const QVariantMap room = ctx.rooms.requireHosted(roomId, request.user());
        const qint64 state = room.value("status").toLongLong();
        if (Rooms::isLive(state))
            throw ApiError(Code::Conflict, QStringLiteral("直播中不能删除"));
        if (state == Rooms::NotStarted) {
            // Tickets paid for stay good: the payment side has no way back
            // for money it has settled, so a sold live is not cancelled.
            if (room.value("pay_number").toLongLong() > 0)
                throw ApiError(Code::Conflict, QStringLiteral("已有观众购买该直播，不能取消"));
            // Cancelling a scheduled live: it leaves every list but still
            // answers a look-up as cancelled.
            ctx.db.exec("UPDATE rooms SET status = ?, hidden = 1 WHERE id = ?", {int(Rooms::Cancelled), roomId});
            return;
        }
        if (room.value("price").toDouble() > 0)
            throw ApiError(Code::Conflict, QStringLiteral("付费直播不能删除"));
        ctx.db.exec("UPDATE rooms SET hidden = 1 WHERE id = ?", {roomId});
    });
    ApiReply reply;
    reply.message = QStringLiteral("删除成功");
    return reply;
}

ApiReply RoomEndpoints::update(ApiRequest& request)
{
    const qint64 uid = request.user();
    const qint64 roomId = request.integer("roomId");
    const std::optional<QString> sent = request.optionalText("introduce", 64 * 1024);
    const bool newCover = !request.files("backPic").isEmpty();
    // A cover change carries the introduction field even when it is empty.
    const bool newIntroduce = sent && !(sent->isEmpty() && newCover);
    const QString introduce = newIntroduce ? *sent : QString();
    if (newIntroduce && (introduce.isEmpty() || introduce.size() > kMaxIntroduce))
        throw ApiError(Code::BadInput, QStringLiteral("简介应为1到%1个字").arg(kMaxIntroduce));
    ctx.rooms.requireHosted(roomId, uid);
    if (!newIntroduce && !newCover)
        throw ApiError(Code::BadInput, QStringLiteral("没有要修改的内容"));
    const std::optional<QByteArray> cover = coverOf(request);
    if (newIntroduce)
        ctx.db.exec("UPDATE rooms SET introduce = ? WHERE id = ?", {introduce, roomId});
    const auto answer = [this, roomId, uid] {
        ApiReply reply(roomJson(roomId, uid));
        reply.message = QStringLiteral("修改成功");
        return reply;
    };
    return cover ? storeCover(*cover, uid, roomId, answer) : answer();
}

ApiReply RoomEndpoints::queryById(ApiRequest& request)
{
    return roomJson(request.integer("roomId"), request.user());
}

ApiReply RoomEndpoints::end(ApiRequest& request)
{
    const qint64 uid = request.user();
    const qint64 roomId = request.integer("roomId");
    ctx.db.transaction([&] {
        const QVariantMap room = ctx.rooms.requireHosted(roomId, uid);
        const qint64 state = room.value("status").toLongLong();
        if (Rooms::isEnded(state))
            return; // ending twice answers the same figures
        if (!Rooms::isLive(state))
            throw ApiError(Code::Conflict, Rooms::stateRefusal(state));
        // The recording comes from the RTMP server's notice, for a live
        // that relayed; until then, and for one that never did, none.
        ctx.db.exec("UPDATE rooms SET status = ?, end_ms = ? WHERE id = ?", {int(Rooms::Ended), nowMs(), roomId});
    });
    ApiReply reply(ctx.rooms.endJson(ctx.rooms.require(roomId, uid)));
    reply.message = QStringLiteral("直播已结束");
    return reply;
}

ApiReply RoomEndpoints::audienceEnd(ApiRequest& request)
{
    return ctx.rooms.endJson(ctx.rooms.require(request.integer("roomId"), request.user()));
}

ApiReply RoomEndpoints::countLikes(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    const qint64 likes = request.integer("likes");
    if (likes < 0)
        throw ApiError::badInput("likes");
    const QVariantMap room = ctx.rooms.require(roomId, request.user());
    const qint64 state = room.value("status").toLongLong();
    if (Rooms::isLive(state))
        checkLiveLikes(room, request.user(), likes);
    else if (Rooms::isEnded(state))
        checkReplayLikes(room, request.user(), likes);
    else
        throw ApiError(Code::Conflict, Rooms::stateRefusal(state));
    // Every member uploads the total it has seen, its own likes and the
    // others' alike: the largest total is the room's count.
    ctx.db.exec("UPDATE rooms SET like_count = MAX(like_count, ?) WHERE id = ?", {likes, roomId});
    return QJsonObject{{"likeCount", ctx.db.integer("SELECT like_count FROM rooms WHERE id = ?", {roomId})}};
}

void RoomEndpoints::checkLiveLikes(const QVariantMap& room, qint64 user, qint64 likes)
{
    const qint64 roomId = room.value("id").toLongLong();
    const bool isHost = room.value("uid").toLongLong() == user;
    if (!isHost && ctx.db.integer("SELECT COUNT(*) FROM room_watchers WHERE room_id = ? AND uid = ?", {roomId, user}) == 0)
        throw ApiError(Code::Forbidden, QStringLiteral("请先进入直播间"));
    const qint64 members = room.value("watch_number").toLongLong() + 1;
    const qint64 seconds = qMax<qint64>(0, nowMs() - room.value("actual_ms").toLongLong()) / 1000 + kLikeSlackSeconds;
    if (likes > room.value("like_count").toLongLong() && likes > members * seconds * kMaxLikesPerMemberSecond)
        throw ApiError::badInput("likes");
}

// The playback screen uploads the total it shows when it closes: the room's
// count plus the replay's own taps. One listener replaying the whole live
// cannot tap more than the live lasted.
void RoomEndpoints::checkReplayLikes(const QVariantMap& room, qint64 user, qint64 likes)
{
    Rooms::requireHearing(room, user);
    const qint64 lasted = qMax<qint64>(0, room.value("end_ms").toLongLong() - room.value("actual_ms").toLongLong()) / 1000;
    const qint64 reach = room.value("like_count").toLongLong() + (lasted + kLikeSlackSeconds) * kMaxLikesPerMemberSecond;
    if (likes > reach)
        throw ApiError::badInput("likes");
}

ApiReply RoomEndpoints::liveList(ApiRequest& request)
{
    const qint64 owner = request.integer("uid");
    ctx.users.requireExists(owner);
    const Paging paging = Paging::read(request);
    ctx.rooms.expireOverdue();
    const QList<QVariantMap> rows = paging.continuesAfterCursor()
        ? ctx.rooms.select(request.user(), "WHERE r.uid = ? AND r.hidden = 0 AND r.id < ? ORDER BY r.id DESC LIMIT ?",
                           {owner, paging.cursor(), paging.pageSize()})
        : ctx.rooms.select(request.user(), "WHERE r.uid = ? AND r.hidden = 0 ORDER BY r.id DESC LIMIT ?",
                           {owner, paging.pageSize()});
    QJsonArray rooms;
    for (const QVariantMap& row : rows)
        rooms.append(ctx.rooms.json(row, request.user()));
    return paging.keyedPage(rooms, rows, "id");
}

} // namespace devserver
