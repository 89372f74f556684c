/*
 * Default share for proxies that cannot share: an empty value with -9991.
 */
#include "BLBusiness/Social/BLSocialManagerProxyProtocol.h"

void BLSocialManagerProxyProtocol::share(std::shared_ptr<BLSocialMessage>, ShareCompletion completed)
{
    if (completed)
        completed(QVariant(), BLSocialResult::unknownApp());
}
