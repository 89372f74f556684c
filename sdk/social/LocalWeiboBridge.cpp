/*
 * Stands in for Weibo, using a development service under m_serviceRoot on a host that
 * platform::isLoopbackHost accepts. send() opens a pending request and answers it from the script
 * or the prompt. For a successful login whose answer asks for a token, answerWith() first posts
 * the answer's identity to the service; deliver() then sends the return URL. Received tokens are
 * kept with their answers, so requestUserProfile() can answer from a scripted profile or ask the
 * service. obtainToken and fetchProfile are the only network calls, and FakeWeiboBridge overrides
 * both.
 */
#include "sdk/social/LocalWeiboBridge.h"

#include "platform/BoundedReply.h"
#include "platform/Dispatch.h"
#include "platform/Loopback.h"
#include "sdk/social/BridgePrompt.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace sdk::social {

namespace {

// Upper bound on remembered token answers; deliver() enforces it.
constexpr int kMaxTokens = 64;

QJsonObject toJson(const QVariantMap& map)
{
    return QJsonObject::fromVariantMap(map);
}

// The body ("b") of an answer of the service in its envelope, when the
// answer says success.
std::optional<QJsonObject> envelopeBody(QNetworkReply* reply, platform::BoundedReply* bounded)
{
    // Returns nullopt for an oversized body, a network error, a header code other than 200 or a
    // non-object "b". Unparsable JSON gives an empty object whose code reads as 0, so it is
    // rejected too.
    if (bounded->tooLarge() || reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    const QJsonObject envelope = QJsonDocument::fromJson(bounded->body()).object();
    if (envelope.value(QStringLiteral("h")).toObject().value(QStringLiteral("code")).toInt() != 200)
        return std::nullopt;
    const QJsonValue body = envelope.value(QStringLiteral("b"));
    if (!body.isObject())
        return std::nullopt;
    return body.toObject();
}

QByteArray formField(const char* name, const QString& value)
{
    // Only the value is percent-encoded, so formField("nickname", "a b") gives "nickname=a%20b".
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

} // namespace

LocalWeiboBridge::LocalWeiboBridge(const QUrl& serviceRoot, bool recordToFile)
    : m_serviceRoot(serviceRoot)
    , m_recorder(QString::fromLatin1(kService), recordToFile)
    , m_channel(QString::fromLatin1(kSchemePrefix))
{
}

LocalWeiboBridge::~LocalWeiboBridge()
{
    *m_alive = false;
}

bool LocalWeiboBridge::registerApp(const QString& appKey)
{
    m_appKey = appKey;
    m_channel.setAppId(appKey);
    m_recorder.record(QStringLiteral("register"), {{QStringLiteral("appKey"), appKey}});
    // True only when the app key produced a scheme; send() refuses requests otherwise.
    return !m_channel.scheme().isEmpty();
}

bool LocalWeiboBridge::sendAuthorizeRequest(const WeiboAuthorizeRequest& request)
{
    m_recorder.record(QStringLiteral("authorize"),
                      {{QStringLiteral("redirectURI"), request.redirectURI},
                       {QStringLiteral("scope"), request.scope},
                       {QStringLiteral("userInfo"), toJson(request.userInfo)},
                       {QStringLiteral("webFallback"), request.shouldShowWebViewForAuthIfCannotSSO},
                       {QStringLiteral("openInstallPage"), request.shouldOpenWeiboAppInstallPageIfNotInstalled}});
    // The request's userInfo is stored with the pending entry and returned in the response as
    // requestUserInfo.
    return send(WeiboResponse::Kind::Authorize, request.userInfo, QStringLiteral("授权登录"));
}

bool LocalWeiboBridge::sendShareRequest(const WeiboShareRequest& request)
{
    QHash<QString, QByteArray> bytes;
    if (!request.message.imageData.isEmpty())
        bytes.insert(QStringLiteral("imageData"), request.message.imageData);
    m_recorder.record(QStringLiteral("share"),
                      {{QStringLiteral("text"), request.message.text},
                       {QStringLiteral("hasImage"), !request.message.imageData.isEmpty()},
                       {QStringLiteral("redirectURI"), request.authRequest.redirectURI},
                       {QStringLiteral("scope"), request.authRequest.scope},
                       {QStringLiteral("hasAccessToken"), !request.accessToken.isEmpty()},
                       {QStringLiteral("userInfo"), toJson(request.userInfo)}},
                      bytes);
    return send(WeiboResponse::Kind::Share, request.userInfo, request.message.text);
}

bool LocalWeiboBridge::send(WeiboResponse::Kind kind, const QVariantMap& requestUserInfo, const QString& summary)
{
    if (m_channel.scheme().isEmpty())
        return false;
    // Opened before the answer is chosen, so answerWith finds it. The access token stays empty
    // until deliver() fills it.
    const QString requestId = m_pending.open(m_channel, Pending{kind, requestUserInfo, Answer{}, QString()});

    bool scripted = false;
    Answer answer = takeScriptedAnswer(&scripted);
    if (scripted) {
        answerWith(requestId, answer);
        return true;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The lambda keeps its own copy of the answer (a default one when unscripted) and only sets
    // the cancel status, leaving the other fields as they were.
    BridgePrompt::ask(QString::fromLatin1(kService), summary, [this, alive, requestId, answer](bool sent) mutable {
        if (alive.expired())
            return;
        if (!sent)
            answer.status = WeiboStatusUserCancel;
        answerWith(requestId, answer);
    });
    return true;
}

LocalWeiboBridge::Answer LocalWeiboBridge::takeScriptedAnswer(bool* scripted)
{
    *scripted = !m_script.isEmpty();
    return m_script.isEmpty() ? Answer{} : m_script.takeFirst();
}

void LocalWeiboBridge::answerWith(const QString& requestId, Answer answer)
{
    Pending* pending = m_pending.find(requestId);
    if (!pending)
        return;
    pending->answer = answer;
    // A token is fetched only for a successful authorisation whose answer sets withToken. Every
    // other case is delivered at once with no token.
    const bool wantsToken = pending->kind == WeiboResponse::Kind::Authorize
        && answer.status == WeiboStatusSuccess && answer.withToken;
    if (!wantsToken) {
        deliver(requestId, QString());
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The token arrives later; the alive check drops it if the bridge has been destroyed in the
    // meantime.
    obtainToken(answer, [this, alive, requestId](const QString& token) {
        if (!alive.expired())
            deliver(requestId, token);
    });
}

void LocalWeiboBridge::deliver(const QString& requestId, const QString& token)
{
    Pending* pending = m_pending.find(requestId);
    if (!pending)
        return;
    int status = pending->answer.status;
    if (!token.isEmpty()) {
        pending->accessToken = token;
        // Storing the answer under its token lets requestUserProfile and
        // FakeWeiboBridge::fetchProfile find the identity later. Once the size passes kMaxTokens,
        // the entry at begin() is erased, so at most 64 remain. Reusing a token replaces its
        // answer without growing the container.
        m_tokenAnswers.insert(token, pending->answer);
        if (m_tokenAnswers.size() > kMaxTokens)
            m_tokenAnswers.erase(m_tokenAnswers.begin());
    } else if (pending->kind == WeiboResponse::Kind::Authorize && status == WeiboStatusSuccess
               && pending->answer.withToken) {
        // The service gave no token: the authorisation failed.
        status = WeiboStatusSentFail;
        // Stored so the pending answer agrees with the failed status sent in the URL.
        pending->answer.status = status;
    }
    m_channel.deliver(m_channel.returnUrl(requestId, status));
}

bool LocalWeiboBridge::handleOpenURL(const QUrl& url, WeiboDelegate* delegate)
{
    const std::optional<ReturnChannel::Answer> claimed = m_channel.claim(url);
    if (!claimed)
        return false;
    const Pending pending = m_pending.take(claimed->requestId);
    WeiboResponse response;
    response.kind = pending.kind;
    response.statusCode = claimed->status;
    response.requestUserInfo = pending.requestUserInfo;
    // Only a successful authorisation reports the access token, plus the user id when withUserId
    // is set. Shares get their status and their own userInfo only.
    if (claimed->status == WeiboStatusSuccess && pending.kind == WeiboResponse::Kind::Authorize) {
        if (pending.answer.withUserId)
            response.userID = pending.answer.weiboUid;
        response.accessToken = pending.accessToken;
    }
    m_recorder.record(QStringLiteral("response"), {{QStringLiteral("status"), claimed->status}});
    if (delegate)
        delegate->didReceiveWeiboResponse(response);
    return true;
}

void LocalWeiboBridge::requestUserProfile(const QString& userID, const QString& accessToken, ProfileHandler handler)
{
    m_recorder.record(QStringLiteral("profile"), {{QStringLiteral("userID"), userID},
                                                 {QStringLiteral("hasAccessToken"), !accessToken.isEmpty()}});
    // With no handler, the call is recorded and nothing more.
    if (!handler)
        return;
    const std::optional<Answer> known = answerForToken(accessToken);
    // A scripted profile for a known token answers without the network and always reports success.
    if (known && known->profile) {
        const QJsonObject profile = *known->profile;
        platform::dispatch::mainAsync([handler, profile] { handler(weiboUserProfileFromJson(profile), true); });
        return;
    }
    fetchProfile(accessToken, [handler](std::optional<QJsonObject> profile) {
        // A missing profile becomes an empty WeiboUserProfile with the success flag false.
        handler(profile ? weiboUserProfileFromJson(*profile) : WeiboUserProfile{}, profile.has_value());
    });
}

std::optional<LocalWeiboBridge::Answer> LocalWeiboBridge::answerForToken(const QString& accessToken) const
{
    const auto found = m_tokenAnswers.constFind(accessToken);
    // An empty token never matches, so requests without a token always go to fetchProfile.
    if (accessToken.isEmpty() || found == m_tokenAnswers.cend())
        return std::nullopt;
    return *found;
}

QNetworkAccessManager* LocalWeiboBridge::network()
{
    return &m_network.manager();
}

QUrl LocalWeiboBridge::devUrl(const char* path) const
{
    return m_serviceRoot.resolved(QUrl(QString::fromLatin1(path)));
}

void LocalWeiboBridge::obtainToken(const Answer& answer, TokenHandler handler)
{
    const QUrl url = devUrl("/dev/weibo/token");
    // Only a valid URL on a loopback host is contacted. Otherwise the handler gets an empty token,
    // which deliver() turns into a failed authorisation.
    if (!url.isValid() || !platform::isLoopbackHost(url.host())) {
        platform::dispatch::mainAsync([handler] { handler(QString()); });
        return;
    }
    // weiboUid is always sent, even when empty; the other fields only when set.
    QByteArray form = formField("weiboUid", answer.weiboUid);
    if (!answer.nickname.isEmpty())
        form += '&' + formField("nickname", answer.nickname);
    if (!answer.avatarUrl.isEmpty())
        form += '&' + formField("avatarUrl", answer.avatarUrl);
    if (!answer.gender.isEmpty())
        form += '&' + formField("gender", answer.gender);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network()->post(request, form);
    // The reply is capped at kMaxAnswerBytes; envelopeBody rejects it when bounded reports
    // tooLarge().
    platform::BoundedReply* bounded = platform::BoundedReply::attach(reply, kMaxAnswerBytes);
    // Connected with reply as the context object, so the connection ends once reply is destroyed.
    // deleteLater defers freeing it until after the handler has read it.
    QObject::connect(bounded, &platform::BoundedReply::finished, reply, [reply, bounded, handler] {
        reply->deleteLater();
        const std::optional<QJsonObject> body = envelopeBody(reply, bounded);
        const QJsonValue token = body ? body->value(QStringLiteral("accessToken")) : QJsonValue();
        handler(token.isString() ? token.toString() : QString());
    });
}

void LocalWeiboBridge::fetchProfile(const QString& accessToken, std::function<void(std::optional<QJsonObject>)> handler)
{
    QUrl url = devUrl("/dev/weibo/profile");
    // An empty token, an invalid URL or a non-loopback host gets nullopt through mainAsync without
    // any request being made.
    if (accessToken.isEmpty() || !url.isValid() || !platform::isLoopbackHost(url.host())) {
        platform::dispatch::mainAsync([handler] { handler(std::nullopt); });
        return;
    }
    QUrlQuery query;
    // The token travels as a URL query item, percent-encoded by QUrlQuery.
    query.addQueryItem(QStringLiteral("accessToken"), accessToken);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network()->get(request);
    platform::BoundedReply* bounded = platform::BoundedReply::attach(reply, kMaxAnswerBytes);
    QObject::connect(bounded, &platform::BoundedReply::finished, reply, [reply, bounded, handler] {
        reply->deleteLater();
        handler(envelopeBody(reply, bounded));
    });
}

} // namespace sdk::social
