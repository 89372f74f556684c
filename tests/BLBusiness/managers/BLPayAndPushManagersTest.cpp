/*
 * Checks three things: the pay manager claims only URLs whose host is safepay under the app's
 * scheme, a device token becomes lowercase hex digits with no separators, and the shared push
 * manager's getuiCid starts empty.
 */
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"

#include <gtest/gtest.h>

TEST(BLPayManager, ClaimsOnlyTheOutsidePaymentServicesReturnUrl)
{
    // The host decides. Another host under the same scheme, or safepay as a query key under
    // another scheme, is refused. So is an empty URL.
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("bemolive://safepay/?ResultStatus=9000"), true},
        {QStringLiteral("bemolive://safepay"), true},
        {QStringLiteral("bemolive://weibo/response"), false},
        {QStringLiteral("wb1234567890://response?safepay=1"), false},
        {QString(), false},
    };
    for (const auto& [url, claimed] : cases)
        EXPECT_EQ(BLPayManager::sharedManager().handleOpenURL(QUrl(url)), claimed) << url.toStdString();
}

TEST(BLRemoteNotificationMananger, TheDeviceTokenIsHandedOnAsContinuousHexDigits)
{
    // Empty token bytes give an empty string.
    EXPECT_EQ(BLRemoteNotificationMananger::deviceTokenString(QByteArray::fromHex("0a1bff00")), QStringLiteral("0a1bff00"));
    EXPECT_EQ(BLRemoteNotificationMananger::deviceTokenString(QByteArray()), QString());
    EXPECT_TRUE(BLRemoteNotificationMananger::sharedManager().getuiCid().isEmpty());
}
