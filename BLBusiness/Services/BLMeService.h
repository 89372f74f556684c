#pragma once
// A user's profile, and the update of the signed-in user's profile.
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLUser.h"

class BLMeService : public BLCoreService {
public:
    using UserCallback = BLAnswerCallback<BLUser>;
    using UpdateCallback = BLAnswerCallback<BLUser>;

    explicit BLMeService(QObject* parent = nullptr)
        : BLCoreService(parent)
    {
    }

    // The profile is not stored.
    QString fetchUserInfoWithUser(qint64 uid, UserCallback callback);
    // With the user's avatar data when it has some. The answered user is
    // stored in the session store before the caller hears of it, when it
    // is the user who asked and still signed in, with the gold stored when
    // a charge was credited after the save went out (BLBalanceAnswer); a
    // failed update stores nothing. A page that may go before the answer
    // keeps the request (`keepAlive(service)->updateUserInfo(...)`), so
    // that the store still takes it.
    QString updateUserInfo(const BLUser& user, UpdateCallback callback);
};
