/*
 * Carries WeChat share, login and payment requests to the bridge and turns its responses into
 * registry results. share, auth and pay each store the single pending completion, clearing the
 * other, and then send. A send the bridge refuses is answered at once by failAtOnce, which feeds a
 * synthetic response through onResp; otherwise the bridge calls onResp after handleOpenURL. A
 * login response carrying a code continues into getWechatUserInfoWithCode instead of finishing
 * here.
 */
#include "BLBusiness/Social/BLWechatProxy.h"

#include "BLBusiness/Social/BLSocialManager.h"
#include "BLBusiness/Social/BLSocialMediaMessage.h"
#include "BLBusiness/Social/BLSocialSettings.h"
#include "BLBusiness/Social/BLSocialTextMessage.h"
#include "BLCore/BLLocalization.h"

namespace {

// Both texts pass through BLLocalizedString in resultForWeixin.
constexpr const char* kWechatProxyCancelledMessage = "已取消分享";
constexpr const char* kWechatProxyShareFailedMessage = "分享失败";

// An integer option (not a text, a fraction or a flag that reads as one).
std::optional<qint64> integerOption(const QVariantMap& options, const char* key)
{
    // Short and Char variants are not listed, so they give nullopt too; a missing key gives an
    // invalid variant and also nullopt.
    const QVariant value = options.value(QString::fromLatin1(key));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

BLWechatProxy::BLWechatProxy(std::shared_ptr<sdk::social::WechatBridge> bridge) : m_bridge(std::move(bridge)) {}

std::shared_ptr<BLWechatProxy> BLWechatProxy::proxy(std::shared_ptr<sdk::social::WechatBridge> bridge)
{
    return std::make_shared<BLWechatProxy>(std::move(bridge));
}

// registerWithConfiguration must receive this before a login, because the web login reads the id
// and secret that it stores.
BLSocialConfig BLWechatProxy::wechatConfig()
{
    BLSocialConfig config;
    config.appID = BLSocialSettings::wechatAppId();
    config.appSecret = BLSocialSettings::wechatAppSecret();
    config.socialType = BLSocialManager::Wechat;
    return config;
}

void BLWechatProxy::registerWithConfiguration(const BLSocialConfig& config)
{
    m_wechatAppId = config.appID;
    m_wechatSecret = config.appSecret;
    // The bridge needs this registration before it takes a request.
    m_bridge->registerApp(config.appID);
}

bool BLWechatProxy::handleOpenURL(const QUrl& url)
{
    return m_bridge->handleOpenURL(url, this);
}

bool BLWechatProxy::isInstalled() const
{
    return m_bridge->isWXAppInstalled();
}

void BLWechatProxy::share(std::shared_ptr<BLSocialMessage> message, ShareCompletion completed)
{
    // A share replaces any pending login, so only this completion can be answered.
    m_authBlock = nullptr;
    m_block = std::move(completed);
    if (!message)
        message = std::make_shared<BLSocialMessage>();
    sdk::social::WechatShareRequest request;
    // The media check comes first. Any other non-media subclass is sent as text, which is empty
    // unless the message is a BLSocialTextMessage.
    if (dynamic_cast<const BLSocialMediaMessage*>(message.get())) {
        request.bText = false;
        request.message = message->wechatMessage();
    } else {
        const auto* text = dynamic_cast<const BLSocialTextMessage*>(message.get());
        request.text = text ? text->text : QString();
        request.bText = true;
    }
    request.scene = sdk::social::WechatSceneTimeline;
    const std::optional<qint64> scene = integerOption(message->userInfo, kSceneTypeKey);
    // The scene defaults to the timeline and is overridden only by an integer inside the
    // Session..Favorite range; e.g. 7 or the text "0" keeps the timeline.
    if (scene && *scene >= sdk::social::WechatSceneSession && *scene <= sdk::social::WechatSceneFavorite) {
        m_isTimeLine = false;
        request.scene = int(*scene);
    }
    if (!m_bridge->sendReq(request))
        failAtOnce(sdk::social::WechatResponse::Kind::Share);
}

void BLWechatProxy::auth(AuthCompletion completion)
{
    m_block = nullptr;
    m_authBlock = std::move(completion);
    // The scope and state constants are sent with every login.
    if (!m_bridge->sendAuthReq({QString::fromLatin1(kAuthScope), QString::fromLatin1(kAuthState)}))
        failAtOnce(sdk::social::WechatResponse::Kind::Auth);
}

void BLWechatProxy::pay(const QVariantMap& parameters, ShareCompletion completed)
{
    m_authBlock = nullptr;
    m_block = std::move(completed);
    sdk::social::WechatPayRequest request;
    // A missing key gives an empty string, and a missing or non-numeric timestamp gives 0.
    request.openID = parameters.value(QStringLiteral("openid")).toString();
    request.partnerId = parameters.value(QStringLiteral("partnerid")).toString();
    request.prepayId = parameters.value(QStringLiteral("prepayid")).toString();
    request.nonceStr = parameters.value(QStringLiteral("noncestr")).toString();
    request.timeStamp = parameters.value(QStringLiteral("timestamp")).toUInt();
    request.package = parameters.value(QStringLiteral("package")).toString();
    request.sign = parameters.value(QStringLiteral("sign")).toString();
    if (!m_bridge->sendPayReq(request))
        failAtOnce(sdk::social::WechatResponse::Kind::Pay);
}

// A request WeChat would not take (not installed, not registered) is never
// answered: the caller hears the failure at once instead.
void BLWechatProxy::failAtOnce(sdk::social::WechatResponse::Kind kind)
{
    // The kind decides which path onResp takes; for Share, the share completion gets an empty
    // string value with the send-failure result.
    sdk::social::WechatResponse response;
    response.kind = kind;
    response.errCode = sdk::social::WechatErrCodeSentFail;
    onResp(response);
}

void BLWechatProxy::onResp(const sdk::social::WechatResponse& response)
{
    // Both completions are taken out before any is called, so each is called at most once. A
    // completion that starts a new request stores its own completion safely, and it is not wiped
    // afterwards.
    AuthCompletion authBlock = std::exchange(m_authBlock, nullptr);
    ShareCompletion block = std::exchange(m_block, nullptr);
    const BLSocialResult result = resultForWeixin(response.errCode);
    switch (response.kind) {
    case sdk::social::WechatResponse::Kind::Share:
        // A share response arriving while only a login is pending ends the login with no user and
        // the share's result.
        if (block)
            block(QVariant(QStringLiteral("")), result);
        else if (authBlock)
            authBlock(std::nullopt, result);
        break;
    case sdk::social::WechatResponse::Kind::Auth:
        // With a code, the login continues on the web and the bridge's result is dropped; a login
        // response without a code (cancelled, denied) falls through to the Pay handling.
        if (authBlock && !response.code.isEmpty()) {
            getWechatUserInfoWithCode(response.code, std::move(authBlock));
            break;
        }
        [[fallthrough]];
    case sdk::social::WechatResponse::Kind::Pay:
        // Only one of the two can be pending, because each request clears the other; a login gets
        // no user, a share or payment a null value.
        if (authBlock)
            authBlock(std::nullopt, result);
        else if (block)
            block(QVariant(), result);
        break;
    }
}

BLSocialResult BLWechatProxy::resultForWeixin(int errCode)
{
    QString message;
    // The cancel code is tested first, so it keeps its own message even if it lies inside the
    // failure range; success and codes outside the range get an empty message.
    if (errCode == sdk::social::WechatErrCodeUserCancel)
        message = BLLocalizedString(QString::fromUtf8(kWechatProxyCancelledMessage));
    else if (errCode >= sdk::social::WechatErrCodeUnsupport && errCode <= sdk::social::WechatErrCodeCommon)
        message = BLLocalizedString(QString::fromUtf8(kWechatProxyShareFailedMessage));
    return BLSocialResult(errCode, message);
}
