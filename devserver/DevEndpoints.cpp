/*
 * Development-only HTTP controls that reach past the normal flow to read or force state for tests.
 * Each handler validates its own inputs, throws ApiError for bad input or a missing target, and
 * then acts through the shared context: SMS codes, limits, the clock, SQLite rows, sessions, armed
 * faults, and the IM and push hubs. Weibo tokens are stored in the database by digest only. The
 * gender given with a token lives only in the in-memory map, keyed by that same digest, so
 * weiboToken must run before weiboProfile can report it.
 */
#include "devserver/DevEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FaultInjector.h"
#include "devserver/RateLimiter.h"
#include "devserver/Rooms.h"
#include "devserver/Sessions.h"
#include "devserver/SmsCodes.h"
#include "devserver/Users.h"
#include "devserver/WalletEndpoints.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace devserver {

namespace {
constexpr int kMaxFaultBodyChars = 64 * 1024;
// Below the default link time-out (15 s): a held answer waits on an idle link.
constexpr qint64 kMaxFaultDelayMs = 10000;
// A year at a time at most.
constexpr qint64 kMaxClockStepMs = 366LL * 24 * 3600 * 1000;
} // namespace

// Every route goes through devGet or devPost, so each one is registered as Public.
void DevEndpoints::registerRoutes()
{
    devGet("/dev/sms/last", [this](ApiRequest& r) { return lastSms(r); });
    devPost("/dev/limits/reset", [this](ApiRequest& r) { return resetLimits(r); });
    devPost("/dev/clock/advance", [this](ApiRequest& r) { return advanceClock(r); });
    devPost("/dev/weibo/token", [this](ApiRequest& r) { return weiboToken(r); });
    devGet("/dev/weibo/profile", [this](ApiRequest& r) { return weiboProfile(r); });
    devPost("/dev/fault", [this](ApiRequest& r) { return fault(r); });
    devPost("/dev/room/state", [this](ApiRequest& r) { return roomState(r); });
    devPost("/dev/order/paid", [this](ApiRequest& r) { return markOrderPaid(r); });
    devPost("/dev/session/expire", [this](ApiRequest& r) { return expireSession(r); });
    devPost("/dev/im/signature/expire", [this](ApiRequest& r) { return expireSignature(r); });
    devPost("/dev/push", [this](ApiRequest& r) { return push(r); });
    devPost("/dev/user/gold", [this](ApiRequest& r) { return setGold(r); });
}

void DevEndpoints::devGet(const QString& path, Router::Handler handler)
{
    // Public access means the router asks for no signed-in user. Handlers that need a session,
    // such as expireSession, read the token themselves.
    ctx.router.add(path, QHttpServerRequest::Method::Get, Access::Public, std::move(handler));
}

void DevEndpoints::devPost(const QString& path, Router::Handler handler)
{
    ctx.router.add(path, QHttpServerRequest::Method::Post, Access::Public, std::move(handler));
}

ApiReply DevEndpoints::lastSms(ApiRequest& request)
{
    const QString mobile = request.text("mobile", 32);
    const auto code = ctx.sms.last(mobile);
    if (!code)
        throw ApiError(Code::NotFound, QStringLiteral("没有发送过验证码"));
    return QJsonObject{{"mobile", mobile}, {"code", *code}};
}

ApiReply DevEndpoints::resetLimits(ApiRequest& request)
{
    // Any nonzero resendOnly lifts only the resend wait and returns early. The other SMS limits
    // and the invite tries are then left as they are.
    if (request.optionalInteger("resendOnly").value_or(0) != 0) {
        ctx.sms.liftResendWait();
        return ApiReply();
    }
    ctx.sms.resetLimits();
    ctx.inviteTries.clearAll();
    return ApiReply();
}

ApiReply DevEndpoints::advanceClock(ApiRequest& request)
{
    const qint64 ms = request.integer("ms");
    // The step must be from 1 ms up to 366 days (31,622,400,000 ms). The clock can never stand
    // still or go backwards through this route.
    if (ms < 1 || ms > kMaxClockStepMs)
        throw ApiError::badInput("ms");
    moveClockForward(ms);
    // Answers with the clock after the step, so a test can check where time now stands.
    return QJsonObject{{"now", nowMs()}};
}

