/*
 * Stands in for WeChat. Shares, logins and payments are each recorded, then send() opens a pending
 * request and answers it from the script or from the user's prompt. The answer comes back as a
 * return URL carrying the error code. handleOpenURL claims that URL, takes the pending entry and
 * reports a WechatResponse of the request's kind to the delegate.
 */
#include "sdk/social/LocalWechatBridge.h"

#include "sdk/social/BridgePrompt.h"

namespace sdk::social {

namespace {

// A value outside the enum falls back to "none".
const char* mediaKindName(WechatMediaMessage::Kind kind)
{
    switch (kind) {
    case WechatMediaMessage::Kind::None:
        return "none";
    case WechatMediaMessage::Kind::Image:
        return "image";
    case WechatMediaMessage::Kind::Music:
        return "music";
    case WechatMediaMessage::Kind::Video:
        return "video";
    case WechatMediaMessage::Kind::WebPage:
        return "webpage";
    }
    return "none";
}

} // namespace

LocalWechatBridge::LocalWechatBridge(bool recordToFile)
    : m_recorder(QString::fromLatin1(kService), recordToFile)
    , m_channel(QString())
{
}

LocalWechatBridge::~LocalWechatBridge()
{
    *m_alive = false;
}

bool LocalWechatBridge::registerApp(const QString& appId)
{
    m_appId = appId;
    m_channel.setAppId(appId);
    m_recorder.record(QStringLiteral("register"), {{QStringLiteral("appId"), appId}});
    // Reports whether the channel now has a scheme; send() refuses every request without one.
    return !m_channel.scheme().isEmpty();
}

bool LocalWechatBridge::sendReq(const WechatShareRequest& request)
{
    QJsonObject fields{{QStringLiteral("bText"), request.bText},
                       {QStringLiteral("text"), request.text},
                       {QStringLiteral("scene"), request.scene}};
    QHash<QString, QByteArray> bytes;
    if (request.message) {
        const WechatMediaMessage& message = *request.message;
        fields.insert(QStringLiteral("title"), message.title);
        fields.insert(QStringLiteral("description"), message.description);
        fields.insert(QStringLiteral("mediaKind"), QString::fromLatin1(mediaKindName(message.kind)));
        fields.insert(QStringLiteral("url"), message.url);
        fields.insert(QStringLiteral("dataUrl"), message.dataUrl);
        if (!message.thumbData.isEmpty())
            bytes.insert(QStringLiteral("thumbData"), message.thumbData);
        if (!message.imageData.isEmpty())
            bytes.insert(QStringLiteral("imageData"), message.imageData);
    }
    m_recorder.record(QStringLiteral("share"), fields, bytes);
    // The prompt summary is the media message's title, or the plain text when the request has no
    // message.
    return send(WechatResponse::Kind::Share, request.message ? request.message->title : request.text);
}

bool LocalWechatBridge::sendAuthReq(const WechatAuthRequest& request)
{
    m_recorder.record(QStringLiteral("authorize"),
                      {{QStringLiteral("scope"), request.scope}, {QStringLiteral("state"), request.state}});
    return send(WechatResponse::Kind::Auth, QStringLiteral("授权登录"));
}

bool LocalWechatBridge::sendPayReq(const WechatPayRequest& request)
{
    // The signature is the merchant's: it stays out of the records.
    m_recorder.record(QStringLiteral("pay"), {{QStringLiteral("partnerId"), request.partnerId},
                                             {QStringLiteral("prepayId"), request.prepayId},
                                             {QStringLiteral("package"), request.package}});
    return send(WechatResponse::Kind::Pay, QStringLiteral("支付"));
}

bool LocalWechatBridge::send(WechatResponse::Kind kind, const QString& summary)
{
    // A refused request opens no pending entry and leaves the scripted answers untouched.
    if (!m_installed || m_channel.scheme().isEmpty())
        return false;
    // Opened before answering so that answerWith can find the entry by its id; the kind is kept
    // for the response.
    const QString requestId = m_pending.open(m_channel, Pending{kind, Answer{}});
    if (!m_script.isEmpty()) {
        answerWith(requestId, m_script.takeFirst());
        return true;
    }
    std::weak_ptr<bool> alive = m_alive;
    BridgePrompt::ask(QString::fromLatin1(kService), summary, [this, alive, requestId](bool sent) {
        if (alive.expired())
            return;
        Answer answer;
        if (!sent)
            answer.errCode = WechatErrCodeUserCancel;
        answerWith(requestId, answer);
    });
    return true;
}

void LocalWechatBridge::answerWith(const QString& requestId, const Answer& answer)
{
    Pending* pending = m_pending.find(requestId);
    if (!pending)
        return;
    pending->answer = answer;
    // The answer's errCode becomes the return URL's status, and handleOpenURL reads it back from
    // there.
    m_channel.deliver(m_channel.returnUrl(requestId, answer.errCode));
}

bool LocalWechatBridge::handleOpenURL(const QUrl& url, WechatDelegate* delegate)
{
    const std::optional<ReturnChannel::Answer> claimed = m_channel.claim(url);
    if (!claimed)
        return false;
    const Pending pending = m_pending.take(claimed->requestId);
    WechatResponse response;
    response.kind = pending.kind;
    response.errCode = claimed->status;
    // The authorisation code is passed on only for a successful login. Shares and payments carry
    // just their kind and error code.
    if (pending.kind == WechatResponse::Kind::Auth && claimed->status == WechatSuccess)
        response.code = pending.answer.code;
    m_recorder.record(QStringLiteral("response"), {{QStringLiteral("errCode"), claimed->status}});
    if (delegate)
        delegate->onResp(response);
    return true;
}

} // namespace sdk::social
