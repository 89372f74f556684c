/*
 * Builds a room card's view tree once when a cell loads, and refills it for each row it shows.
 * initializeOnCellLoaded runs the builders in a fixed order: the cover area, then the two badges
 * on it, then the white band below it, then the avatar that straddles the band's top edge. Each
 * builder keeps, in QPointer fields, the views that later builders or setRowNodeData need.
 * setRowNodeData writes images, state, texts and colours from a BLDiscoveryRowNode, then fitBadges
 * and fitTitle size the text-dependent widths from the texts just set. A tap on the avatar ring
 * runs the block from the latest row node.
 */
#include "BLUI/Discovery/BLDiscoveryCell.h"

#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Discovery/BLDiscoveryRowNode.h"
#include "BLBusiness/Models/BLRoom.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QRegion>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double margin = 12;
    double gap = 10;
    double badgeHeight = 22;
    double badgeTop = 20;
    double badgeRadius = 2;
    double stateIconWidth = 26;
    double countLeading = 3;
    double countTrailing = 7;
    double priceInset = 6;
    QColor priceHighlight = BLColors::rgb(0x07D3AC);
    double dividerGap = 5;
    double stripHeight = 5;
    double avatarRing = 3;
    double avatarRight = 14;
    double avatarRise = 10;
    double nameLeading = 12;
    double nameTrailing = 15;
    float coverGreyLevel = 0.667f;
    double badgeDimAlpha = 0.4;
} kDiscoveryCellStyle;

// Returns a new rounded, dimmed backing shared by the live badge and the price wrapper; the caller
// names it, adds it to a parent and constrains it.
platform::View* badgeView()
{
    auto* badge = new platform::View;
    badge->setBackgroundColor(BLColors::dim(kDiscoveryCellStyle.badgeDimAlpha));
    badge->setCornerRadius(kDiscoveryCellStyle.badgeRadius);
    return badge;
}

// The name is read as Latin-1, so object names passed here must be plain ASCII.
platform::Label* centredLabel(const char* name, double fontSize, const QColor& color)
{
    auto* label = BLLabel::labelWithFontSize(fontSize, color);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextAlignment(Qt::AlignHCenter);
    return label;
}

// Measures the label's size hint, so it reflects only the text already set; callers must set texts
// before measuring.
double textWidth(const platform::Label* label)
{
    return label->sizeHint().width();
}

} // namespace

void BLDiscoveryCell::initializeOnCellLoaded()
{
    BLBaseTableViewCell::initializeOnCellLoaded();
    setObjectName(QStringLiteral("discoveryCell"));
    contentView()->setBackgroundColor(Qt::transparent);
    // The order matters: the price badge centres on m_liveBadgeView, the band's top is tied to the
    // cover's bottom, and the avatar's centre is tied to the band's top.
    platform::View* coverArea = buildCoverArea();
    buildLiveBadge(coverArea);
    buildPriceBadge(coverArea);
    platform::View* informationArea = buildInformationArea(coverArea);
    buildAvatar(informationArea);
}

platform::View* BLDiscoveryCell::buildCoverArea()
{
    auto* coverArea = new platform::View;
    coverArea->setObjectName(QStringLiteral("coverArea"));
    coverArea->setBackgroundColor(QColor::fromRgbF(kDiscoveryCellStyle.coverGreyLevel, kDiscoveryCellStyle.coverGreyLevel, kDiscoveryCellStyle.coverGreyLevel));
    platform::addSubview(contentView(), coverArea);
    // The cover spans the full width and is kCoverHeight (300) tall at the top of the content
    // view.
    platform::Constraints::make(coverArea).left(0).top(0).right(0).height(kCoverHeight);

    auto* cover = new platform::ImageView;
    cover->setObjectName(QStringLiteral("coverImageView"));
    cover->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(coverArea, cover);
    platform::Constraints::make(cover).left(0).top(0).right(0).height(kCoverHeight);
    m_coverImageView = cover;

    auto* strip = new platform::View;
    strip->setObjectName(QStringLiteral("imageSeparatorView"));
    platform::addSubview(coverArea, strip);
    // The strip is added after the image, so it is drawn over the image's bottom 5 points; its
    // colour comes from each row.
    platform::Constraints::make(strip).left(0).right(0).bottom(0).height(kDiscoveryCellStyle.stripHeight);
    m_imageSeparatorView = strip;
    return coverArea;
}

