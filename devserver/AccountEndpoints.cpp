/*
 * Serves the development server's sign-in API: sending an SMS code, phone login with that code,
 * microblog login with an access token, and logout. registerRoutes binds four public POST paths to
 * the handlers. Each handler reads and checks its request fields, reports refusals by throwing
 * ApiError with a code and a message the user reads, and otherwise returns an ApiReply. Both
 * logins end in signedIn, which issues a session token and returns the user's JSON. All state is
 * reached through ctx: the SMS code tracker, the database, users, sessions and the txSign signer.
 */
#include "devserver/AccountEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/Sessions.h"
#include "devserver/SmsCodes.h"
#include "devserver/TxSign.h"
#include "devserver/Users.h"

#include <QRegularExpression>

namespace devserver {

void AccountEndpoints::registerRoutes()
{
    // Logout is public too, so a client whose token has already ended can still call it.
    post("/user/sendValidateCode", Access::Public, [this](ApiRequest& r) { return sendValidateCode(r); });
    post("/user/cellPhoneLogin", Access::Public, [this](ApiRequest& r) { return cellPhoneLogin(r); });
    post("/user/microblogLogin", Access::Public, [this](ApiRequest& r) { return microblogLogin(r); });
    post("/user/logout", Access::Public, [this](ApiRequest& r) { return logout(r); });
}

bool AccountEndpoints::isMobileNumber(const QString& text)
{
    // Eleven digits, the first of them 1; a plus sign, a space or a twelfth digit fails the match.
    static const QRegularExpression pattern(QStringLiteral("^1[0-9]{10}$"));
    return pattern.match(text).hasMatch();
}

// A refusal's wait as the user reads it: whole minutes, rounded up.
qint64 AccountEndpoints::minutesOf(qint64 waitMs)
{
    // Rounds up and never goes below 1: a wait of one minute plus 1 ms reads as 2, and a wait of 0
    // reads as 1.
    return qMax<qint64>(1, (waitMs + SmsCodes::kMinuteMs - 1) / SmsCodes::kMinuteMs);
}

ApiReply AccountEndpoints::sendValidateCode(ApiRequest& request)
{
    const QString mobile = request.text("mobile", 32);
    if (!isMobileNumber(mobile))
        throw ApiError(Code::BadInput, QStringLiteral("手机号码格式错误"));
    QString code;
    qint64 waitMs = 0;
    // Only Sent falls through to delivery. TooSoon's message names a fixed minute, while the limit
    // and busy refusals report waitMs rounded up.
    switch (ctx.sms.issue(mobile, request.clientAddress(), request.deviceKey(), nowMs(), &code, &waitMs)) {
    case SmsCodes::Issue::Sent:
        break;
    case SmsCodes::Issue::TooSoon:
        throw ApiError(Code::TooManyAttempts, QStringLiteral("验证码发送太频繁，请一分钟后再试"));
    case SmsCodes::Issue::NumberLimit:
    case SmsCodes::Issue::AddressLimit:
        throw ApiError(Code::TooManyAttempts, QStringLiteral("获取验证码次数过多，请%1分钟后再试").arg(minutesOf(waitMs)));
    case SmsCodes::Issue::Busy:
        throw ApiError(Code::TooManyAttempts, QStringLiteral("验证码发送繁忙，请%1分钟后再试").arg(minutesOf(waitMs)));
    }
    // The stand-in's way of delivering the SMS: the operator reads the log.
    qInfo("devserver: SMS code for %s***%s is %s", qPrintable(mobile.left(3)), qPrintable(mobile.right(4)),
          qPrintable(code));
    ApiReply reply;
    reply.message = QStringLiteral("验证码已发送");
    return reply;
}

ApiReply AccountEndpoints::cellPhoneLogin(ApiRequest& request)
{
    const QString mobile = request.text("mobile", 32);
    const QString code = request.text("code", 16);
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    // Malformed input is rejected here and never reaches consume, so it does not count as a wrong
    // code.
    if (!isMobileNumber(mobile) || !fourDigits.match(code).hasMatch())
        throw ApiError(Code::BadInput, QStringLiteral("手机号或者验证码格式错误"));
    qint64 waitMs = 0;
    switch (ctx.sms.consume(mobile, request.clientAddress(), request.deviceKey(), code, nowMs(), &waitMs)) {
    case SmsCodes::Check::Accepted:
        break;
    case SmsCodes::Check::Wrong:
        throw ApiError(Code::BadInput, QStringLiteral("验证码错误"));
    case SmsCodes::Check::Missing:
        throw ApiError(Code::BadInput, QStringLiteral("请先获取验证码"));
    case SmsCodes::Check::Expired:
        throw ApiError(Code::BadInput, QStringLiteral("验证码已过期，请重新获取"));
    case SmsCodes::Check::Locked:
        throw ApiError(Code::TooManyAttempts, QStringLiteral("验证码错误次数过多，请重新获取"));
    case SmsCodes::Check::Blocked:
    case SmsCodes::Check::AddressBlocked:
        throw ApiError(Code::TooManyAttempts, QStringLiteral("验证码错误次数过多，请%1分钟后再试").arg(minutesOf(waitMs)));
    case SmsCodes::Check::Busy:
        throw ApiError(Code::TooManyAttempts, QStringLiteral("验证码登录繁忙，请%1分钟后再试").arg(minutesOf(waitMs)));
    }
    // Looks up the number and creates a user only when none exists, inside one database
    // transaction, and yields the user id either way.
    const qint64 uid = ctx.db.transaction([&] {
        const auto existing = ctx.users.byPhone(mobile);
        return existing ? *existing : ctx.users.createPhoneUser(mobile);
    });
    ApiReply reply = signedIn(uid);
    // What makes this client known to the number's limits from now on.
    reply.headers.append({"x-device-key", ctx.sms.grantDeviceKey(mobile, nowMs())});
    return reply;
}

ApiReply AccountEndpoints::microblogLogin(ApiRequest& request)
{
    const QString accessToken = request.text("accessToken", 256);
    // A type other than 1 is refused before the access token is used.
    if (request.integer("type") != 1)
        throw ApiError::badInput("type");
    const QVariantMap identity = ctx.users.weiboIdentity(accessToken);
    const qint64 uid = ctx.users.signInWeibo(identity.value("weibo_uid").toString(),
                                             identity.value("nickname").toString(),
                                             identity.value("avatar").toString());
    return signedIn(uid);
}

ApiReply AccountEndpoints::logout(ApiRequest& request)
{
    // Ending a session that has already ended is still a success, so a
    // client that logs out after a token error is not told of another one.
    // The account's push id goes with the session: its pushes must not
    // reach a device where nobody is signed in to it any more.
    if (const qint64 uid = ctx.sessions.userFor(request.token()); uid != 0)
        ctx.db.exec("UPDATE users SET push_cid = NULL WHERE id = ?", {uid});
    ctx.sessions.revoke(request.token());
    return ApiReply();
}

ApiReply AccountEndpoints::signedIn(qint64 uid)
{
    const QByteArray token = ctx.sessions.issue(uid);
    QJsonObject user = ctx.users.json(uid, uid);
    // The txSign value is put into the user object, so it comes back in the reply body next to the
    // user's fields.
    user.insert("txSign", QString::fromLatin1(ctx.txSign.signForNow(uid)));
    ApiReply reply(user);
    reply.message = QStringLiteral("登录成功");
    // The token travels only in this header; the body carries the user.
    reply.headers.append({"x-auth-token", token});
    return reply;
}

} // namespace devserver
