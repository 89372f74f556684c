/*
 * Carries the Weibo login and sharing to the bridge and turns its responses into registry results.
 * auth and share each keep the single pending completion and send a request carrying the same
 * redirect URI and scope, and the bridge answers through didReceiveWeiboResponse after
 * handleOpenURL; refused sends are answered at once through failAtOnce. An authorisation that
 * brings a user id and token stores both and continues to the bridge's profile request, whose
 * callback builds the BLSocialUser. m_isShare, set from the kind of the last response, decides
 * whether resultWith speaks of a failed share or a failed authorisation.
 */
#include "BLBusiness/Social/BLWeiboProxy.h"

#include "BLBusiness/Social/BLSocialManager.h"
#include "BLBusiness/Social/BLSocialSettings.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLUserDefaultsUtil.h"

#include <spdlog/spdlog.h>

namespace {

constexpr const char* kSuccessMessage = "成功";
constexpr const char* kUserCancelMessage = "用户取消发送";
constexpr const char* kWeiboProxyShareFailedMessage = "分享失败";
constexpr const char* kAuthFailedMessage = "微博授权失败";
// A profile lookup starts with this code and changes it to 0 only when the profile carries a user
// id.
constexpr int kProfileWithoutUserCode = -2;

// The statuses that resultWith answers with a failure message; success and user cancel are tested
// before it, and any other status gets no message.
bool isFailureWithMessage(int status)
{
    using namespace sdk::social;
    switch (status) {
    case WeiboStatusSentFail:
    case WeiboStatusAuthDeny:
    case WeiboStatusUserCancelInstall:
    case WeiboStatusPayFail:
    case WeiboStatusShareInSDKFailed:
    case WeiboStatusUnsupport:
    case WeiboStatusUnknown:
        return true;
    default:
        return false;
    }
}

} // namespace

BLWeiboProxy::BLWeiboProxy(std::shared_ptr<sdk::social::WeiboBridge> bridge) : m_bridge(std::move(bridge)) {}

std::shared_ptr<BLWeiboProxy> BLWeiboProxy::proxy(std::shared_ptr<sdk::social::WeiboBridge> bridge)
{
    return std::make_shared<BLWeiboProxy>(std::move(bridge));
}

BLSocialConfig BLWeiboProxy::weiboConfig()
{
    BLSocialConfig config;
    config.appID = BLSocialSettings::weiboAppKey();
    config.appSecret = BLSocialSettings::weiboAppSecret();
    config.redirectUrl = BLSocialSettings::weiboRedirectUrl();
    // The configuration always turns the bridge's debug mode off.
    config.weiboDebugModel = false;
    config.socialType = BLSocialManager::Weibo;
    return config;
}

void BLWeiboProxy::registerWithConfiguration(const BLSocialConfig& config)
{
    m_bridge->registerApp(config.appID);
    m_bridge->enableDebugMode(config.weiboDebugModel);
    // The stored redirect URL goes into every later authorise and share request through
    // authorizeRequest().
    m_redirectUrl = config.redirectUrl;
    m_returnAuthToken = false;
}

bool BLWeiboProxy::handleOpenURL(const QUrl& url)
{
    return m_bridge->handleOpenURL(url, this);
}

bool BLWeiboProxy::isInstalled() const
{
    return m_bridge->isWeiboAppInstalled();
}

// Both the login and the share use this request, so a share that needs authorising uses the same
// redirect and scope.
sdk::social::WeiboAuthorizeRequest BLWeiboProxy::authorizeRequest() const
{
    sdk::social::WeiboAuthorizeRequest request;
    request.redirectURI = m_redirectUrl;
    request.scope = QString::fromLatin1(kScope);
    return request;
}

void BLWeiboProxy::auth(AuthCompletion completion)
{
    // A login replaces any pending share.
    m_shareBlock = nullptr;
    m_authBlock = std::move(completion);
    sdk::social::WeiboAuthorizeRequest request = authorizeRequest();
    request.userInfo = {{QStringLiteral("request_from"), QStringLiteral("share_auth")}};
    // When single sign-on through the app is not possible, the bridge falls back to a web view and
    // does not open the install page.
    request.shouldShowWebViewForAuthIfCannotSSO = true;
    request.shouldOpenWeiboAppInstallPageIfNotInstalled = false;
    if (!m_bridge->sendAuthorizeRequest(request))
        failAtOnce(sdk::social::WeiboResponse::Kind::Authorize);
}

void BLWeiboProxy::share(std::shared_ptr<BLSocialMessage> message, ShareCompletion completed)
{
    m_authBlock = nullptr;
    m_shareBlock = std::move(completed);
    // A null message becomes a base message and is sent in its base Weibo form.
    if (!message)
        message = std::make_shared<BLSocialMessage>();
    sdk::social::WeiboShareRequest request;
    request.message = message->weiboMessage();
    request.authRequest = authorizeRequest();
    request.userInfo = {{QStringLiteral("ShareMessageFrom"), QStringLiteral("SinaWeibo")}};
    if (!m_bridge->sendShareRequest(request))
        failAtOnce(sdk::social::WeiboResponse::Kind::Share);
}

