// Return URLs as anything may hand them to the application: forged,
// malformed, huge, of other schemes, with used or unknown request ids. The
// social registry must neither crash nor claim a URL twice, and must claim
// nothing that no bridge of this process handed out.
#include <QUrl>

#include <cstdint>
#include <cstdlib>

#include "BLBusiness/Social/BLSocialManager.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "sdk/social/FakeQQBridge.h"
#include "sdk/social/FakeWechatBridge.h"
#include "sdk/social/FakeWeiboBridge.h"

namespace {

struct Registry {
    sdk::social::SocialBridges bridges = sdk::social::makeFakeSocialBridges();
    BLSocialManager manager{bridges};
    QList<QUrl> handedOut;

    Registry()
    {
        manager.registerAllSocialConfigurations();
        for (sdk::social::ReturnChannel* channel :
             {&bridges.weibo->channel(), &bridges.wechat->channel(), &bridges.qq->channel(), &bridges.qq->authChannel()})
            channel->setSink([this](const QUrl& url) { handedOut.append(url); });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Registry registry;
    if (size == 0)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // The first byte picks: a URL made of the bytes alone, or the bytes
    // grafted onto a real answer of one of the services.
    registry.handedOut.clear();
    switch (data[0] % 4) {
    case 1:
        registry.manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::Wechat, {});
        break;
    case 2:
        registry.manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::Weibo, {});
        break;
    case 3:
        registry.manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::QQ, {});
        break;
    default:
        break;
    }
    QString text = QString::fromUtf8(bytes);
    const bool grafted = !registry.handedOut.isEmpty();
    if (grafted)
        text = registry.handedOut.first().toString().left(int(bytes.size() % 97)) + text;
    const QUrl url(text);
    const bool first = registry.manager.handleOpenURL(url);
    if (first && !grafted)
        std::abort(); // claimed an answer nobody handed out
    if (registry.manager.handleOpenURL(url))
        std::abort(); // claimed twice
    return 0;
}