void BLDiscoveryCell::buildLiveBadge(platform::View* coverArea)
{
    platform::View* badge = badgeView();
    badge->setObjectName(QStringLiteral("liveBadgeView"));
    platform::addSubview(coverArea, badge);
    // This width only fits the icon; fitBadges sets the width again once the count text is known.
    platform::Constraints::make(badge).left(kDiscoveryCellStyle.margin).top(kDiscoveryCellStyle.badgeTop).height(kDiscoveryCellStyle.badgeHeight).width(kDiscoveryCellStyle.stateIconWidth);
    m_liveBadgeView = badge;

    auto* icon = new BLDiscoveryLivingImageView;
    icon->setObjectName(QStringLiteral("liveImageView"));
    platform::addSubview(badge, icon);
    platform::Constraints::make(icon).left(0).centerY().size(kDiscoveryCellStyle.stateIconWidth, kDiscoveryCellStyle.badgeHeight);
    m_liveImageView = icon;

    auto* count = centredLabel("liveCountLabel", 13, Qt::white);
    platform::addSubview(badge, count);
    // The count starts 3 points right of the icon and shares its vertical centre.
    platform::Constraints::make(count).left(platform::rightOf(icon), kDiscoveryCellStyle.countLeading).centerY(platform::centerYOf(icon));
    m_liveCountLabel = count;
}

void BLDiscoveryCell::buildPriceBadge(platform::View* coverArea)
{
    platform::View* wrapper = badgeView();
    wrapper->setObjectName(QStringLiteral("priceWrapperView"));
    platform::addSubview(coverArea, wrapper);
    // The wrapper is pinned 12 points from the right edge and centred on the live badge, so both
    // badges sit on one line; its width comes from fitBadges.
    platform::Constraints::make(wrapper).right(-kDiscoveryCellStyle.margin).centerY(platform::centerYOf(m_liveBadgeView)).height(kDiscoveryCellStyle.badgeHeight);
    m_priceWrapperView = wrapper;

    auto* price = centredLabel("priceLabel", BLMetrics::kSmallFontSize, Qt::white);
    price->setHighlightedTextColor(kDiscoveryCellStyle.priceHighlight);
    platform::addSubview(wrapper, price);
    platform::Constraints::make(price).left(kDiscoveryCellStyle.priceInset).centerY();
    m_priceLabel = price;

    auto* divider = new platform::View;
    divider->setBackgroundColor(Qt::white);
    platform::addSubview(wrapper, divider);
    // A 1×12 white divider placed dividerGap (5) after the price; its 1-point width is the "+ 1"
    // in fitBadges' wrapper width.
    platform::Constraints::make(divider).left(platform::rightOf(price), kDiscoveryCellStyle.dividerGap).centerY().size(1, 12);

    auto* bought = centredLabel("boughtLabel", BLMetrics::kSmallFontSize, Qt::white);
    platform::addSubview(wrapper, bought);
    platform::Constraints::make(bought).left(platform::rightOf(divider), kDiscoveryCellStyle.dividerGap).centerY();
    m_boughtLabel = bought;
}