// A request the bridge would not send is never answered: the caller hears
// the failure at once instead of waiting for good.
void BLWeiboProxy::failAtOnce(sdk::social::WeiboResponse::Kind kind)
{
    sdk::social::WeiboResponse response;
    response.kind = kind;
    response.statusCode = sdk::social::WeiboStatusSentFail;
    didReceiveWeiboResponse(response);
}

void BLWeiboProxy::didReceiveWeiboResponse(const sdk::social::WeiboResponse& response)
{
    using Kind = sdk::social::WeiboResponse::Kind;
    // Both completions are taken out first, so each is called at most once and a request started
    // from a completion keeps its own.
    AuthCompletion authBlock = std::exchange(m_authBlock, nullptr);
    ShareCompletion shareBlock = std::exchange(m_shareBlock, nullptr);
    // Identity needs both the token and the user id to be non-empty.
    const bool hasIdentity = !response.accessToken.isEmpty() && !response.userID.isEmpty();
    if (response.kind == Kind::Share) {
        // m_isShare is set before resultWith so a failure reads as a failed share; a share
        // response that carries an identity stores it too.
        m_isShare = true;
        if (hasIdentity)
            updateWeiboToken(response.accessToken, response.userID);
        const BLSocialResult result = resultWith(response);
        if (shareBlock)
            shareBlock(QVariant(response.requestUserInfo), result);
        else if (authBlock)
            authBlock(std::nullopt, result);
        return;
    }
    // Both pending completions are already cleared here, so a response of any other kind ends
    // whatever was pending without calling it.
    if (response.kind != Kind::Authorize)
        return;
    m_isShare = false;
    if (hasIdentity) {
        updateWeiboToken(response.accessToken, response.userID);
        // The profile is fetched when a login is pending, or when nothing is (the answer is then
        // dropped). If only a share is pending, the share completion gets the authorisation's
        // result instead.
        if (authBlock || !shareBlock) {
            getWeiboUserInfoWithUserId(response.userID, response.accessToken, std::move(authBlock));
            return;
        }
    }
    // Without an identity, a login ends with no user and the authorisation's status.
    const BLSocialResult result = resultWith(response);
    if (authBlock)
        authBlock(std::nullopt, result);
    else if (shareBlock)
        shareBlock(QVariant(), result);
}

// Example: m_isShare false and WeiboStatusAuthDeny give the authorisation-failure text; a status
// outside every case gives an empty message.
BLSocialResult BLWeiboProxy::resultWith(const sdk::social::WeiboResponse& response) const
{
    const int status = response.statusCode;
    QString message;
    if (status == sdk::social::WeiboStatusSuccess)
        message = BLLocalizedString(kSuccessMessage);
    else if (status == sdk::social::WeiboStatusUserCancel)
        message = BLLocalizedString(kUserCancelMessage);
    else if (isFailureWithMessage(status))
        message = BLLocalizedString(m_isShare ? kWeiboProxyShareFailedMessage : kAuthFailedMessage);
    return BLSocialResult(status, message);
}

void BLWeiboProxy::updateWeiboToken(const QString& token, const QString& userId)
{
    // The value comes first and the key second; a later response overwrites both.
    BLUserDefaultsUtil::setLocalDataString(userId, QString::fromLatin1(kWeiboUserIdKey));
    BLUserDefaultsUtil::setLocalDataString(token, QString::fromLatin1(kWeiboTokenKey));
}

// The callback captures no this and ignores the bridge's flag argument; only the profile's user id
// decides success. A gender of "m" gives "male" and anything else "female". The log line tells
// only whether a user came back, never the token.
void BLWeiboProxy::getWeiboUserInfoWithUserId(const QString& userId, const QString& accessToken, AuthCompletion completed)
{
    m_bridge->requestUserProfile(userId, accessToken,
                                 [accessToken, completed](const sdk::social::WeiboUserProfile& profile, bool) {
        std::optional<BLSocialUser> user;
        BLSocialResult result(kProfileWithoutUserCode, QString());
        if (!profile.userID.isEmpty()) {
            BLSocialUser found;
            found.uid = profile.userID;
            found.nick = profile.screenName;
            found.avatar = profile.avatarHDUrl;
            found.gender = profile.gender == QLatin1String("m") ? QStringLiteral("male") : QStringLiteral("female");
            found.provider = QStringLiteral("weibo");
            found.accessToken = accessToken;
            found.rawData = profile.originParaDict;
            user = found;
            result = BLSocialResult(0, QString());
        }
        spdlog::info("weibo profile answered: user {}", user ? "present" : "absent");
        if (completed)
            completed(user, result);
    });
}
