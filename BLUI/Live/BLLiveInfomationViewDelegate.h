#pragma once
// The information card's listener (the room screen). Each call is
// optional; the card skips a call its listener does not answer.
class BLUser;

class BLLiveInfomationViewDelegate {
public:
    virtual ~BLLiveInfomationViewDelegate() = default;
    // A tap on the card that no button took.
    virtual void contentViewClick() {}
    // The host's "删除预告" button.
    virtual void clickCancelLive() {}
    // Declared for taps on users; the card sends neither.
    virtual void clickUser(const BLUser& user) {}
    virtual void clickSubUserByAnchor(const BLUser& user) {}
    // The host's start button.
    virtual void startLive() {}
};
