/*
 * Registers the follow routes. setFollowing inserts or deletes a follows row for the signed-in
 * user, isFollow counts that row, and list pages through the user's follows or fans, newest row
 * first. Each route checks with requireSelf that the uid sent is the signed-in user's.
 */
#include "devserver/RelationEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/Paging.h"
#include "devserver/Users.h"

#include <QJsonArray>

namespace devserver {

void RelationEndpoints::registerRoutes()
{
    post("/userrelation/follow", Access::User, [this](ApiRequest& r) { return setFollowing(r, true); });
    post("/userrelation/unfollow", Access::User, [this](ApiRequest& r) { return setFollowing(r, false); });
    post("/userrelation/isfollow", Access::User, [this](ApiRequest& r) { return isFollow(r); });
    get("/userrelation/getfollows", Access::User, [this](ApiRequest& r) { return list(r, true); });
    get("/userrelation/getfollowers", Access::User, [this](ApiRequest& r) { return list(r, false); });
}

ApiReply RelationEndpoints::setFollowing(ApiRequest& request, bool following)
{
    request.requireSelf(request.integer("fromUid"), "fromUid");
    const qint64 target = request.integer("toUid");
    // Only following oneself is refused; unfollowing oneself reaches the delete and removes
    // nothing.
    if (following && target == request.user())
        throw ApiError(Code::BadInput, QStringLiteral("不能关注自己"));
    ctx.users.requireExists(target);
    // Following twice or unfollowing a stranger changes nothing and succeeds.
    if (following) {
        ctx.db.exec("INSERT OR IGNORE INTO follows(from_uid, to_uid, created_ms) VALUES(?, ?, ?)",
                    {request.user(), target, nowMs()});
    } else {
        ctx.db.exec("DELETE FROM follows WHERE from_uid = ? AND to_uid = ?", {request.user(), target});
    }
    // isFollow echoes the requested state rather than reading the row back.
    ApiReply reply(QJsonObject{{"isFollow", following}});
    reply.message = following ? QStringLiteral("关注成功") : QStringLiteral("已取消关注");
    return reply;
}

ApiReply RelationEndpoints::isFollow(ApiRequest& request)
{
    request.requireSelf(request.integer("fromUid"), "fromUid");
    const qint64 target = request.integer("toUid");
    ctx.users.requireExists(target);
    const bool follows =
        ctx.db.integer("SELECT COUNT(*) FROM follows WHERE from_uid = ? AND to_uid = ?", {request.user(), target}) > 0;
    return QJsonObject{{"isFollow", follows}};
}

ApiReply RelationEndpoints::list(ApiRequest& request, bool follows)
{
    // The lists are the signed-in user's own; nobody reads another's.
    request.requireSelf(request.integer("uid"), "uid");
    const Paging paging = Paging::read(request);
    // Follows list to_uid where from_uid is the user; fans list from_uid where to_uid is.
    const QString other = follows ? "to_uid" : "from_uid";
    const QString self = follows ? "from_uid" : "to_uid";
    // The column names come from the two fixed strings above; request values are bound as
    // parameters.
    const QString head = QStringLiteral("SELECT id, %1 AS other FROM follows WHERE %2 = ?").arg(other, self);
    // Example: cursor 40 and pageSize 10 give up to ten rows with id below 40, highest first.
    const QList<QVariantMap> rows = paging.continuesAfterCursor()
        ? ctx.db.rows(head + " AND id < ? ORDER BY id DESC LIMIT ?",
                      {request.user(), paging.cursor(), paging.pageSize()})
        : ctx.db.rows(head + " ORDER BY id DESC LIMIT ?", {request.user(), paging.pageSize()});
    QJsonArray items;
    for (const QVariantMap& row : rows) {
        const QJsonObject user = ctx.users.json(row.value("other").toLongLong(), request.user());
        // The follow flag is the isFollowed field of that user's JSON as seen by the signed-in
        // user.
        items.append(QJsonObject{{"user", user}, {"follow", user.value("isFollowed").toBool()}});
    }
    // Pages are keyed by the follows row id, not by user id.
    return paging.keyedPage(items, rows, "id");
}

} // namespace devserver
