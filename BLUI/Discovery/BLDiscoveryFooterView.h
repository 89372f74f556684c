#pragma once
// The pull-up footer of the feeds: a bold grey text that says what letting
// go will do, with a spinner at its left while a page loads. A state equal
// to the current one is ignored. Make it with
// platform::RefreshComponent::create<BLDiscoveryFooterView>(callback).
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Refresh.h"

#include <QPointer>


class BLDiscoveryFooterView : public platform::RefreshBackFooter {
    Q_OBJECT
public:
    static constexpr double kHeight = 50;
    static constexpr double kSpinnerGap = 20;
    static constexpr const char* kPullingText = "往上拉可以加载更多";
    static constexpr const char* kRefreshingText = "努力加载ing...";
    static constexpr const char* kNoMoreDataText = "没有更多数据了";

    void prepare() override;
    void placeSubviews() override;
    void setState(State state) override;

    platform::Label* label() const { return m_label; }
    platform::View* wrapperView() const { return m_wrapperView; }
    platform::ActivityIndicatorView* loading() const { return m_loading; }

private:
    QPointer<platform::Label> m_label;
    QPointer<platform::View> m_wrapperView;
    QPointer<platform::ActivityIndicatorView> m_loading;
};
