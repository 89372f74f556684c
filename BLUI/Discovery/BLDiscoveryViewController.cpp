/*
 * Builds the home feed screen on top of BLDiscoveryFeedViewController. viewDidLoad sets up, in
 * order, the backdrop, the feed table with its carousel header, the animated refresh header, the
 * bar, the cached data and the tab bar. The subclass hooks supply the page requests, refresh the
 * carousel beside each pull-down and hide the backdrop when the list is empty. The backdrop and
 * the carousel are held by QPointer and each use checks them; scrolling resizes the backdrop
 * through placeBackdrop.
 */
#include "BLUI/Discovery/BLDiscoveryViewController.h"

#include "BLCore/BLClick.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Discovery/BLDiscoveryCarouselView.h"
#include "BLUI/Discovery/BLDiscoveryDecoration.h"
#include "BLUI/Discovery/BLDiscoveryHeaderView.h"
#include "BLUI/Discovery/BLDiscoveryRoutes.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/Dispatch.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    QColor viewBackground = BLColors::rgb(0xE8E8E8);
} kDiscoveryStyle;

} // namespace

BLDiscoveryViewController::BLDiscoveryViewController() = default;

BLDiscoveryViewController::~BLDiscoveryViewController() = default;

void BLDiscoveryViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLDiscoveryViewController"));
    // setupViews runs first because setupTableView ends with placeBackdrop, which places nothing
    // while the backdrop does not exist yet.
    setupViews();
    setupFeedTableTarget();
    setupTableView();
    setupPullUpOrDown(platform::RefreshComponent::create<BLDiscoveryHeaderView>({}));
    setupNavigationBar();
    // Comes after the refresh header is set, because startPullDownRefresh, which the cache's
    // answer calls, does nothing while there is no header.
    setupTableData();
    addTabBar(0);
}

void BLDiscoveryViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    BLClick::event(QString::fromLatin1(kAppearEvent));
}

void BLDiscoveryViewController::setupViews()
{
    platform::setBackgroundColor(view(), kDiscoveryStyle.viewBackground);
    // Stretched by its caps: its one-point left edge is kept, the rest
    // stretches to the backdrop's size.
    auto* backdrop = new platform::ImageView(
        platform::Image::named(QString::fromLatin1(kBackdropImage)).resizableImageWithCapInsets(kBackdropCapInsets));
    backdrop->setObjectName(QStringLiteral("headerBackView"));
    backdrop->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    platform::addSubview(view(), backdrop);
    m_headerBackView = backdrop;
}

void BLDiscoveryViewController::setupTableView()
{
    platform::TableView* table = makeFeedTableView();
    // The bottom inset keeps the last card above the 56-point tab bar; the top inset keeps the
    // first card below the navigation bar.
    table->setContentInset(platform::EdgeInsets{BLMetrics::kNavigationBarHeight, 0, kTabBarHeight, 0});
    BLDiscoveryCarouselView* header = BLDiscoveryCarouselView::discoveryCarouselView();
    header->setEvent([this](int event, const std::optional<BLAd>& ad) { headerEvent(event, ad); });
    table->setTableHeaderView(header);
    m_tableHeaderView = header;
    platform::Constraints::make(table).edges();
    platform::layoutIfNeeded(view());
    // An offset of minus the top inset scrolls to the very top, with the carousel just under the
    // bar.
    table->setContentOffset(QPointF(0, -BLMetrics::kNavigationBarHeight));
    placeBackdrop();
}

void BLDiscoveryViewController::setupNavigationBar()
{
    setStatusBarStyle(StatusBarStyle::Default);
    setLeftBackButtonHidden(true);
    addNavigation();
    // The title format's placeholder is filled with the app's display name.
    setTitle(BLFormatText::filled(BLLocalizedString(QString::fromUtf8(kTitleFormat)), {BLHttpSettings::bundleDisplayName()}));
    setupTitleColor(BLColors::kText);
}

void BLDiscoveryViewController::setupTableData()
{
    BLDiscoveryService::loadDiscoveryListFromFile(platform::dispatch::mainGuarded(
        this, [this](const BLAnswer<QList<BLDiscovery>>& cache) {
            // A failed cache read leaves the table as it is; a successful answer without a value
            // shows an empty list.
            if (cache.succeeded())
                buidDataAndReloadData(cache.value.value_or(QList<BLDiscovery>()));
            // The network refresh starts whether or not the cache could be read.
            startPullDownRefresh();
        }));
}

