#include "BLBusiness/Social/BLSocialManager.h"

#include "BLCore/BLLocalization.h"

namespace {

// The registration records of the services. Their ids and keys are settings
// of the build that arrive with the proxies; until then each record names
// only its service.
BLSocialConfig configFor(unsigned type)
{
    BLSocialConfig config;
    config.socialType = type;
    return config;
}

} // namespace

BLSocialManager& BLSocialManager::sharedInstance()
{
    static BLSocialManager manager;
    return manager;
}

void BLSocialManager::registerProxyObject(std::shared_ptr<BLSocialManagerProxyProtocol> proxy, unsigned type)
{
    m_proxyObjects.insert(type, std::move(proxy));
}

BLSocialManagerProxyProtocol* BLSocialManager::proxyForType(unsigned type) const
{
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
    if (completed)
        completed(std::nullopt, BLSocialResult(BLSocialResult::kUnknownAppCode,
                                               BLLocalizedString(QString::fromUtf8(BLSocialResult::kUnknownAppMessage))));
}

void BLSocialManager::socialLoginForWeiboAuthWithCompleted(AuthCompletion completed)
{
    authWithType(Weibo, std::move(completed));
}

bool BLSocialManager::isInstalled(unsigned type) const
{
    BLSocialManagerProxyProtocol* proxy = proxyForType(type);
    return proxy && proxy->isInstalled();
}
