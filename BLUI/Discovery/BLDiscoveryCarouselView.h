#pragma once
// The home feed's table header: a thin drawn strip, the banner carousel
// (hidden without banners) and a white bar with the resident-host count
// ("%@位播主") and the upcoming-live count ("%@个预告"), then a grey band.
// 116 points high without banners, else the carousel's height more.
//
// It reports to the feed through one callback: 0 a banner was tapped (with
// its banner), 1 the host count, 2 the upcoming count. Only banners it
// holds are ever read or reported. Make it with discoveryCarouselView().
#include "BLUI/Discovery/BLCarouselView.h"
#include "platform/ui/Button.h"
#include "BLBusiness/Models/BLAd.h"
#include "BLBusiness/Models/BLCarousel.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>


class BLDiscoveryCarouselView : public platform::View {
    Q_OBJECT
public:
    enum Event { BannerTapped = 0, AnthorCountTapped = 1, LiveCountTapped = 2 };
    using Block = std::function<void(int event, const std::optional<BLAd>& ad)>;

    static constexpr double kStripHeight = 8;
    static constexpr double kBarHeight = 108;
    static constexpr double kBandHeight = 10;
    static constexpr const char* kAnthorCountFormat = "%@位播主";
    static constexpr const char* kLiveCountFormat = "%@个预告";
    static constexpr const char* kBannerPlaceholder = "icon_banner_kong";

    static BLDiscoveryCarouselView* discoveryCarouselView();
    // The carousel's height + 108 + 8.
    static double heightOfDefault();

    void setEvent(Block block) { m_block = std::move(block); }
    void reloadData(const BLCarousel& carousel);
    void setHeightAndCarouseViewHidden();
    void setAnthorCount(qint64 anthorCount, qint64 liveCount);
    void leftButtonDidClicked();
    void rightButtonDidClicked();

    const QList<BLAd>& data() const { return m_data; }
    BLCarouselView* carouselView() const { return m_carouselView; }
    platform::Button* anthorCountButton() const { return m_anthorCountButton; }
    platform::Button* liveCountButton() const { return m_liveCountButton; }

private:
    BLDiscoveryCarouselView() = default;
    void setupViews();
    platform::Button* countButton(const char* name, const char* imageName);
    void pageEvent(QWidget* pageView, int pageEvent, int index);

    Block m_block;
    QPointer<BLCarouselView> m_carouselView;
    QList<BLAd> m_data;
    QPointer<platform::Button> m_anthorCountButton;
    QPointer<platform::Button> m_liveCountButton;
};
