#pragma once
// The home feed, root of tab 0: room cards of the home timeline under the
// banner and count header, behind which a drawn backdrop stretches as the
// table is pulled down. At start the cached first page shows at once, then
// a pull-down refreshes the first page and the header together; a tap on
// the home button of its tab bar refreshes again (not while a refresh
// runs). Created once with the tab bar; it lives as long as the tab bar.
//
// The cache answers on the file queue and is taken on the main thread,
// only while the screen exists. See BLDiscoveryFeedViewController for the
// paging and the requests' lifetime.
#include "BLUI/Discovery/BLDiscoveryCarouselView.h"
#include "platform/ui/ImageView.h"
#include "BLUI/Discovery/BLDiscoveryFeedViewController.h"

#include <QPointer>


class BLDiscoveryViewController : public BLDiscoveryFeedViewController, public platform::ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kTitleFormat = "一颗硬萌的%@";
    static constexpr const char* kAppearEvent = "load_find";
    static constexpr const char* kBannerEvent = "click_find_banner";
    static constexpr const char* kAnthorListEvent = "click_find_anchorlist";
    static constexpr const char* kPreviewListEvent = "click_find_previewlist";
    static constexpr const char* kBackdropImage = "pic_find_loading";
    static constexpr platform::EdgeInsets kBackdropCapInsets{0, 1, 0, 0};
    static constexpr double kTabBarHeight = 56;

    BLDiscoveryViewController();
    ~BLDiscoveryViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void tabBar(BLTabBar* tabBar, int didSelectType) override;
    void scrollViewDidScroll(platform::ScrollView* scrollView) override;

    // The pull-down refresh, as the header starts it.
    void startPullDownRefresh();
    // Opens the global feed; no control of the screen calls it.
    void debugBtnPress1();

    platform::ImageView* headerBackView() const { return m_headerBackView; }
    BLDiscoveryCarouselView* tableHeaderView() const { return m_tableHeaderView; }

protected:
    QString fetchFirstPage(BLDiscoveryService::FeedCallback callback) override;
    QString fetchPage(qint64 page, BLDiscoveryService::FeedCallback callback) override;
    void didStartPullDown() override;
    void didShowList(const QList<BLDiscovery>& list) override;

private:
    void setupViews();
    void setupTableView();
    void setupNavigationBar();
    void setupTableData();
    void headerEvent(int event, const std::optional<BLAd>& ad);
    void placeBackdrop();

    QPointer<platform::ImageView> m_headerBackView;
    QPointer<BLDiscoveryCarouselView> m_tableHeaderView;
};
