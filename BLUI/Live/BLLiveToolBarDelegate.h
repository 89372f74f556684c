#pragma once
// The room tool bar's listener (the room screen). A listener that does not
// answer taps says so and is skipped.
namespace platform {
class Button;
}

class BLLiveToolBarDelegate {
public:
    virtual ~BLLiveToolBarDelegate() = default;
    // index 0 message, 1 pictures (host) or gifts (listener), 2
    // introduction, 3 share.
    virtual void itemClickedAtIndex(int index, platform::Button* sender) {}
    virtual bool answersItemClicked() const { return true; }
};