platform::View* BLDiscoveryCell::buildInformationArea(platform::View* coverArea)
{
    auto* area = new platform::View;
    area->setObjectName(QStringLiteral("informationArea"));
    area->setBackgroundColor(Qt::white);
    platform::addSubview(contentView(), area);
    // The band sits directly under the cover: 300 + 60 = 360 points, so the last 10 points of the
    // 370-point cell stay transparent.
    platform::Constraints::make(area).left(0).right(0).top(platform::bottomOf(coverArea)).height(kInformationHeight);

    auto* title = BLLabel::labelWithFontSize(BLMetrics::kBodyFontSize, BLColors::kText);
    title->setObjectName(QStringLiteral("titleLabel"));
    platform::addSubview(area, title);
    // The title starts 0 wide; fitTitle gives it a width once its text is set.
    platform::Constraints::make(title).left(kDiscoveryCellStyle.margin).top(kDiscoveryCellStyle.gap).height(22).width(0);
    m_titleLabel = title;

    auto* time = BLLabel::labelWithFontSize(BLMetrics::kSmallFontSize, BLColors::kTextHint);
    time->setObjectName(QStringLiteral("timeLabel"));
    platform::addSubview(area, time);
    // The right inset is 15 + 56 + 12 = 83 points, which keeps the time text clear of the avatar
    // column.
    platform::Constraints::make(time).left(platform::leftOf(title)).top(platform::bottomOf(title), 1).height(17)
        .right(-(kDiscoveryCellStyle.nameTrailing + kAvatarSide + kDiscoveryCellStyle.nameLeading));
    m_timeLabel = time;

    auto* name = centredLabel("nameLabel", BLMetrics::kSmallFontSize, BLColors::kTextHint);
    platform::addSubview(area, name);
    // The name begins 12 points after the title's right edge, so its width shrinks or grows with
    // whatever width fitTitle gives the title.
    platform::Constraints::make(name).top(22).height(17).left(platform::rightOf(title), kDiscoveryCellStyle.nameLeading).right(-kDiscoveryCellStyle.nameTrailing);
    m_nameLabel = name;
    return area;
}

void BLDiscoveryCell::buildAvatar(platform::View* informationArea)
{
    // A ring in the state colour with the round picture inside it.
    auto* ring = new platform::View;
    ring->setObjectName(QStringLiteral("headRingView"));
    // A radius of half of 56 (28) makes the square ring a circle.
    ring->setCornerRadius(kAvatarSide / 2);
    platform::addSubview(contentView(), ring);
    // The ring belongs to the content view, not to either area, so it can overlap both. Its centre
    // is 10 points above the band's top (300 − 10 = 290), so it spans 262 to 318 vertically, 14
    // points from the right edge.
    platform::Constraints::make(ring).right(-kDiscoveryCellStyle.avatarRight).size(kAvatarSide, kAvatarSide)
        .centerY(platform::topOf(informationArea), -kDiscoveryCellStyle.avatarRise);
    m_headRingView = ring;

    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("headImageView"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    // 56 − 2 × 3 = 50, which leaves a 3-point edge of the ring's colour visible around the
    // picture.
    const double side = kAvatarSide - 2 * kDiscoveryCellStyle.avatarRing;
    // The ellipse is in the avatar's own coordinates (0, 0, 50, 50), so it matches the 50-point
    // size constrained below and makes the picture round.
    avatar->setMask(QRegion(0, 0, int(side), int(side), QRegion::Ellipse));
    platform::addSubview(ring, avatar);
    platform::Constraints::make(avatar).center().size(side, side);
    m_headImageView = avatar;

    // The recognizer is attached to the ring, and a tap forwards to headImageViewDidTap.
    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer*) { headImageViewDidTap(); });
    platform::addGestureRecognizer(ring, tap);
}

