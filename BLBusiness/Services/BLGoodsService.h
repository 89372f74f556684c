#pragma once
// The gift list, the gold-coin packages and the wallet balance. Class
// operations. Their completions are not moved to the main thread: an
// answer comes on the main thread, except a request the filter holds back
// (the goods list without force), which is answered at once on the calling
// thread. Callers move to the main queue before they touch views.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLGoods.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"

class BLGoodsService : public BLCoreService {
public:
    using GoodsCallback = BLAnswerCallback<QList<BLGoods>>;
    struct Balance {
        qint64 gold = 0;
        qint64 diamond = 0;
        // Whose balance it is: the user signed in when the read was asked,
        // whose session the request carried. An answer may come after that
        // user signed out and another signed in.
        qint64 uid = 0;
        // When the read was sent: its gold is taken only while it is
        // current (BLBalanceAnswer::isCurrent()); its diamonds always.
        BLBalanceAnswer::Moment sent = 0;
    };
    using BalanceCallback = BLAnswerCallback<Balance>;

    static QString fetchGiftDataWithForce(bool force, GoodsCallback callback);
    static QString fetchChargeDataWithForce(bool force, GoodsCallback callback);
    static QString fetchDataWithType(qint64 type, bool force, GoodsCallback callback);
    static QString fetchWalletBalanceWithCallback(BalanceCallback callback);
};
