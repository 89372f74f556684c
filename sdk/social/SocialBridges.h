#pragma once
// The three social bridges the client talks to, made together: the local
// stand-ins against the stand-in service at `serviceRoot`, or the
// in-process fakes of tests.
#include <QUrl>

#include <memory>

namespace sdk::social {

class LocalWeiboBridge;
class LocalWechatBridge;
class LocalQQBridge;

struct SocialBridges {
    std::shared_ptr<LocalWeiboBridge> weibo;
    std::shared_ptr<LocalWechatBridge> wechat;
    std::shared_ptr<LocalQQBridge> qq;
};

SocialBridges makeLocalSocialBridges(const QUrl& serviceRoot);
SocialBridges makeFakeSocialBridges();

} // namespace sdk::social
