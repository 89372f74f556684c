/*
 * Builds the feed's table header from a stretched strip, a banner carousel, a white bar holding
 * two count buttons, and a grey band. reloadData takes a carousel model. It stores the banners,
 * resizes the header and shows or hides the carousel, passes the page count to the carousel and
 * reloads it, then writes both counts. The carousel's fill and tap events come back through
 * pageEvent, which reads the stored banners. Banner taps and count-button taps go to the one
 * callback.
 */
#include "BLUI/Discovery/BLDiscoveryCarouselView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Discovery/BLCarouselView.h"
#include "BLUI/Discovery/BLCarouselWrapperView.h"
#include "BLUI/Discovery/BLDiscoveryDecoration.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* stripImage = "pic_find_loading";
    platform::EdgeInsets stripCapInsets{0, 1, 0, 0};
    const char* anthorImage = "icon_home_podcast";
    const char* liveImage = "icon_home_notice";
    double buttonSpace = 1.0;
    QColor bandColour = BLColors::rgb(0xE8E8E8);
} kDiscoveryCarouselStyle;

} // namespace

BLDiscoveryCarouselView* BLDiscoveryCarouselView::discoveryCarouselView()
{
    auto* view = new BLDiscoveryCarouselView;
    // The constructor is private and empty, so every header is built here together with its views.
    view->setupViews();
    return view;
}

double BLDiscoveryCarouselView::heightOfDefault()
{
    // Example: with a 152.2-point carousel, 152.2 + 108 + 8 = 268.2 points.
    return BLCarouselView::height() + kBarHeight + kStripHeight;
}

void BLDiscoveryCarouselView::setupViews()
{
    setObjectName(QStringLiteral("tableHeaderView"));
    // Stretched by its caps, as the feed's backdrop behind it.
    auto* strip = new platform::ImageView(platform::Image::named(QString::fromLatin1(kDiscoveryCarouselStyle.stripImage))
                                              .resizableImageWithCapInsets(kDiscoveryCarouselStyle.stripCapInsets));
    strip->setObjectName(QStringLiteral("stripImageView"));
    strip->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    platform::addSubview(this, strip);
    platform::Constraints::make(strip).left(0).top(0).size(BLDiscoveryDecoration::width(), kStripHeight);

    auto* carousel = new BLCarouselView;
    carousel->setEventBlock([this](QWidget* page, int event, int index) { pageEvent(page, event, index); });
    platform::addSubview(this, carousel);
    platform::Constraints::make(carousel).left(0).right(0).top(kStripHeight).height(BLCarouselView::height());
    m_carouselView = carousel;

    // No banners are stored yet, so the carousel starts hidden and the header 116 points high.
    setHeightAndCarouseViewHidden();

    auto* bar = new platform::View;
    bar->setObjectName(QStringLiteral("countBarView"));
    bar->setBackgroundColor(Qt::white);
    platform::addSubview(this, bar);
    platform::Constraints::make(bar).left(0).right(0).bottom(0).height(kBarHeight);

    for (int half = 0; half < 2; ++half) {
        auto* area = new platform::View;
        platform::addSubview(bar, area);
        auto constraints = platform::Constraints::make(area);
        // Each half is half the bar's width and stops 10 points above its bottom, which leaves the
        // band below the buttons uncovered. The first half is pinned left and the second right.
        constraints.top(0).bottom(-kBandHeight).width(platform::widthOf(bar), 0.5);
        if (half == 0)
            constraints.left(0);
        else
            constraints.right(0);
        // The left button shows the host count and the right one the upcoming-live count; their
        // taps become the two count events.
        platform::Button* button = half == 0 ? countButton("anthorCountButton", kDiscoveryCarouselStyle.anthorImage)
                                             : countButton("liveCountButton", kDiscoveryCarouselStyle.liveImage);
        platform::addSubview(area, button);
        platform::Constraints::make(button).edges();
        (half == 0 ? m_anthorCountButton : m_liveCountButton) = button;
    }
    BLControl::addActionHandler(m_anthorCountButton, [this](platform::Control*) { leftButtonDidClicked(); });
    BLControl::addActionHandler(m_liveCountButton, [this](platform::Control*) { rightButtonDidClicked(); });

    auto* band = new platform::View;
    band->setBackgroundColor(kDiscoveryCarouselStyle.bandColour);
    platform::addSubview(bar, band);
    platform::Constraints::make(band).left(0).right(0).bottom(0).height(kBandHeight);
}

