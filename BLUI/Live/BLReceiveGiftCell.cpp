/*
 * Builds and fills the views of one gift line. buildParts lays a dimmed, rounded bar along the
 * container's bottom edge, with an avatar and two stacked labels inside it, and puts the gift
 * picture straight into the container at its right end. fillParts writes a gift's sender and text
 * into whichever parts still exist. Both are static and take the container and font size, so they
 * do not depend on a cell. The cell builds its parts once, in its content view at kFontSize, and
 * setGift refills them on every reuse.
 */
#include "BLUI/Live/BLReceiveGiftCell.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double barDimAlpha = 0.4;
    double barCornerRadius = 20;
    double avatarSide = 30;
    double avatarLeft = 6;
    double gap = 7;
    double labelInset = 2;
    double labelHeight = 18;
    double pictureSide = 50;
    // The picture's centre lies this far below the row's, so it rises above
    // the bar.
    double pictureDrop = 5;
} kReceiveGiftCellStyle;

} // namespace

// The two 18-point labels plus their 2-point insets (2 + 18 + 18 + 2) fill the 40-point bar
// exactly, so the name sits in the top half and the content in the bottom half.
BLReceiveGiftCell::Parts BLReceiveGiftCell::buildParts(QWidget* container, double fontSize)
{
    Parts parts;
    auto* bar = new platform::View;
    bar->setObjectName(QStringLiteral("giftBar"));
    platform::setBackgroundColor(bar, BLColors::dim(kReceiveGiftCellStyle.barDimAlpha));
    BLLiveCornerMask::apply(bar, kReceiveGiftCellStyle.barCornerRadius);
    platform::addSubview(container, bar);
    platform::Constraints::make(bar).left(0).right(0).bottom(0).height(kBarHeight);

    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("headImage"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    // A radius of half the side (30 / 2 = 15) turns the square avatar into a circle.
    BLLiveCornerMask::apply(avatar, kReceiveGiftCellStyle.avatarSide / 2);
    platform::addSubview(bar, avatar);
    platform::Constraints::make(avatar).left(kReceiveGiftCellStyle.avatarLeft).centerY()
        .size(kReceiveGiftCellStyle.avatarSide, kReceiveGiftCellStyle.avatarSide);
    parts.headImage = avatar;

    // The labels end a gap short of the picture, which lies over the bar's
    // right end.
    const double labelsRight = -(kReceiveGiftCellStyle.pictureSide + kReceiveGiftCellStyle.gap);
    auto* name = BLLabel::labelWithFontSize(fontSize, BLColors::kSenderName);
    name->setObjectName(QStringLiteral("nameLabel"));
    platform::addSubview(bar, name);
    // The name starts 7 points right of the avatar, which is 6 + 30 + 7 = 43 points from the bar's
    // left edge.
    platform::Constraints::make(name)
        .left(platform::rightOf(avatar), kReceiveGiftCellStyle.gap)
        .top(kReceiveGiftCellStyle.labelInset)
        .right(labelsRight)
        .height(kReceiveGiftCellStyle.labelHeight);
    parts.nameLabel = name;

    auto* content = BLLabel::labelWithFontSize(fontSize, BLColors::kTextOnTheme);
    content->setObjectName(QStringLiteral("contentLabel"));
    platform::addSubview(bar, content);
    // The content shares the name's left edge, so both texts line up in one column.
    platform::Constraints::make(content)
        .left(platform::leftOf(name))
        .bottom(-kReceiveGiftCellStyle.labelInset)
        .right(labelsRight)
        .height(kReceiveGiftCellStyle.labelHeight);
    parts.contentLabel = content;

    auto* picture = new platform::ImageView;
    picture->setObjectName(QStringLiteral("giftImage"));
    // The picture is added to the container, not the bar, so its vertical offset is measured from
    // the row and not from the bar.
    platform::addSubview(container, picture);
    platform::Constraints::make(picture).right(0).centerY(kReceiveGiftCellStyle.pictureDrop)
        .size(kReceiveGiftCellStyle.pictureSide, kReceiveGiftCellStyle.pictureSide);
    parts.giftImage = picture;
    return parts;
}

QString BLReceiveGiftCell::contentText(const BLGoods& gift)
{
    // The two placeholders in kSentFormat are filled in order: the localized kSent first, then the
    // gift's name.
    return BLFormatText::filled(QString::fromLatin1(kSentFormat), {BLFormatText::localized(kSent), gift.name()});
}

void BLReceiveGiftCell::fillParts(const Parts& parts, const BLGoods& gift)
{
    // A gift without a sender falls back to a default BLUser, so a reused cell still overwrites
    // the previous gift's name and avatar.
    const BLUser sender = gift.sender().value_or(BLUser());
    if (parts.nameLabel)
        parts.nameLabel->setText(sender.name());
    if (parts.contentLabel)
        parts.contentLabel->setText(contentText(gift));
    // Each part is checked because the QPointer empties once its view is destroyed. Only the
    // avatar gets a placeholder image while it loads.
    if (parts.headImage)
        platform::setImageWithURL(parts.headImage, sender.headImageURL(),
                                  platform::Image::named(QString::fromLatin1(kAvatarPlaceholder)));
    if (parts.giftImage)
        platform::setImageWithURL(parts.giftImage, gift.pic());
}

BLReceiveGiftCell::BLReceiveGiftCell(const QString& reuseIdentifier)
    : platform::TableViewCell(Style::Default, reuseIdentifier)
{
    setupSubViews();
}

void BLReceiveGiftCell::setupSubViews()
{
    setObjectName(QStringLiteral("receiveGiftCell"));
    // The cell and its content view are transparent, so only the bar and the picture show over
    // whatever lies below the strip.
    platform::setBackgroundColor(this, Qt::transparent);
    platform::setBackgroundColor(contentView(), Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    m_parts = buildParts(contentView(), kFontSize);
}

void BLReceiveGiftCell::setGift(const BLGoods& gift)
{
    // m_gift keeps the last gift set. fillParts rewrites every text and image, so nothing from an
    // earlier gift remains after reuse.
    m_gift = gift;
    fillParts(m_parts, gift);
}
