#pragma once
// The home feed's pull-down header: 50 points, which grow to 114 while it
// refreshes, when a light backdrop shows behind the ten-frame loading
// drawing. Asking for the state it is already in does nothing, so a
// refresh asked for during a refresh starts no second one. Make it with
// platform::RefreshComponent::create<BLDiscoveryHeaderView>(callback).
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "platform/ui/Refresh.h"

#include <QPointer>


class BLDiscoveryHeaderView : public platform::RefreshHeader {
    Q_OBJECT
public:
    static constexpr double kIdleHeight = 50;
    static constexpr double kRefreshingHeight = 114;
    static constexpr double kAnimationDuration = 0.8;

    void prepare() override;
    void placeSubviews() override;
    void setState(State state) override;

    platform::View* loadingBgView() const { return m_loadingBgView; }
    BLDiscoveryLivingImageView* animatingImageView() const { return m_animatingImageView; }

private:
    QPointer<platform::View> m_loadingBgView;
    QPointer<BLDiscoveryLivingImageView> m_animatingImageView;
};