// Every field is written on each call, so a reused cell keeps nothing from its previous row. The
// placeholders show until the URLs load.
void BLDiscoveryCell::setRowNodeData(const BLDiscoveryRowNode& rowNode)
{
    platform::setImageWithURL(m_coverImageView, rowNode.coverImageURL(),
                              platform::Image::named(QString::fromLatin1(kCoverPlaceholder)));
    platform::setImageWithURL(m_headImageView, rowNode.headImageURL(),
                              platform::Image::named(QString::fromLatin1(kAvatarPlaceholder)));
    showState(rowNode.type());
    m_liveCountLabel->setText(rowNode.liveCount());
    m_imageSeparatorView->setBackgroundColor(rowNode.color());
    m_headRingView->setBackgroundColor(rowNode.color());
    m_titleLabel->setText(rowNode.title());
    m_nameLabel->setText(rowNode.name());
    // A free room hides the price wrapper, but its texts are still set and measured below.
    m_priceWrapperView->setHidden(rowNode.isFree());
    m_boughtLabel->setText(rowNode.boughtCount());
    m_priceLabel->setText(rowNode.price());
    m_timeLabel->setText(rowNode.time());
    // The block is replaced on every fill, so a reused cell's tap runs the current row's block.
    m_block = rowNode.block();
    // This must come after the texts are set, because both fits measure size hints.
    fitBadges();
    fitTitle();
}

void BLDiscoveryCell::headImageViewDidTap()
{
    // A row node that gave no block makes the tap do nothing.
    if (m_block)
        m_block();
}

void BLDiscoveryCell::showState(qint64 roomState)
{
    // Living animates the icon. Any other state stops the animation and shows a still icon:
    // NotStarted gets its own icon, and every other value gets the playback icon.
    if (roomState == BLRoom::Living) {
        m_liveImageView->setupImageViewAnimated();
        m_liveImageView->startAnimation();
        return;
    }
    m_liveImageView->stopAnimation();
    m_liveImageView->imageView()->setImageNamed(
        QString::fromLatin1(roomState == BLRoom::NotStarted ? kNotStartedIcon : kPlaybackIcon));
}

// The badges are as wide as their texts.
void BLDiscoveryCell::fitBadges()
{
    // Live badge width is 26 + 3 + count + 7; a 20-point count gives a 56-point badge.
    platform::Constraints::make(m_liveCountLabel).width(textWidth(m_liveCountLabel));
    platform::Constraints::make(m_liveBadgeView)
        .width(kDiscoveryCellStyle.stateIconWidth + kDiscoveryCellStyle.countLeading + textWidth(m_liveCountLabel) + kDiscoveryCellStyle.countTrailing);
    const double priceWidth = textWidth(m_priceLabel);
    const double boughtWidth = textWidth(m_boughtLabel);
    platform::Constraints::make(m_priceLabel).width(priceWidth);
    platform::Constraints::make(m_boughtLabel).width(boughtWidth);
    // The wrapper width is 6 + price + 5 + 1 + 5 + bought + 6. For example, price 40 and bought 30
    // give 93 points.
    platform::Constraints::make(m_priceWrapperView)
        .width(kDiscoveryCellStyle.priceInset + priceWidth + 2 * kDiscoveryCellStyle.dividerGap + 1 + boughtWidth + kDiscoveryCellStyle.priceInset);
}

// The title is as wide as its text, leaving the name at least the
// avatar's width.
void BLDiscoveryCell::fitTitle()
{
    // Before the cell is laid out its frame width can be 0, so the screen width is used instead.
    const double width = platform::frame(this).width() > 0 ? platform::frame(this).width()
                                                           : platform::mainScreenBounds().width();
    // The room left is width − 12 − 12 − 56 − 15, or width − 95. At 375 points this is 280, so a
    // title measuring 320 gets 280 and one measuring 200 keeps 200.
    const double room = width - kDiscoveryCellStyle.margin - kDiscoveryCellStyle.nameLeading - kAvatarSide - kDiscoveryCellStyle.nameTrailing;
    // The max with 0 keeps the width from going negative when the cell is narrower than 95 points.
    platform::Constraints::make(m_titleLabel).width(std::max(0.0, std::min(textWidth(m_titleLabel), room)));
}
