#pragma once
// What the balance tests of the screens share: user A signs out and user
// B signs in while an answer of A's is still on its way, and A's charge
// notice as the payment manager posts it. The sign-out clears the session
// store as the settings page's sign-out does; the sign-in fills it and
// posts the login notification as the login screen does.
//
//   usertest::switchUser(8, QStringLiteral("token-8"), usertest::counts(77, 33));
//   center.post(charged, nullptr, usertest::chargeOf(7, 560));
#include "BLBusiness/Models/BLStatisticInfo.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "platform/NotificationCenter.h"

#include <QVariantMap>

#include <optional>

namespace usertest {

inline BLStatisticInfo counts(qint64 gold, qint64 diamond)
{
    BLStatisticInfo info;
    info.setGold(gold);
    info.setDiamond(diamond);
    return info;
}

inline void switchUser(qint64 uid, const QString& token, const std::optional<BLStatisticInfo>& stored = std::nullopt)
{
    BLUserInfo::saveAccessToken(QString());
    BLUserInfo::removeUser();
    BLUser user;
    user.setUid(uid);
    user.setName(QStringLiteral("user-%1").arg(uid));
    user.setStatisticInfo(stored);
    BLUserInfo::saveUser(user);
    BLUserInfo::saveAccessToken(token);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(BLLoginViewController::kBLLoginSuccessedNotificationKey));
}

// The user info of a settled charge of the buyer.
inline QVariantMap chargeOf(qint64 buyer, qint64 gold)
{
    return {{QString::fromLatin1(BLPayManager::kChargedUserKey), buyer},
            {QString::fromLatin1(BLPayManager::kChargedGoldKey), gold}};
}

// Posted as the payment manager posts it: the charge is credited first,
// so that the reads sent before it are older.
inline void postCharge(const QVariantMap& userInfo)
{
    const QVariant buyer = userInfo.value(QString::fromLatin1(BLPayManager::kChargedUserKey));
    if (buyer.isValid())
        BLBalanceAnswer::chargeCredited(buyer.toLongLong());
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(BLPayManager::kGoldChargedNotification),
                                                       nullptr, userInfo);
}

} // namespace usertest