ApiReply DevEndpoints::weiboToken(ApiRequest& request)
{
    static const QRegularExpression idPattern(QStringLiteral("^[0-9]{1,20}$"));
    const QString weiboUid = request.text("weiboUid", 20);
    if (!idPattern.match(weiboUid).hasMatch())
        throw ApiError::badInput("weiboUid");
    // The default nickname ends with the uid's last four digits: uid 123456 gets 3456. A uid
    // shorter than four digits is used whole.
    const QString nickname = request.optionalText("nickname", 30).value_or(QStringLiteral("微博用户%1").arg(weiboUid.right(4)));
    const QString avatar = request.optionalText("avatarUrl", 512).value_or(QString());
    // The client loads this address: like everything of this stand-in, it
    // stays on this machine.
    const QUrl avatarUrl(avatar, QUrl::StrictMode);
    const QString host = avatarUrl.host();
    const bool loopback = host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    // An empty avatar is allowed. A non-empty one must be a strictly valid http or https URL on a
    // loopback host.
    if (!avatar.isEmpty()
        && (!avatarUrl.isValid() || (avatarUrl.scheme() != "http" && avatarUrl.scheme() != "https") || !loopback))
        throw ApiError::badInput("avatarUrl");
    const QString gender = request.optionalText("gender", 1).value_or(QString());
    if (!gender.isEmpty() && gender != QLatin1String("m") && gender != QLatin1String("f"))
        throw ApiError::badInput("gender");
    // Only the digest of the token reaches the database. The raw token leaves the server once, in
    // this answer.
    const QByteArray token = Sessions::randomToken();
    ctx.db.exec("INSERT INTO weibo_tokens(token_hash, weibo_uid, nickname, avatar, expires_ms) VALUES(?, ?, ?, ?, ?)",
                {QString::fromLatin1(Sessions::digest(token)), weiboUid, nickname, avatar,
                 nowMs() + kWeiboTokenLifetimeMs});
    QJsonObject answer{{"accessToken", QString::fromLatin1(token)},
                       {"weiboUid", weiboUid},
                       {"expiresIn", kWeiboTokenLifetimeMs / 1000}};
    if (!gender.isEmpty()) {
        // When the map reaches its cap it is emptied whole. Tokens issued before that point then
        // answer their profile without a gender.
        if (m_weiboGenders.size() >= kMaxWeiboGenders)
            m_weiboGenders.clear();
        m_weiboGenders.insert(Sessions::digest(token), gender);
        answer.insert("gender", gender);
    }
    return answer;
}

ApiReply DevEndpoints::weiboProfile(ApiRequest& request)
{
    const QString accessToken = request.text("accessToken", 256);
    const QVariantMap identity = ctx.users.weiboIdentity(accessToken);
    QJsonObject profile{{"weiboUid", identity.value("weibo_uid").toString()},
                        {"nickname", identity.value("nickname").toString()},
                        {"avatarUrl", identity.value("avatar").toString()}};
    // The gender is looked up by the same digest key that weiboToken used. A token with no gender,
    // or one whose entry was cleared, simply leaves the field out.
    const QString gender = m_weiboGenders.value(Sessions::digest(accessToken.toUtf8()));
    if (!gender.isEmpty())
        profile.insert("gender", gender);
    return profile;
}

