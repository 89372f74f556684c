/*
 * Ties a balance to the signed-in user: stored counts, a uid match, gold freshness against the
 * last charge, and the failure toast.
 */
#include "BLUI/Wallet/BLWalletBalance.h"

#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLToast.h"

BLWalletBalance::Counts BLWalletBalance::lastKnown()
{
    const BLUser user = BLUserInfo::user();
    // With no signed-in user or no statistics, both counts stay empty and the header shows no
    // figure.
    if (user.uid() <= 0 || !user.statisticInfo())
        return {};
    return {user.statisticInfo()->gold(), user.statisticInfo()->diamond()};
}

bool BLWalletBalance::isSignedInUsers(qint64 uid)
{
    // A uid of 0 or less never matches, even if the session also holds one.
    return uid > 0 && uid == BLUserInfo::uid();
}

std::optional<qint64> BLWalletBalance::goldToShow(const BLGoodsService::Balance& balance)
{
    // The gold is dropped unless the read is both the signed-in user's and current against that
    // user's last charge.
    if (!isSignedInUsers(balance.uid) || !BLBalanceAnswer::isCurrent(balance.sent, balance.uid))
        return std::nullopt;
    return balance.gold;
}

void BLWalletBalance::showFailure(const QString& message)
{
    BLToast::showToast(message.isEmpty() ? BLAPIResult::dataTypeErrorString() : message);
}
