#include "BLBusiness/Pay/BLBalanceAnswer.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The order of reads and charges, and each user's last charge in it.
struct BalanceOrder {
    QMutex mutex;
    BLBalanceAnswer::Moment last = 0;
    QHash<qint64, BLBalanceAnswer::Moment> lastCharge;
};

BalanceOrder& balanceOrder()
{
    static BalanceOrder order;
    return order;
}

} // namespace

BLBalanceAnswer::Moment BLBalanceAnswer::readSent()
{
    BalanceOrder& order = balanceOrder();
    QMutexLocker lock(&order.mutex);
    return ++order.last;
}

void BLBalanceAnswer::chargeCredited(qint64 uid)
{
    BalanceOrder& order = balanceOrder();
    QMutexLocker lock(&order.mutex);
    order.lastCharge.insert(uid, ++order.last);
}

bool BLBalanceAnswer::isCurrent(Moment sent, qint64 uid)
{
    BalanceOrder& order = balanceOrder();
    QMutexLocker lock(&order.mutex);
    return sent > order.lastCharge.value(uid, 0);
}

BLUser BLBalanceAnswer::taken(const std::optional<BLUser>& held, BLUser answered, Moment sent)
{
    if (isCurrent(sent, answered.uid()) || !held || held->uid() != answered.uid() || !held->statisticInfo()
        || !answered.statisticInfo())
        return answered;
    answered.statisticInfo()->setGold(held->statisticInfo()->gold());
    return answered;
}