ApiReply DevEndpoints::fault(ApiRequest& request)
{
    QString path = request.text("path", 128);
    // A path without the /api/ or /dev/ prefix is mapped through apiPath before the route check.
    if (!path.startsWith(QLatin1String("/api/")) && !path.startsWith(QLatin1String("/dev/")))
        path = apiPath(path);
    // /dev/fault itself is refused, so the control that arms faults can never be made to fail.
    if (!ctx.router.handles(path) || path == QLatin1String("/dev/fault"))
        throw ApiError(Code::NotFound, QStringLiteral("接口不存在"));
    const qint64 count = request.optionalInteger("count").value_or(1);
    if (count < 0 || count > 1000)
        throw ApiError::badInput("count");
    // The answer's body: a JSON text, or null when none is given.
    QJsonValue body;
    if (const auto text = request.optionalText("body", kMaxFaultBodyChars)) {
        QJsonParseError error;
        // Wrapping the text in brackets lets any JSON value parse, scalars included. "42" becomes
        // [42], which yields 42. An empty text becomes [], and "1,2" yields two elements; both are
        // rejected by the size check below.
        const QJsonDocument document = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(*text).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            throw ApiError::badInput("body");
        body = document.array().first();
    }
    FaultInjector::Fault fault{std::nullopt, request.optionalText("msg").value_or(QString()), body};
    // A delay alone holds the real answers back; a code alone answers at once.
    const std::optional<qint64> delay = request.optionalInteger("delay");
    if (delay && (*delay < 1 || *delay > kMaxFaultDelayMs))
        throw ApiError::badInput("delay");
    // With no delay, delayMs stays 0.
    fault.delayMs = int(delay.value_or(0));
    // The code is required when no delay is given. With a delay it is read only if one was sent
    // too. A delay alone therefore leaves code empty, which holds the real answer back instead of
    // replacing it.
    if (!delay || request.optionalInteger("code"))
        fault.code = int(request.integer("code"));
    ctx.faults.arm(path, fault, int(count));
    return QJsonObject{{"path", path}, {"count", count}};
}

ApiReply DevEndpoints::roomState(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    const qint64 state = request.integer("status");
    // Only these listed states are accepted. Any other number is rejected before the database is
    // touched.
    static const QList<qint64> states{Rooms::NotStarted, Rooms::Cancelled, Rooms::Expired, Rooms::Live,
                                      Rooms::Ended,      Rooms::LiveOther, Rooms::EndedOther};
    if (!states.contains(state))
        throw ApiError::badInput("status");
    // One timestamp is taken up front so every field stamped below gets the same value.
    const qint64 now = nowMs();
    ctx.db.transaction([&] {
        // The existence check runs inside the transaction, so the throw for a missing room leaves
        // nothing written.
        if (ctx.db.integer("SELECT COUNT(*) FROM rooms WHERE id = ?", {roomId}) == 0)
            throw ApiError(Code::NotFound, QStringLiteral("直播不存在"));
        ctx.db.exec("UPDATE rooms SET status = ? WHERE id = ?", {state, roomId});
        // NotStarted pushes the start time to at least now and clears both the actual and end
        // times.
        if (state == Rooms::NotStarted) // keep it from expiring at once
            ctx.db.exec("UPDATE rooms SET live_start_ms = MAX(live_start_ms, ?), actual_ms = 0, end_ms = 0 WHERE id = ?",
                        {now, roomId});
        // The actual start and end times are set only while they are still 0. A room already live
        // keeps its earlier start. Moving to an ended state fills both stamps, so a room ended
        // without ever going live gets actual and end equal to now.
        if (Rooms::isLive(state) || Rooms::isEnded(state))
            ctx.db.exec("UPDATE rooms SET actual_ms = ? WHERE id = ? AND actual_ms = 0", {now, roomId});
        if (Rooms::isEnded(state))
            ctx.db.exec("UPDATE rooms SET end_ms = ? WHERE id = ? AND end_ms = 0", {now, roomId});
    });
    return QJsonObject{{"roomId", roomId}, {"status", state}};
}

ApiReply DevEndpoints::markOrderPaid(ApiRequest& request)
{
    // What the outside payment service's notice does once a room order is
    // settled.
    const qint64 orderId = request.integer("orderId");
    // The type condition restricts this to room-ticket orders; any other order id counts as not
    // found. SQLite counts a matched row as changed even when its status is already paid, so
    // repeating the call succeeds.
    const int changed = ctx.db
                            .exec("UPDATE orders SET status = ? WHERE id = ? AND order_type = ?",
                                  {WalletEndpoints::kOrderPaid, orderId, int(WalletEndpoints::RoomTicket)})
                            .rowsAffected;
    if (changed == 0)
        throw ApiError(Code::NotFound, QStringLiteral("订单不存在"));
    return QJsonObject{{"orderId", orderId}};
}

