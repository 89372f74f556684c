#pragma once
// What the online-user strip tells the room screen: an avatar was tapped.
// A delegate that does not answer says so and is skipped.
#include "BLBusiness/Models/BLUser.h"

class BLLiveOnlineUsersDelegate {
public:
    virtual ~BLLiveOnlineUsersDelegate() = default;
    virtual void clickHeadImageWithUser(const BLUser& user) {}
    virtual bool answersClickHeadImage() const { return true; }
};
