#include "BLBusiness/Pay/BLBalanceAnswer.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The order of reads and of the moves of a balance (charges, spending), and
// each user's last move in it.
struct BalanceOrder {
    QMutex mutex;
    BLBalanceAnswer::Moment last = 0;
    QHash<qint64, BLBalanceAnswer::Moment> lastMove;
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
    order.lastMove.insert(uid, ++order.last);
}

void BLBalanceAnswer::goldSpent(qint64 uid)
{
    // The same mark: what counts is that the balance moved after the read.
    chargeCredited(uid);
}

bool BLBalanceAnswer::isCurrent(Moment sent, qint64 uid)
{
    BalanceOrder& order = balanceOrder();
    QMutexLocker lock(&order.mutex);
    return sent > order.lastMove.value(uid, 0);
}

BLUser BLBalanceAnswer::taken(const std::optional<BLUser>& held, BLUser answered, Moment sent)
{
    if (isCurrent(sent, answered.uid()) || !held || held->uid() != answered.uid() || !held->statisticInfo()
        || !answered.statisticInfo())
        return answered;
    answered.statisticInfo()->setGold(held->statisticInfo()->gold());
    return answered;
}
