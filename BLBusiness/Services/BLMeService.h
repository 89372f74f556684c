#pragma once
// A user's profile, and the update of the signed-in user's profile.
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLUser.h"

class BLMeService : public BLCoreService {
public:
    using UserCallback = std::function<void(std::optional<BLUser> user, bool success, const QString& message)>;
    using UpdateCallback = std::function<void(bool success, std::optional<BLUser> user, const QString& message)>;

    explicit BLMeService(QObject* parent = nullptr)
        : BLCoreService(parent)
    {
    }

    // The profile is not stored.
    QString fetchUserInfoWithUser(qint64 uid, UserCallback callback);
    // With the user's avatar data when it has some. The answered user is
    // stored in the session store before the caller hears of it, also when
    // the page has gone meanwhile; a failed update stores nothing.
    QString updateUserInfo(const BLUser& user, UpdateCallback callback);
};
