#pragma once
// What every social service proxy offers the registry. Main thread only.
#include "BLBusiness/Social/BLSocialConfig.h"
#include "BLBusiness/Social/BLSocialResult.h"
#include "BLBusiness/Social/BLSocialUser.h"

#include <QUrl>

#include <functional>
#include <optional>

class BLSocialManagerProxyProtocol {
public:
    using AuthCompletion = std::function<void(std::optional<BLSocialUser> user, const BLSocialResult& result)>;

    virtual ~BLSocialManagerProxyProtocol() = default;

    virtual void registerWithConfiguration(const BLSocialConfig& config) = 0;
    // Whether the URL belonged to this service's library.
    virtual bool handleOpenURL(const QUrl& url) = 0;
    virtual void auth(AuthCompletion completion) = 0;
    virtual bool isInstalled() const = 0;
};
