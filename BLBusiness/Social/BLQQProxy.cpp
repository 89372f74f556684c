/*
 * Adapts the QQ bridge to the social proxy interface for sharing and QQ authorization; responses
 * arrive through onResp, the tencentDid* methods and getUserInfoResponse. One operation is pending
 * at a time: share keeps its completion in m_block, auth in m_authBlock, and starting either drops
 * the other's. Each completion is taken out with std::exchange before it runs, so a later response
 * for the same operation answers no one.
 */
#include "BLBusiness/Social/BLQQProxy.h"

#include "BLBusiness/Social/BLSocialImageMessage.h"
#include "BLBusiness/Social/BLSocialManager.h"
#include "BLBusiness/Social/BLSocialSettings.h"
#include "BLBusiness/Social/BLSocialTextMessage.h"
#include "BLCore/BLLocalization.h"

namespace {

constexpr const char* kUserGaveUp = "the user give up the current operation";
constexpr const char* kUnknownError = "未知错误";
constexpr const char* kCancelledMessage = "已取消分享";
constexpr const char* kShareFailedMessage = "分享失败";

bool isQZoneScene(const QVariantMap& options)
{
    const QVariant value = options.value(QString::fromLatin1(BLQQProxy::kSceneTypeKey));
    const bool integer = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
        || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong;
    // Only an integer-typed value equal to kQZoneScene selects QZone; the same number stored as a
    // string or double does not.
    return integer && value.toLongLong() == BLQQProxy::kQZoneScene;
}

} // namespace

BLQQProxy::BLQQProxy(std::shared_ptr<sdk::social::QQBridge> bridge) : m_bridge(std::move(bridge)) {}

std::shared_ptr<BLQQProxy> BLQQProxy::proxy(std::shared_ptr<sdk::social::QQBridge> bridge)
{
    return std::make_shared<BLQQProxy>(std::move(bridge));
}

BLSocialConfig BLQQProxy::qqConfig()
{
    BLSocialConfig config;
    config.appID = BLSocialSettings::qqAppId();
    config.socialType = BLSocialManager::QQ;
    return config;
}

void BLQQProxy::registerWithConfiguration(const BLSocialConfig& config)
{
    m_bridge->createAuthorization(config.appID, this);
}

bool BLQQProxy::handleOpenURL(const QUrl& url)
{
    // The share-response handling is tried first; the authorization handling only sees URLs it
    // declined.
    return m_bridge->handleOpenURL(url, this) || m_bridge->handleAuthOpenURL(url);
}

bool BLQQProxy::isInstalled() const
{
    return m_bridge->isQQInstalled();
}

void BLQQProxy::share(std::shared_ptr<BLSocialMessage> message, ShareCompletion completed)
{
    m_authBlock = nullptr;
    m_block = std::move(completed);
    if (!message)
        message = std::make_shared<BLSocialMessage>();
    requestQQWithMessage(*message);
}

void BLQQProxy::requestQQWithMessage(const BLSocialMessage& message)
{
    std::optional<sdk::social::QQContent> content = message.qqMessage();
    // Without QQ content the code stays content-null, which handleQQSendResult turns into
    // "发送参数错误".
    int sendCode = sdk::social::QQSendMessageContentNull;
    if (content) {
        // Only these exact dynamic classes match, not their subclasses.
        const bool textOrImage = typeid(message) == typeid(BLSocialTextMessage)
            || typeid(message) == typeid(BLSocialImageMessage);
        // Outside QZone every message is a plain QQ share; in QZone text and images go through
        // sendReq with the on-start flag, and other types through sendReqToQZone.
        if (!isQZoneScene(message.userInfo)) {
            content->cflag = sdk::social::QQFlagQQShare;
            sendCode = m_bridge->sendReq(*content);
        } else if (textOrImage) {
            content->cflag = sdk::social::QQFlagQZoneShareOnStart;
            sendCode = m_bridge->sendReq(*content);
        } else {
            sendCode = m_bridge->sendReqToQZone(*content);
        }
    }
    // Codes not listed, such as success, give no failure: the answer then comes later through
    // onResp.
    const std::optional<QString> failure = handleQQSendResult(sendCode);
    if (!failure)
        return;
    // The share ends here: a later response must not answer it again.
    ShareCompletion block = std::exchange(m_block, nullptr);
    if (block)
        block(QVariant(), resultForErrorType(kSendFailed, failure));
}

