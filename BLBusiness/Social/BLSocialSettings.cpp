/*
 * Reads each social setting from its environment variable through setting(). That helper returns
 * the configured value only when its validator accepts it, and otherwise falls back to the
 * development value. Each accessor reads the environment afresh on every call, so nothing is
 * cached.
 */
#include "BLBusiness/Social/BLSocialSettings.h"

#include "BLCore/BLHttpSettings.h"

#include <QRegularExpression>
#include <QUrl>

#include <spdlog/spdlog.h>

#include <functional>

namespace {

// Development values: builds for the store set the environment.
constexpr const char* kDevelopmentWeiboAppKey = "3172604851";
constexpr const char* kDevelopmentWeiboAppSecret = "6f400a62599464bf00f3007b39c60c6a";
constexpr const char* kDevelopmentWeiboRedirectUrl = "https://www.bemolive.example/down/index.html";
constexpr const char* kDevelopmentWechatAppId = "wx5e1f3a7c9b2d4e60";
constexpr const char* kDevelopmentWechatApiRoot = "https://api.wechat.example/sns";
constexpr const char* kDevelopmentQQAppId = "1105627493";
constexpr const char* kDevelopmentWebRoot = "https://www.bemolive.example";
constexpr const char* kDefaultSharePicturePath = "/pic/share_default.png";

// The pattern is compiled on each call. The callers' patterns carry ^ and $, so the whole text
// must match.
bool matches(const char* pattern, const QString& text)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

bool isWebAddress(const QString& text, bool httpsOnly)
{
    const QUrl url(text, QUrl::StrictMode);
    // Strict parsing plus a non-empty host rejects relative paths and bare schemes.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http passes only when httpsOnly is off, or when BLHttpSettings::isLoopbackHost accepts
    // the host.
    return url.scheme() == QLatin1String("http") && (!httpsOnly || BLHttpSettings::isLoopbackHost(url.host()));
}

QString setting(const char* name, const QString& fallback, const std::function<bool(const QString&)>& isValid)
{
    // An unset and an empty variable both give the fallback silently.
    const QString configured = qEnvironmentVariable(name);
    if (!configured.isEmpty() && isValid(configured))
        return configured;
    // A malformed value is logged and then replaced by the fallback, on every call that reads it.
    if (!configured.isEmpty())
        spdlog::warn("{} is not well formed; using the development value", name);
    return fallback;
}

} // namespace

QString BLSocialSettings::weiboAppKey()
{
    return setting("BL_WEIBO_APP_KEY", QString::fromLatin1(kDevelopmentWeiboAppKey), [](const QString& v) { return matches("^[0-9]{10}$", v); });
}

QString BLSocialSettings::weiboAppSecret()
{
    return setting("BL_WEIBO_APP_SECRET", QString::fromLatin1(kDevelopmentWeiboAppSecret),
                   [](const QString& v) { return matches("^[0-9a-f]{32}$", v); });
}

QString BLSocialSettings::weiboRedirectUrl()
{
    return setting("BL_WEIBO_REDIRECT_URL", QString::fromLatin1(kDevelopmentWeiboRedirectUrl), [](const QString& v) {
        // Unlike the other addresses, the redirect must be https even on a loopback host.
        return QUrl(v, QUrl::StrictMode).scheme() == QLatin1String("https") && isWebAddress(v, true);
    });
}

QString BLSocialSettings::wechatAppId()
{
    return setting("BL_WECHAT_APP_ID", QString::fromLatin1(kDevelopmentWechatAppId),
                   [](const QString& v) { return matches("^wx[0-9a-f]{16}$", v); });
}

QString BLSocialSettings::wechatAppSecret()
{
    // There is no development secret, so an unset or malformed value yields an empty string.
    return setting("BL_WECHAT_APP_SECRET", QString(), [](const QString& v) { return matches("^[0-9a-f]{32}$", v); });
}

QString BLSocialSettings::wechatApiRoot()
{
    return setting("BL_WECHAT_API_ROOT", QString::fromLatin1(kDevelopmentWechatApiRoot),
                   [](const QString& v) { return isWebAddress(v, true) && v.endsWith(QLatin1String("/sns")); });
}

QString BLSocialSettings::qqAppId()
{
    return setting("BL_QQ_APP_ID", QString::fromLatin1(kDevelopmentQQAppId), [](const QString& v) { return matches("^[0-9]{10}$", v); });
}

QString BLSocialSettings::webRoot()
{
    return setting("BL_SHARE_WEB_ROOT", QString::fromLatin1(kDevelopmentWebRoot),
                   [](const QString& v) { return isWebAddress(v, true) && !v.endsWith(QLatin1Char('/')); });
}

QString BLSocialSettings::defaultSharePicture()
{
    const QUrl apiRoot(BLHttpSettings::apiRoot());
    // The absolute path replaces the API root's own path and keeps its scheme, host and port. For
    // example, a root ending in "/v1/" still gives that host's "/pic/share_default.png".
    const QString fallback = apiRoot.resolved(QUrl(QString::fromLatin1(kDefaultSharePicturePath))).toString();
    // Plain http is accepted here on any host, since httpsOnly is false.
    return setting("BL_SHARE_DEFAULT_PICTURE", fallback,
                   [](const QString& v) { return isWebAddress(v, false); });
}
