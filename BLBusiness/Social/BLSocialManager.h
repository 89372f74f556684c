#pragma once
// The process-wide registry of social services: one proxy per service type
// (1 WeChat, 2 Weibo, 3 QQ), to which logins and incoming URLs are
// forwarded. A type without a proxy answers at once with -9991 "未知应用".
// Main thread only.
//
// The proxies of the outside services are not wired in yet: the registry
// starts empty, so the Weibo login answers "未知应用" and no URL is claimed.
#include "BLBusiness/Social/BLSocialManagerProxyProtocol.h"

#include <QMap>

#include <memory>

class BLSocialManager {
public:
    enum SocialType : unsigned { Wechat = 1, Weibo = 2, QQ = 3 };
    using AuthCompletion = BLSocialManagerProxyProtocol::AuthCompletion;

    static BLSocialManager& sharedInstance();

    // Replaces any proxy registered under the type.
    void registerProxyObject(std::shared_ptr<BLSocialManagerProxyProtocol> proxy, unsigned type);
    BLSocialManagerProxyProtocol* proxyForType(unsigned type) const;
    const QMap<unsigned, std::shared_ptr<BLSocialManagerProxyProtocol>>& proxyObjects() const { return m_proxyObjects; }

    // Configures the registered proxies, in the order Weibo, WeChat, QQ;
    // types without a proxy are skipped.
    void registerAllSocialConfigurations();
    // Offers the URL to the proxies in turn until one claims it.
    bool handleOpenURL(const QUrl& url);

    void authWithType(unsigned type, AuthCompletion completed);
    void socialLoginForWeiboAuthWithCompleted(AuthCompletion completed);
    bool isInstalled(unsigned type) const;

private:
    QMap<unsigned, std::shared_ptr<BLSocialManagerProxyProtocol>> m_proxyObjects;
};
