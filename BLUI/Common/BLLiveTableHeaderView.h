#pragma once
// The animated pull-to-refresh header of the list screens: the three
// frames "pic_me_loading01" to "pic_me_loading03" for idle, pulling and
// refreshing, played only while refreshing, with the last-updated text
// hidden. Make it with platform::RefreshComponent::create<BLLiveTableHeaderView>
// and the refreshing callback (or headerWithRefreshingBlock).
#include "platform/ui/Refresh.h"

class BLLiveTableHeaderView : public platform::RefreshGifHeader {
    Q_OBJECT
public:
    static constexpr const char* kFrameNameFormat = "pic_me_loading0%1";

    static BLLiveTableHeaderView* headerWithRefreshingBlock(RefreshingBlock block);

    void prepare() override;
    void setState(State state) override;
};
