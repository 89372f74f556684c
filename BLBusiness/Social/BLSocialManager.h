#pragma once
// The process-wide registry of social services: one proxy per service type
// (1 WeChat, 2 Weibo, 3 QQ), to which logins, shares and incoming URLs are
// forwarded. A type without a proxy answers at once with -9991 "未知应用".
//
// The shared registry holds the three proxies from its creation, over the
// bridges set with setDefaultBridges() or else the local stand-ins against
// the API root's service. A registry made with the default constructor is
// empty (for tests). Main thread only.
#include "BLBusiness/Social/BLSocialManagerProxyProtocol.h"
#include "sdk/social/SocialBridges.h"

#include <QMap>

#include <memory>

class BLSocialManager {
public:
    enum SocialType : unsigned { Wechat = 1, Weibo = 2, QQ = 3 };
    using AuthCompletion = BLSocialManagerProxyProtocol::AuthCompletion;
    using ShareCompletion = BLSocialManagerProxyProtocol::ShareCompletion;

    BLSocialManager() = default;
    // A registry with the three proxies over the bridges, unconfigured.
    explicit BLSocialManager(const sdk::social::SocialBridges& bridges);

    static BLSocialManager& sharedInstance();
    // The bridges of the shared registry; only before its first use.
    static void setDefaultBridges(const sdk::social::SocialBridges& bridges);

    // Replaces any proxy registered under the type.
    void registerProxyObject(std::shared_ptr<BLSocialManagerProxyProtocol> proxy, unsigned type);
    BLSocialManagerProxyProtocol* proxyForType(unsigned type) const;
    const QMap<unsigned, std::shared_ptr<BLSocialManagerProxyProtocol>>& proxyObjects() const { return m_proxyObjects; }
    // The bridges under the proxies (empty for a registry made empty).
    const sdk::social::SocialBridges& bridges() const { return m_bridges; }

    // Configures the registered proxies, in the order Weibo, WeChat, QQ;
    // types without a proxy are skipped.
    void registerAllSocialConfigurations();
    // Offers the URL to the proxies in type order until one claims it.
    bool handleOpenURL(const QUrl& url);

    void authWithType(unsigned type, AuthCompletion completed);
    void socialLoginForWeiboAuthWithCompleted(AuthCompletion completed);
    void share(std::shared_ptr<BLSocialMessage> message, unsigned type, ShareCompletion completed);
    bool isInstalled(unsigned type) const;

private:
    QMap<unsigned, std::shared_ptr<BLSocialManagerProxyProtocol>> m_proxyObjects;
    sdk::social::SocialBridges m_bridges;
};
