#pragma once
// What every social service proxy offers the registry. Each proxy keeps at
// most one pending completion: a new login or share replaces the pending
// one, whose caller is then never answered. Main thread only.
#include "BLBusiness/Social/BLSocialConfig.h"
#include "BLBusiness/Social/BLSocialMessage.h"
#include "BLBusiness/Social/BLSocialResult.h"
#include "BLBusiness/Social/BLSocialUser.h"

#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class BLSocialManagerProxyProtocol {
public:
    using AuthCompletion = std::function<void(std::optional<BLSocialUser> user, const BLSocialResult& result)>;
    // The value differs by service (callers read only the result).
    using ShareCompletion = std::function<void(const QVariant& value, const BLSocialResult& result)>;

    virtual ~BLSocialManagerProxyProtocol() = default;

    virtual void registerWithConfiguration(const BLSocialConfig& config) = 0;
    // Whether the URL belonged to this service's bridge.
    virtual bool handleOpenURL(const QUrl& url) = 0;
    virtual void auth(AuthCompletion completion) = 0;
    virtual bool isInstalled() const = 0;
    // A proxy that cannot share answers at once -9991 "未知应用".
    virtual void share(std::shared_ptr<BLSocialMessage> message, ShareCompletion completed);
};
