/*
 * Serves the signed-in user's profile, push binding, invite codes, reports and list of anchors.
 * registerRoutes() ties each handler to a path that requires a signed-in user; handlers read their
 * parameters from the ApiRequest, refuse bad input by throwing ApiError and write through ctx.db.
 * checkInviteCode() counts failed tries per user in ctx.inviteTries, while useInviteCode() claims
 * the code inside one transaction call.
 */
#include "devserver/UserEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/InviteCodes.h"
#include "devserver/Paging.h"
#include "devserver/RateLimiter.h"
#include "devserver/Users.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace devserver {

void UserEndpoints::registerRoutes()
{
    post("/user/queryUserInfo", Access::User, [this](ApiRequest& r) { return queryUserInfo(r); });
    post("/user/setUserInfo", Access::User, [this](ApiRequest& r) { return setUserInfo(r); });
    get("/user/bindGt", Access::User, [this](ApiRequest& r) { return bindGt(r); });
    post("/user/queryInviteCodes", Access::User, [this](ApiRequest& r) { return queryInviteCodes(r); });
    post("/user/checkInviteCode", Access::User, [this](ApiRequest& r) { return checkInviteCode(r); });
    post("/user/report", Access::User, [this](ApiRequest& r) { return report(r); });
    post("/user/queryAnchors", Access::User, [this](ApiRequest& r) { return queryAnchors(r); });
}

ApiReply UserEndpoints::queryUserInfo(ApiRequest& request)
{
    return ctx.users.json(request.integer("uid"), request.user());
}

ApiReply UserEndpoints::setUserInfo(ApiRequest& request)
{
    request.acceptFilesOnly({"multipartFile"});
    // Everything is checked before anything is stored.
    // A record that only changes other fields still carries its (empty)
    // nickname: an empty one leaves the nickname as it is.
    std::optional<QString> nickname = request.optionalText("nickname", 64);
    // The nickname is read with a 64-character cap, then trimmed before the kMaxNickname check, so
    // surrounding spaces never count toward the limit and a nickname of only spaces leaves the
    // stored one unchanged.
    if (nickname) {
        *nickname = nickname->trimmed();
        if (nickname->isEmpty())
            nickname.reset();
        else if (nickname->size() > kMaxNickname)
            throw ApiError(Code::BadInput, QStringLiteral("昵称不能超过%1个字").arg(kMaxNickname));
    }
    // Read with a 1000-character cap, then held to kMaxIntroduction; unlike the nickname it is not
    // trimmed.
    const auto introduction = request.optionalText("introduction", 1000);
    if (introduction && introduction->size() > kMaxIntroduction)
        throw ApiError(Code::BadInput, QStringLiteral("简介不能超过%1个字").arg(kMaxIntroduction));
    const auto gender = request.optionalInteger("gender");
    if (gender && (*gender < 0 || *gender > 2))
        throw ApiError::badInput("gender");
    // "outerId" and "source" describe how the account signs in; they are the
    // service's facts, so values sent here are read for their form only.
    request.optionalText("outerId", 64);
    request.optionalInteger("source");
    const QList<MultipartPart> avatars = request.files("multipartFile");
    if (avatars.size() > 1)
        throw ApiError(Code::BadInput, QStringLiteral("只能上传一张头像"));

    const qint64 uid = request.user();
    // The reply is built on demand, so it reads the user after the updates below have run and
    // shows the new values.
    const auto answer = [this, uid] {
        ApiReply reply(ctx.users.json(uid, uid));
        reply.message = QStringLiteral("修改成功");
        return reply;
    };
    // The avatar's header is checked now, before anything is stored; its
    // pixels are decoded off the service's thread and only the avatar waits
    // for them: the text fields are stored at once, so that a later record
    // of the link is never undone by this one's decode.
    std::optional<ApiReply> later;
    if (!avatars.isEmpty()) {
        later = m_avatars.upload(
            uid, uid, avatars.first().data,
            [this, uid](const QString& head) { ctx.db.exec("UPDATE users SET head = ? WHERE id = ?", {head, uid}); },
            answer);
    }
    // The three text updates share one transaction call, and a field absent from the request is
    // left untouched.
    ctx.db.transaction([&] {
        if (nickname)
            ctx.db.exec("UPDATE users SET nickname = ? WHERE id = ?", {*nickname, uid});
        if (introduction)
            ctx.db.exec("UPDATE users SET introduction = ? WHERE id = ?", {*introduction, uid});
        if (gender)
            ctx.db.exec("UPDATE users SET gender = ? WHERE id = ?", {*gender, uid});
    });
    // With an avatar the reply is whatever the upload returned; without one the user is read back
    // at once.
    return later ? *later : answer();
}

ApiReply UserEndpoints::bindGt(ApiRequest& request)
{
    const QString cid = request.text("cid", 128);
    // Accepts 1 to 128 letters, digits, underscores and hyphens; anything else, such as a space or
    // a dot, is refused.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    if (!pattern.match(cid).hasMatch())
        throw ApiError::badInput("cid");
    ctx.db.transaction([&] {
        // One push client reaches one account: the latest that bound it.
        ctx.db.exec("UPDATE users SET push_cid = NULL WHERE push_cid = ? AND id <> ?", {cid, request.user()});
        ctx.db.exec("UPDATE users SET push_cid = ? WHERE id = ?", {cid, request.user()});
    });
    return ApiReply();
}

