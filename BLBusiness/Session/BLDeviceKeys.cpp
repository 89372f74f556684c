/*
 * Reads and writes each phone number's device key as its own keychain item.
 */
#include "BLBusiness/Session/BLDeviceKeys.h"

#include "BLCore/BLUserKeyChainUtil.h"
#include "platform/Keychain.h"

namespace {
QString itemName(const QString& phone)
{
    // Items are named by the bundle identifier, ".devicekey." and the number, so numbers never
    // share a key.
    return BLUserKeyChainUtil::bundleIdentifier() + QStringLiteral(".devicekey.") + phone;
}
} // namespace

QByteArray BLDeviceKeys::keyFor(const QString& phone)
{
    return platform::Keychain::shared().load(itemName(phone)).value_or(QByteArray());
}

void BLDeviceKeys::save(const QString& phone, const QByteArray& key)
{
    if (!key.isEmpty())
        platform::Keychain::shared().save(itemName(phone), key);
}