ApiReply DevEndpoints::setGold(ApiRequest& request)
{
    // A test starts from an exact balance instead of buying gold first.
    const qint64 uid = request.integer("uid");
    const qint64 gold = request.integer("gold");
    // Accepted range is 0 to 10^12 gold.
    if (gold < 0 || gold > kMaxGold)
        throw ApiError::badInput("gold");
    // Zero rows affected means no user has that id.
    if (ctx.db.exec("UPDATE users SET gold = ? WHERE id = ?", {gold, uid}).rowsAffected == 0)
        throw ApiError(Code::NotFound, QStringLiteral("用户不存在"));
    return QJsonObject{{"uid", uid}, {"gold", gold}};
}

ApiReply DevEndpoints::expireSession(ApiRequest& request)
{
    // Expires the session named by the request's own token, and fails when that token has no
    // session.
    if (!ctx.sessions.expire(request.token()))
        throw ApiError(Code::NotFound, QStringLiteral("会话不存在"));
    return ApiReply();
}

ApiReply DevEndpoints::expireSignature(ApiRequest& request)
{
    const qint64 uid = request.integer("uid");
    // A hub that was never set, or already destroyed (the QPointer is then null), gives the same
    // not-found answer as a user who is not online.
    if (!m_im || !m_im->expireSignature(uid))
        throw ApiError(Code::NotFound, QStringLiteral("用户不在线"));
    return ApiReply();
}

ApiReply DevEndpoints::push(ApiRequest& request)
{
    // The payload is text, or any bytes in Base64 (to test what clients do
    // with bytes that are not text).
    const auto text = request.optionalText("payload", int(hubprotocol::push::kMaxPayloadBytes) * 4);
    const auto encoded = request.optionalText("payloadBase64", int(hubprotocol::push::kMaxPayloadBytes) * 4);
    // Exactly one of payload and payloadBase64 must be given. Both, or neither, is rejected.
    if (text.has_value() == encoded.has_value())
        throw ApiError::badInput("payload");
    const QByteArray payload = text ? text->toUtf8()
                                    : QByteArray::fromBase64(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty result is accepted only from an empty plain-text payload. Failed decoding, with the
    // abort option, and empty Base64 both end up empty and are rejected here.
    if (payload.isEmpty() && !(text && text->isEmpty()))
        throw ApiError::badInput("payloadBase64");
    // The byte limit is checked after UTF-8 encoding, so text of mostly three-byte characters can
    // pass the character bound and still be too large.
    if (payload.size() > hubprotocol::push::kMaxPayloadBytes)
        throw ApiError(Code::TooLarge, QStringLiteral("推送内容太长"));

    QString clientId = request.optionalText("cid", hubprotocol::push::kMaxClientIdLength).value_or(QString());
    // A uid, when given, takes the place of any cid sent and must name a user who has a push
    // client id bound.
    if (const auto uid = request.optionalInteger("uid")) {
        const auto user = ctx.db.row("SELECT push_cid FROM users WHERE id = ?", {*uid});
        if (!user)
            throw ApiError(Code::NotFound, QStringLiteral("用户不存在"));
        clientId = user->value("push_cid").toString();
        if (clientId.isEmpty())
            throw ApiError(Code::NotFound, QStringLiteral("用户没有绑定推送"));
    }
    if (!PushHub::isClientId(clientId))
        throw ApiError::badInput("cid");
    if (!m_push)
        throw ApiError(Code::Internal, QStringLiteral("推送服务未启动"));
    const auto sent = m_push->send(clientId, payload);
    // An empty result is answered as too many attempts: the hub would not take another pending
    // push.
    if (!sent)
        throw ApiError(Code::TooManyAttempts, QStringLiteral("待发送的推送太多"));
    return QJsonObject{{"taskId", sent->taskId}, {"cid", clientId}, {"online", sent->online}};
}

} // namespace devserver