ApiReply UserEndpoints::queryInviteCodes(ApiRequest& request)
{
    QJsonArray codes;
    // Every code the caller owns, used or not, with no paging; ordering by code after create_ms
    // keeps codes made in the same millisecond in a fixed order.
    const auto rows = ctx.db.rows(
        "SELECT code, owner_uid, invite_uid, create_ms, update_ms FROM invite_codes WHERE owner_uid = ?"
        " ORDER BY create_ms, code",
        {request.user()});
    for (const QVariantMap& row : rows) {
        codes.append(QJsonObject{{"inviteCode", row.value("code").toString()},
                                 {"ownerUid", row.value("owner_uid").toLongLong()},
                                 {"inviteUid", row.value("invite_uid").toLongLong()},
                                 {"createTime", row.value("create_ms").toLongLong()},
                                 {"updateTime", row.value("update_ms").toLongLong()}});
    }
    return QJsonObject{{"data", codes}};
}

ApiReply UserEndpoints::checkInviteCode(ApiRequest& request)
{
    const QString code = InviteCodes::normalise(request.text("inviteCode", 16));
    if (!InviteCodes::isWellFormed(code))
        throw ApiError(Code::BadInput, QStringLiteral("邀请码格式错误"));
    const qint64 uid = request.user();
    // An account that already is an anchor gets its profile back with AlreadyHost before the try
    // limit is consulted, so it spends nothing.
    if (ctx.users.isAnchor(uid)) {
        ApiReply reply(ctx.users.json(uid, uid));
        reply.code = Code::AlreadyHost;
        reply.message = QStringLiteral("您已开通语音直播");
        return reply;
    }
    const QString limitKey = QString::number(uid);
    // The limit is kept per user id, not per address; allows() is asked before the try and
    // record() only after a failure, so a successful code never counts against it.
    if (!ctx.inviteTries.allows(limitKey, nowMs()))
        throw ApiError(Code::TooManyAttempts, QStringLiteral("邀请码错误次数过多，请一小时后再试"));
    try {
        useInviteCode(code, uid);
    } catch (const ApiError&) {
        // Every ApiError counts as a failed try, whether the code was unknown, the caller's own or
        // already used; the original error is then rethrown unchanged.
        ctx.inviteTries.record(limitKey, nowMs());
        throw;
    }
    ApiReply reply(ctx.users.json(uid, uid));
    reply.message = QStringLiteral("开通成功");
    return reply;
}

void UserEndpoints::useInviteCode(const QString& code, qint64 uid)
{
    ctx.db.transaction([&] {
        const auto found = ctx.db.row("SELECT owner_uid, invite_uid FROM invite_codes WHERE code = ?", {code});
        if (!found)
            throw ApiError(Code::NotFound, QStringLiteral("邀请码无效"));
        if (found->value("owner_uid").toLongLong() == uid)
            throw ApiError(Code::Forbidden, QStringLiteral("不能使用自己的邀请码"));
        // The condition on invite_uid makes a code usable once even if two
        // checks race.
        if (ctx.db.exec("UPDATE invite_codes SET invite_uid = ?, update_ms = ? WHERE code = ? AND invite_uid = 0",
                        {uid, nowMs(), code})
                .rowsAffected
            == 0)
            throw ApiError(Code::Conflict, QStringLiteral("邀请码已被使用"));
        // Only after the claim succeeded is the user made an anchor and InviteCodes::grant called
        // for them.
        ctx.db.exec("UPDATE users SET is_anchor = 1 WHERE id = ?", {uid});
        InviteCodes::grant(ctx.db, uid);
    });
}

ApiReply UserEndpoints::report(ApiRequest& request)
{
    // The content parameter is read as the reported user's id; it must exist and must not be the
    // caller.
    const qint64 target = request.integer("content");
    ctx.users.requireExists(target);
    if (target == request.user())
        throw ApiError(Code::BadInput, QStringLiteral("不能举报自己"));
    // Each report adds a row; repeat reports of the same target are kept, not merged.
    ctx.db.exec("INSERT INTO reports(from_uid, target_uid, created_ms) VALUES(?, ?, ?)",
                {request.user(), target, nowMs()});
    ApiReply reply;
    reply.message = QStringLiteral("举报成功");
    return reply;
}

ApiReply UserEndpoints::queryAnchors(ApiRequest& request)
{
    // The uid sent must be the caller's own; the list itself is not limited to the caller.
    request.requireSelf(request.integer("uid"), "uid");
    const Paging paging = Paging::read(request);
    // Anchors come newest id first; with a cursor the page continues below it, so cursor 50 and
    // page size 20 give up to 20 anchors with ids below 50, highest first.
    const QList<QVariantMap> rows = paging.continuesAfterCursor()
        ? ctx.users.select(request.user(), "WHERE u.is_anchor = 1 AND u.id < ? ORDER BY u.id DESC LIMIT ?",
                           {paging.cursor(), paging.pageSize()})
        : ctx.users.select(request.user(), "WHERE u.is_anchor = 1 ORDER BY u.id DESC LIMIT ?", {paging.pageSize()});
    QJsonArray users;
    for (const QVariantMap& row : rows)
        users.append(ctx.users.json(row, request.user()));
    return paging.keyedPage(users, rows, "id");
}

} // namespace devserver
