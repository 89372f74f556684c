#include "sdk/social/SocialBridges.h"

#include "sdk/social/FakeQQBridge.h"
#include "sdk/social/FakeWechatBridge.h"
#include "sdk/social/FakeWeiboBridge.h"

namespace sdk::social {

SocialBridges makeLocalSocialBridges(const QUrl& serviceRoot)
{
    return {std::make_shared<LocalWeiboBridge>(serviceRoot), std::make_shared<LocalWechatBridge>(),
            std::make_shared<LocalQQBridge>()};
}

SocialBridges makeFakeSocialBridges()
{
    return {std::make_shared<FakeWeiboBridge>(), std::make_shared<FakeWechatBridge>(), std::make_shared<FakeQQBridge>()};
}

} // namespace sdk::social
