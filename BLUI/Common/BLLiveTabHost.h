#pragma once
// What the root of the signed-in tabs offers the tab bar's centre button:
// the base screen finds the window's root through this interface, so the
// shared screen code needs no page of an area.
class BLLiveTabHost {
public:
    virtual ~BLLiveTabHost() = default;
    // Presents the page that starts a broadcast.
    virtual void showLiveViewController() = 0;
};
