/*
 * Keeps the shared registry and the proxies it owns, keyed by service type. Logins, shares and
 * install checks look up one proxy by type. Incoming URLs are offered to every proxy.
 * Configuration is pushed to the proxies by registerAllSocialConfigurations, which a caller must
 * run after creation, because the constructor registers them unconfigured.
 */
#include "BLBusiness/Social/BLSocialManager.h"

#include "BLBusiness/Social/BLQQProxy.h"
#include "BLBusiness/Social/BLWechatProxy.h"
#include "BLBusiness/Social/BLWeiboProxy.h"
#include "BLCore/BLHttpSettings.h"
#include "sdk/social/LocalQQBridge.h"
#include "sdk/social/LocalWechatBridge.h"
#include "sdk/social/LocalWeiboBridge.h"

#include <optional>

namespace {

std::optional<sdk::social::SocialBridges>& defaultBridges()
{
    // Empty until setDefaultBridges runs. It is only read when the shared registry is first
    // created.
    static std::optional<sdk::social::SocialBridges> bridges;
    return bridges;
}

BLSocialConfig configFor(unsigned type)
{
    // Unknown types fall through to an empty record carrying only the type.
    // registerAllSocialConfigurations never asks for one.
    switch (type) {
    case BLSocialManager::Weibo:
        return BLWeiboProxy::weiboConfig();
    case BLSocialManager::Wechat:
        return BLWechatProxy::wechatConfig();
    case BLSocialManager::QQ:
        return BLQQProxy::qqConfig();
    }
    BLSocialConfig config;
    config.socialType = type;
    return config;
}

} // namespace

BLSocialManager::BLSocialManager(const sdk::social::SocialBridges& bridges) : m_bridges(bridges)
{
    // Registered here rather than by each proxy when the code loads: a
    // statically linked client drops registrations nothing refers to.
    if (bridges.wechat)
        registerProxyObject(BLWechatProxy::proxy(bridges.wechat), Wechat);
    if (bridges.weibo)
        registerProxyObject(BLWeiboProxy::proxy(bridges.weibo), Weibo);
    if (bridges.qq)
        registerProxyObject(BLQQProxy::proxy(bridges.qq), QQ);
}

void BLSocialManager::setDefaultBridges(const sdk::social::SocialBridges& bridges)
{
    defaultBridges() = bridges;
}

BLSocialManager& BLSocialManager::sharedInstance()
{
    // This is built on the first call only. After that, setDefaultBridges no longer changes which
    // bridges the shared registry uses.
    static BLSocialManager manager(defaultBridges() ? *defaultBridges()
                                                    : sdk::social::makeLocalSocialBridges(QUrl(BLHttpSettings::apiRoot())));
    return manager;
}

void BLSocialManager::registerProxyObject(std::shared_ptr<BLSocialManagerProxyProtocol> proxy, unsigned type)
{
    // QMap::insert overwrites an existing entry under the same type, dropping the old proxy's
    // reference.
    m_proxyObjects.insert(type, std::move(proxy));
}

BLSocialManagerProxyProtocol* BLSocialManager::proxyForType(unsigned type) const
{
    // A missing type yields an empty pointer from value(), so callers get null.
    return m_proxyObjects.value(type).get();
}

void BLSocialManager::registerAllSocialConfigurations()
{
    for (unsigned type : {Weibo, Wechat, QQ}) {
        if (BLSocialManagerProxyProtocol* proxy = proxyForType(type))
            proxy->registerWithConfiguration(configFor(type));
    }
}

bool BLSocialManager::handleOpenURL(const QUrl& url)
{
    // A copy: a proxy may register another while it handles the URL.
    const auto proxies = m_proxyObjects;
    // QMap iterates by ascending key, so URLs go to WeChat (1), then Weibo (2), then QQ (3),
    // whatever the registration order. The copy also holds each proxy's reference while it runs.
    for (const auto& proxy : proxies) {
        if (proxy && proxy->handleOpenURL(url))
            return true;
    }
    return false;
}

void BLSocialManager::authWithType(unsigned type, AuthCompletion completed)
{
    if (BLSocialManagerProxyProtocol* proxy = proxyForType(type)) {
        proxy->auth(std::move(completed));
        return;
    }
    // Answered synchronously with no user and -9991; a null completion is skipped.
    if (completed)
        completed(std::nullopt, BLSocialResult::unknownApp());
}

void BLSocialManager::socialLoginForWeiboAuthWithCompleted(AuthCompletion completed)
{
    authWithType(Weibo, std::move(completed));
}

void BLSocialManager::share(std::shared_ptr<BLSocialMessage> message, unsigned type, ShareCompletion completed)
{
    if (BLSocialManagerProxyProtocol* proxy = proxyForType(type)) {
        proxy->share(std::move(message), std::move(completed));
        return;
    }
    if (completed)
        completed(QVariant(), BLSocialResult::unknownApp());
}

bool BLSocialManager::isInstalled(unsigned type) const
{
    BLSocialManagerProxyProtocol* proxy = proxyForType(type);
    return proxy && proxy->isInstalled();
}
