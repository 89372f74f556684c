#include "BLBusiness/Pay/BLPayManager.h"

BLPayManager& BLPayManager::sharedManager()
{
    static BLPayManager manager;
    return manager;
}

bool BLPayManager::handleOpenURL(const QUrl& url)
{
    return url.isValid() && url.host() == QLatin1String(kAlipayReturnHost);
}