void BLDiscoveryViewController::startPullDownRefresh()
{
    if (platform::RefreshHeader* header = refreshHeader())
        header->beginRefreshing();
}

void BLDiscoveryViewController::tabBar(BLTabBar* tabBar, int didSelectType)
{
    BLViewController::tabBar(tabBar, didSelectType);
    // A tap on type 0, this screen's own tab, refreshes the feed again.
    if (didSelectType == 0)
        startPullDownRefresh();
}

QString BLDiscoveryViewController::fetchFirstPage(BLDiscoveryService::FeedCallback callback)
{
    // Kept: the feed cache is written from this answer, also after the
    // screen went.
    return keepAlive(discoveryService())->fetchDiscoveryListForPullDown(std::move(callback));
}

QString BLDiscoveryViewController::fetchPage(qint64 page, BLDiscoveryService::FeedCallback callback)
{
    // Unlike the first page, a later page's service is not kept alive past the screen.
    return discoveryService()->fetchDiscoveryListForPullUpPage(page, std::move(callback));
}

void BLDiscoveryViewController::didStartPullDown()
{
    // The header refreshes beside the first page; its id is not kept. The
    // service is the screen's own and answers nothing once the screen went.
    discoveryService()->fetchAdsInfo([this](const BLAnswer<BLCarousel>& answer) {
        if (!answer.succeeded() || !answer.value || !m_tableHeaderView || !tableView())
            return;
        m_tableHeaderView->reloadData(*answer.value);
        // Given again, the table takes the header's new height.
        tableView()->setTableHeaderView(nullptr);
        tableView()->setTableHeaderView(m_tableHeaderView);
    });
}

void BLDiscoveryViewController::didShowList(const QList<BLDiscovery>& list)
{
    // An empty list hides the backdrop, and any rows show it again.
    if (m_headerBackView)
        m_headerBackView->setHidden(list.isEmpty());
}

void BLDiscoveryViewController::scrollViewDidScroll(platform::ScrollView*)
{
    placeBackdrop();
}

// Under the bar, down to where the content begins: it grows while the
// table is pulled down.
void BLDiscoveryViewController::placeBackdrop()
{
    if (!m_headerBackView || !tableView())
        return;
    const double top = BLMetrics::kNavigationBarHeight;
    // The height is the bar height minus the vertical offset. With a 64-point bar, the offset at
    // rest is -64 and the backdrop is 128 tall; pulled 50 further, to an offset of -114, it is
    // 178.
    platform::setFrame(m_headerBackView, QRectF(0, top, BLDiscoveryDecoration::width(),
                                                top - tableView()->contentOffset().y()));
}

void BLDiscoveryViewController::headerEvent(int event, const std::optional<BLAd>& ad)
{
    // A second quick tap lands while the page of the first slides in over
    // the feed: it opens nothing more.
    if (navigationController() && navigationController()->topViewController() != this)
        return;
    switch (event) {
    case BLDiscoveryCarouselView::BannerTapped:
        BLClick::event(QString::fromLatin1(kBannerEvent));
        // A banner tap without an ad is logged but opens nothing.
        if (ad)
            BLDiscoveryRoutes::jumpPageByAdInfo(*ad);
        break;
    case BLDiscoveryCarouselView::AnthorCountTapped:
        BLClick::event(QString::fromLatin1(kAnthorListEvent));
        BLDiscoveryRoutes::jumpAnthorListViewController();
        break;
    case BLDiscoveryCarouselView::LiveCountTapped:
        BLClick::event(QString::fromLatin1(kPreviewListEvent));
        BLDiscoveryRoutes::jumpLivePrewViewController();
        break;
    // Any other event from the carousel is ignored.
    default:
        break;
    }
}

void BLDiscoveryViewController::debugBtnPress1()
{
    // Goes through the routes' table, so a replaced table intercepts this jump too.
    BLDiscoveryRoutes::jumpTestDiscoveryViewController();
}