platform::Button* BLDiscoveryCarouselView::countButton(const char* name, const char* imageName)
{
    auto* button = new platform::Button;
    button->setObjectName(QString::fromLatin1(name));
    button->setTitleFont(BLFont::fontOfSize(BLMetrics::kSmallFontSize));
    BLButton::setTitleNormalColor(button, BLColors::kText);
    BLButton::setImageNormalName(button, QString::fromLatin1(imageName));
    BLButton::layoutButtonWithImageStyle(button, 0, kDiscoveryCarouselStyle.buttonSpace);
    return button;
}

void BLDiscoveryCarouselView::reloadData(const BLCarousel& carousel)
{
    // A model without a banner list counts as no banners. The list is stored first, so the height,
    // the carousel's visibility and the pages it fills all follow the new banners.
    m_data = carousel.adArray().value_or(QList<BLAd>());
    setHeightAndCarouseViewHidden();
    m_carouselView->setPagesCount(m_data.size());
    m_carouselView->reloadData();
    setAnthorCount(carousel.liveHostCount(), carousel.previewLiveCount());
}

void BLDiscoveryCarouselView::setHeightAndCarouseViewHidden()
{
    const bool hasBanners = !m_data.isEmpty();
    m_carouselView->setHidden(!hasBanners);
    // Example: no banners give 108 + 8 = 116 points and a hidden carousel; any banner gives
    // heightOfDefault.
    const double height = hasBanners ? heightOfDefault() : kBarHeight + kStripHeight;
    platform::setFrame(this, QRectF(0, 0, platform::mainScreenBounds().width(), height));
}

// After the new titles are written, each button's image is set again and its image-and-title
// layout redone, then the header is laid out at once.
void BLDiscoveryCarouselView::setAnthorCount(qint64 anthorCount, qint64 liveCount)
{
    BLButton::setTitleNormalText(
        m_anthorCountButton,
        BLFormatText::filled(BLLocalizedString(QString::fromUtf8(kAnthorCountFormat)), {QString::number(anthorCount)}));
    BLButton::setTitleNormalText(
        m_liveCountButton,
        BLFormatText::filled(BLLocalizedString(QString::fromUtf8(kLiveCountFormat)), {QString::number(liveCount)}));
    BLButton::setImageNormalName(m_anthorCountButton, QString::fromLatin1(kDiscoveryCarouselStyle.anthorImage));
    BLButton::setImageNormalName(m_liveCountButton, QString::fromLatin1(kDiscoveryCarouselStyle.liveImage));
    BLButton::layoutButtonWithImageStyle(m_anthorCountButton, 0, kDiscoveryCarouselStyle.buttonSpace);
    BLButton::layoutButtonWithImageStyle(m_liveCountButton, 0, kDiscoveryCarouselStyle.buttonSpace);
    platform::layoutIfNeeded(this);
}

void BLDiscoveryCarouselView::leftButtonDidClicked()
{
    // Count taps carry no banner.
    if (m_block)
        m_block(AnthorCountTapped, std::nullopt);
}

void BLDiscoveryCarouselView::rightButtonDidClicked()
{
    if (m_block)
        m_block(LiveCountTapped, std::nullopt);
}

void BLDiscoveryCarouselView::pageEvent(QWidget* pageView, int pageEvent, int index)
{
    // Indexes outside the stored banners are dropped, so with 3 banners an index of 3 reports
    // nothing.
    if (index < 0 || index >= m_data.size())
        return;
    // Page changes are not passed on; only fills and taps are handled.
    if (pageEvent == BLCarouselView::FillPage) {
        // Only pages that are BLCarouselWrapperView are filled, from the banner's image URL, with
        // the placeholder picture given to the loader.
        if (auto* page = qobject_cast<BLCarouselWrapperView*>(pageView))
            platform::setImageWithURL(page->imageView(), m_data.at(index).imageURL(),
                                      platform::Image::named(QString::fromLatin1(kBannerPlaceholder)));
    } else if (pageEvent == BLCarouselView::TapPage && m_block) {
        m_block(BannerTapped, m_data.at(index));
    }
}
