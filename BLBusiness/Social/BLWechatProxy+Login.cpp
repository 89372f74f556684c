// The WeChat login's web requests: the authorisation code for a token, the
// token for the user's profile.
#include "BLBusiness/Social/BLWechatProxy.h"

#include "BLBusiness/Social/BLSocialSettings.h"
#include "BLCore/BLHttpRequest.h"
#include "platform/BoundedReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <spdlog/spdlog.h>

namespace {

// The login's request paths are joined under BLSocialSettings::wechatApiRoot(). Provider is the
// name written into each user, and timeoutMs is passed to every request as its transfer timeout.
constexpr struct {
    const char* tokenPath = "oauth2/access_token";
    const char* profilePath = "userinfo";
    const char* provider = "wechat";
    // The requests of the login wait no longer than the client's own GETs.
    int timeoutMs = 10000;
} kWechatLogin;

// The sign-in's token and profile answers are a few hundred bytes.
constexpr qint64 kMaxWechatAnswerBytes = 1024 * 1024;

// Reads key as text. A non-object answer, a missing key or a non-string value (a numeric openid,
// say) all give an empty string, which the callers count as a failed step.
QString wechatLoginText(const QJsonValue& answer, const char* key)
{
    const QJsonValue value = answer.toObject().value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The body read as JSON, a bare number or text included.
QJsonValue wechatJsonFragment(const QByteArray& body)
{
    QJsonParseError error;
    // QJsonDocument parses only an object or an array at top level, so the body is wrapped: a body
    // of 42 becomes [42], whose single element is the number. A body such as 1,2 parses as two
    // elements and is turned away by the size check.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return wrapped.array().first();
}

// The uid is the profile's unionid, not the openid. A sex of 1 gives "male", and any other value,
// a missing one included, gives "female". rawData keeps the whole profile object.
BLSocialUser wechatUser(const QJsonObject& profile, const QString& accessToken)
{
    BLSocialUser user;
    user.uid = profile.value(QLatin1String("unionid")).toString();
    user.gender = profile.value(QLatin1String("sex")).toInt() == 1 ? QStringLiteral("male") : QStringLiteral("female");
    user.nick = profile.value(QLatin1String("nickname")).toString();
    user.avatar = profile.value(QLatin1String("headimgurl")).toString();
    user.provider = QString::fromLatin1(kWechatLogin.provider);
    user.rawData = profile;
    user.accessToken = accessToken;
    return user;
}

// Only the code is logged, never the answer. A code of 0 means the body arrived but lacked a
// needed field, and it becomes WechatErrCodeCommon so the failure never carries 0.
void answerWechatLoginFailure(const BLSocialManagerProxyProtocol::AuthCompletion& completed, int webCode)
{
    spdlog::warn("【微信】login web request failed code={}", webCode);
    if (completed)
        completed(std::nullopt, BLSocialResult(webCode != 0 ? webCode : sdk::social::WechatErrCodeCommon, {}));
}

} // namespace

// Two chained GETs. The first sends the code with the app id and secret and expects openid and
// access_token; the second sends those two for the profile. completed is called at most once, with
// a failure from either step or with the user; if the proxy is gone between the steps, it is not
// called.
void BLWechatProxy::getWechatUserInfoWithCode(const QString& code, AuthCompletion completed)
{
    const QVariantMap tokenParams{{QStringLiteral("appid"), m_wechatAppId},
                                  {QStringLiteral("secret"), m_wechatSecret},
                                  {QStringLiteral("code"), code},
                                  {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}};
    // The observer is taken before the first request so that its callback can tell whether this
    // still exists before it issues the second one.
    std::weak_ptr<char> alive = m_lifetime;
    wechatAuthRequestWithPath(
        QString::fromLatin1(kWechatLogin.tokenPath), tokenParams,
        [this, alive, completed](const QJsonValue& answer, int webCode) {
            const QString openID = wechatLoginText(answer, "openid");
            const QString accessToken = wechatLoginText(answer, "access_token");
            // The failure is reported before the liveness check because it uses only completed,
            // not this.
            if (openID.isEmpty() || accessToken.isEmpty())
                return answerWechatLoginFailure(completed, webCode);
            // The proxy is gone, so this must not be touched; the chain ends silently here.
            if (alive.expired())
                return;
            const QVariantMap profileParams{{QStringLiteral("access_token"), accessToken},
                                            {QStringLiteral("openid"), openID}};
            wechatAuthRequestWithPath(QString::fromLatin1(kWechatLogin.profilePath), profileParams,
                                      [completed, accessToken](const QJsonValue& profile, int profileCode) {
                                          // A profile without a unionid is a failure even when its
                                          // other fields are present.
                                          if (wechatLoginText(profile, "unionid").isEmpty())
                                              return answerWechatLoginFailure(completed, profileCode);
                                          if (completed)
                                              completed(wechatUser(profile.toObject(), accessToken),
                                                        resultForWeixin(sdk::social::WechatSuccess));
                                      });
        });
}

// The path goes after one slash under the root, e.g. root R and "userinfo" give R/userinfo.
// Because the method is always GET, the parameters travel in the query.
void BLWechatProxy::wechatAuthRequestWithPath(const QString& path, const QVariantMap& params, WebCompletion complated)
{
    requestWithUrl(BLSocialSettings::wechatApiRoot() + QLatin1Char('/') + path, QByteArrayLiteral("GET"), params,
                   std::move(complated));
}

void BLWechatProxy::requestWithUrl(const QString& url, const QByteArray& mehtod, const QVariantMap& params,
                                   WebCompletion complated)
{
    // The method is compared case-sensitively, so "post" sends its parameters in the query, not as
    // a body.
    const bool hasBody = mehtod == "POST" || mehtod == "PUT";
    // Without a body, url() appends the parameters to the address.
    QNetworkRequest request(QUrl(hasBody ? url : BLWechatProxy::url(url, params)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json; charset=utf8"));
    // Loads from the network only, never from the cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A transfer that stalls longer than kWechatLogin.timeoutMs is aborted.
    request.setTransferTimeout(kWechatLogin.timeoutMs);
    const QByteArray body =
        hasBody ? QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact) : QByteArray();
    // sendCustomRequest takes any method string; a GET sends an empty body.
    QNetworkReply* reply = BLHttpRequest::networkAccessManager().sendCustomRequest(request, mehtod, body);
    // An answer past the bound is stopped and heard as none.
    platform::BoundedReply* bounded = platform::BoundedReply::attach(reply, kMaxWechatAnswerBytes);
    // Because reply is the connection's context, the slot does not run once the reply is
    // destroyed. The completion is moved into the lambda, so it is called at most once.
    QObject::connect(bounded, &platform::BoundedReply::finished, reply, [reply, bounded, complated = std::move(complated)] {
        // Deletion is deferred, so reply stays usable for the rest of this slot; it is scheduled
        // first so that it happens even when there is no completion.
        reply->deleteLater();
        const QByteArray answer = bounded->tooLarge() ? QByteArray() : bounded->body();
        if (!complated)
            return;
        // An empty body, whether from a network failure, the size bound or a zero-length answer,
        // gives Undefined with kNoAnswerCode. Any other body gives code 0, even when it is not
        // JSON (the value is then Undefined). The HTTP status plays no part.
        if (answer.isEmpty())
            complated(QJsonValue(QJsonValue::Undefined), kNoAnswerCode);
        else
            complated(wechatJsonFragment(answer), 0);
    });
}

// An empty map returns the address unchanged. Pairs come in the map's key order, and both the key
// and toString() of the value are percent-encoded; a value with no text form becomes empty.
// Example: "a?x=1" with {code: "a b"} gives "a?x=1&code=a%20b".
QString BLWechatProxy::url(const QString& address, const QVariantMap& appendWithQueryDictionary)
{
    if (appendWithQueryDictionary.isEmpty())
        return address;
    QStringList pairs;
    for (auto it = appendWithQueryDictionary.cbegin(); it != appendWithQueryDictionary.cend(); ++it)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                     QUrl::toPercentEncoding(it.value().toString()));
    const QChar separator = address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return address + separator + pairs.join(QLatin1Char('&'));
}
