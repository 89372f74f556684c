#pragma once
// The gift panel's listener (the room screen). The panel asks before each
// call whether its listener answers it; one that does not is skipped.
class BLGoods;

class BLSendGiftViewDelegate {
public:
    virtual ~BLSendGiftViewDelegate() = default;
    // The send button was pressed with this gift selected.
    virtual void sendButtonClikedWithGift(const BLGoods& gift) {}
    virtual bool answersSendButtonClikedWithGift() const { return true; }
    // The charge button was pressed.
    virtual void goToChargeView() {}
    virtual bool answersGoToChargeView() const { return true; }
};
