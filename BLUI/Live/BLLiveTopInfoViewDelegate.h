#pragma once
// What the top information bar tells its owner: the introduction link or an
// avatar of the strip was tapped. A delegate that does not answer a call
// says so and is skipped.
#include "BLBusiness/Models/BLUser.h"

class BLLiveTopInfoViewDelegate {
public:
    virtual ~BLLiveTopInfoViewDelegate() = default;
    virtual void clickGoToDetail() {}
    virtual bool answersClickGoToDetail() const { return true; }
    virtual void clickHeadImageWithUser(const BLUser& user) {}
    virtual bool answersClickHeadImage() const { return true; }
};