std::optional<QString> BLQQProxy::handleQQSendResult(int sendCode)
{
    switch (sendCode) {
    case sdk::social::QQSendSendFailed:
        return BLLocalizedString("发送失败");
    case sdk::social::QQSendQQNotInstalled:
        return BLLocalizedString("未安装手机 QQ");
    case sdk::social::QQSendApiNotSupport:
        return BLLocalizedString("API 接口不支持");
    case sdk::social::QQSendMessageTypeInvalid:
    case sdk::social::QQSendMessageContentNull:
    case sdk::social::QQSendMessageContentInvalid:
        return BLLocalizedString("发送参数错误");
    case sdk::social::QQSendAppNotRegisted:
        return BLLocalizedString("App 未注册");
    default:
        return std::nullopt;
    }
}

BLSocialResult BLQQProxy::resultForErrorType(int type, const std::optional<QString>& message)
{
    const QString text = message.value_or(QString::fromUtf8(kUnknownError));
    // The text only picks the user-facing message and is not passed on: the give-up text becomes
    // "已取消分享", anything else, no text included, "分享失败".
    return BLSocialResult(type, BLLocalizedString(text == QLatin1String(kUserGaveUp) ? kCancelledMessage : kShareFailedMessage));
}

void BLQQProxy::onResp(const sdk::social::QQShareResponse& response)
{
    ShareCompletion block = std::exchange(m_block, nullptr);
    // No pending share, for example after a send failure already answered it, means the response
    // is dropped.
    if (!block)
        return;
    if (response.hasErrorDescription) {
        block(QVariant(), resultForErrorType(kShareFailed, response.errorDescription));
        return;
    }
    block(QVariant(response.result), BLSocialResult(0, QString()));
}

void BLQQProxy::auth(AuthCompletion completion)
{
    m_block = nullptr;
    m_authBlock = std::move(completion);
    // A request that cannot start is answered at once as not logged in.
    if (!m_bridge->authorize({QStringLiteral("get_user_info"), QStringLiteral("get_simple_userinfo")}))
        tencentDidNotLogin(false);
}

void BLQQProxy::tencentDidLogin()
{
    // If the user-info request cannot start, a reply with retCode -1 is made up so the completion
    // fails through the same path.
    if (!m_bridge->getUserInfo()) {
        sdk::social::QQUserInfoResponse failed;
        failed.retCode = -1;
        getUserInfoResponse(failed);
    }
}

void BLQQProxy::tencentDidNotLogin(bool)
{
    if (AuthCompletion block = std::exchange(m_authBlock, nullptr))
        block(std::nullopt, resultForErrorType(kNotLoggedIn, std::nullopt));
}

void BLQQProxy::tencentDidNotNetWork()
{
    if (AuthCompletion block = std::exchange(m_authBlock, nullptr))
        block(std::nullopt, resultForErrorType(kNoNetwork, std::nullopt));
}

void BLQQProxy::getUserInfoResponse(const sdk::social::QQUserInfoResponse& response)
{
    AuthCompletion block = std::exchange(m_authBlock, nullptr);
    if (!block)
        return;
    if (response.retCode != 0) {
        block(std::nullopt, resultForErrorType(kUserInfoFailed, response.errorMsg));
        return;
    }
    const QJsonValue nickname = response.jsonResponse.value(QStringLiteral("nickname"));
    const QString openId = m_bridge->openId();
    // Both the bridge's open id and a string nickname are needed; other fields may be missing.
    if (openId.isEmpty() || !nickname.isString()) {
        block(std::nullopt, resultForErrorType(kIncompleteUser, std::nullopt));
        return;
    }
    BLSocialUser user;
    user.uid = openId;
    user.nick = nickname.toString();
    // Exactly "男" gives male; any other value, or none, gives female.
    user.gender = response.jsonResponse.value(QStringLiteral("gender")).toString() == QStringLiteral("男")
        ? QStringLiteral("male")
        : QStringLiteral("female");
    user.avatar = response.jsonResponse.value(QStringLiteral("figureurl_qq_2")).toString();
    user.provider = QStringLiteral("qq");
    user.accessToken = m_bridge->accessToken();
    user.rawData = response.jsonResponse;
    block(user, BLSocialResult());
}
