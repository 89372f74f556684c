/*
 * Stands in for QQ. Each share is recorded, then checked against the installed flag, the
 * registered scheme and any scripted send code. It is then answered through a return URL, which
 * handleOpenURL turns into a QQShareResponse for the delegate. Between answerWith and
 * handleOpenURL, the request's Answer waits in m_pending under its request id. Login goes through
 * a separate auth channel and is answered as failed.
 */
#include "sdk/social/LocalQQBridge.h"

#include "sdk/social/BridgePrompt.h"

namespace sdk::social {

namespace {

// The return URL's status: 0 success, 1 an error described here.
constexpr int kStatusFailed = 1;

// A value outside the enum falls back to "text".
const char* contentKindName(QQContent::Kind kind)
{
    switch (kind) {
    case QQContent::Kind::Text:
        return "text";
    case QQContent::Kind::Image:
        return "image";
    case QQContent::Kind::News:
        return "news";
    }
    return "text";
}

} // namespace

LocalQQBridge::LocalQQBridge(bool recordToFile)
    : m_recorder(QString::fromLatin1(kService), recordToFile)
    , m_channel(QStringLiteral("tencent"))
    , m_authChannel(QStringLiteral("tencentauth"))
{
}

// m_alive is destroyed along with the bridge. This expires the weak pointers held by open prompt
// callbacks, so they return without touching the bridge.
LocalQQBridge::~LocalQQBridge()
{
    *m_alive = false;
}

void LocalQQBridge::createAuthorization(const QString& appId, QQAuthDelegate* delegate)
{
    m_appId = appId;
    m_authDelegate = delegate;
    m_channel.setAppId(appId);
    m_authChannel.setAppId(appId);
    m_recorder.record(QStringLiteral("register"), {{QStringLiteral("appId"), appId}});
}

bool LocalQQBridge::authorize(const QStringList& permissions)
{
    m_recorder.record(QStringLiteral("authorize"),
                      {{QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)}});
    // With no scheme there is nowhere to return to, so authorisation is refused.
    if (m_authChannel.scheme().isEmpty())
        return false;
    // Opens an id on the auth channel and delivers its return URL at once with status 1;
    // handleAuthOpenURL claims it later.
    m_authChannel.deliver(m_authChannel.returnUrl(m_authChannel.open(), kStatusFailed));
    return true;
}

bool LocalQQBridge::getUserInfo()
{
    m_recorder.record(QStringLiteral("userInfo"), {});
    // The request is recorded only and never started, hence false.
    return false;
}

int LocalQQBridge::sendReq(const QQContent& content)
{
    return send("qq", content);
}

int LocalQQBridge::sendReqToQZone(const QQContent& content)
{
    return send("qzone", content);
}

int LocalQQBridge::send(const char* target, const QQContent& content)
{
    QHash<QString, QByteArray> bytes;
    if (!content.data.isEmpty())
        bytes.insert(QStringLiteral("data"), content.data);
    if (!content.previewData.isEmpty())
        bytes.insert(QStringLiteral("previewData"), content.previewData);
    m_recorder.record(QStringLiteral("share"),
                      {{QStringLiteral("target"), QString::fromLatin1(target)},
                       {QStringLiteral("kind"), QString::fromLatin1(contentKindName(content.kind))},
                       {QStringLiteral("text"), content.text},
                       {QStringLiteral("title"), content.title},
                       {QStringLiteral("description"), content.description},
                       {QStringLiteral("url"), content.url},
                       {QStringLiteral("cflag"), qint64(content.cflag)}},
                      bytes);
    // The scripted answer is taken before any check, so a share refused as not installed or
    // unregistered still uses it up.
    const bool scripted = !m_script.isEmpty();
    const Answer answer = scripted ? m_script.takeFirst() : Answer{};
    if (!m_installed)
        return QQSendQQNotInstalled;
    if (m_channel.scheme().isEmpty())
        return QQSendAppNotRegisted;
    // A scripted non-zero send code is returned unchanged, and no request is opened for it.
    if (answer.sendCode != QQSendSuccess)
        return answer.sendCode;

    // The entry starts as an empty Answer; answerWith stores the real one before the return URL
    // goes out.
    const QString requestId = m_pending.open(m_channel, Answer{});
    if (scripted) {
        answerWith(requestId, answer);
        return QQSendSuccess;
    }
    // The prompt shows the title, or the text when the title is empty.
    const QString summary = content.title.isEmpty() ? content.text : content.title;
    std::weak_ptr<bool> alive = m_alive;
    BridgePrompt::ask(QString::fromLatin1(kService), summary, [this, alive, requestId](bool sent) {
        // The user may answer after the bridge is gone; the expired weak pointer then stops the
        // callback.
        if (alive.expired())
            return;
        Answer answer;
        if (!sent)
            answer.errorDescription = QString::fromLatin1(kUserGaveUp);
        answerWith(requestId, answer);
    });
    return QQSendSuccess;
}

void LocalQQBridge::answerWith(const QString& requestId, const Answer& answer)
{
    Answer* pending = m_pending.find(requestId);
    if (!pending)
        return;
    *pending = answer;
    // The status is 1 when a description is set, else 0. For example, a cancelled prompt gives
    // status 1 with kUserGaveUp stored.
    m_channel.deliver(m_channel.returnUrl(requestId, answer.errorDescription ? kStatusFailed : 0));
}

bool LocalQQBridge::handleOpenURL(const QUrl& url, QQDelegate* delegate)
{
    const std::optional<ReturnChannel::Answer> claimed = m_channel.claim(url);
    if (!claimed)
        return false;
    const Answer answer = m_pending.take(claimed->requestId);
    QQShareResponse response;
    // Success needs both status 0 in the URL and no stored description. Anything else gives result
    // "-4" with the stored description, or an empty one when only the status failed.
    if (claimed->status == 0 && !answer.errorDescription) {
        response.result = QStringLiteral("0");
    } else {
        response.result = QStringLiteral("-4");
        response.hasErrorDescription = true;
        response.errorDescription = answer.errorDescription.value_or(QString());
    }
    m_recorder.record(QStringLiteral("response"), {{QStringLiteral("result"), response.result}});
    if (delegate)
        delegate->onResp(response);
    return true;
}

bool LocalQQBridge::handleAuthOpenURL(const QUrl& url)
{
    if (!m_authChannel.claim(url))
        return false;
    if (m_authDelegate)
        m_authDelegate->tencentDidNotLogin(true);
    return true;
}

} // namespace sdk::social
