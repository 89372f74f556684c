/*
 * Builds one grid slot once and refills it each time the grid reuses it. The constructor pins the
 * picture, the selection mark, the name and the price with constraints. showGift fills them from a
 * BLGoods, and showEmpty clears them. Both call setMarked, so a reused cell never keeps the mark
 * from its previous fill.
 */
#include "BLUI/Live/BLGiftCell.h"

#include "BLBusiness/Models/BLGoods.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // The picture is as wide as the cell (kWidth 50), and 50 + 16 + 13 = 79 stacks picture, name
    // and price one point short of kHeight 80.
    double pictureSide = 50;
    double markSide = 16;
    double nameHeight = 16;
    double nameFontSize = 11;
    double priceHeight = 13;
    double priceFontSize = 9;
} kGiftCellStyle;

} // namespace

BLGiftCell::BLGiftCell(const QString& reuseIdentifier)
    : platform::CollectionViewCell(reuseIdentifier)
{
    setObjectName(QStringLiteral("giftCell"));
    // The cell and its content view are both transparent, so the panel's own background shows
    // behind every slot.
    platform::setBackgroundColor(this, Qt::transparent);
    platform::setBackgroundColor(contentView(), Qt::transparent);

    auto* picture = new platform::ImageView;
    picture->setObjectName(QStringLiteral("giftImage"));
    platform::addSubview(contentView(), picture);
    platform::Constraints::make(picture).left(0).top(0).size(kGiftCellStyle.pictureSide, kGiftCellStyle.pictureSide);
    m_giftImage = picture;

    // The mark's right and top edges sit on the picture's right and top edges, which puts it in
    // the picture's top-right corner.
    auto* mark = new platform::ImageView(platform::Image::named(QString::fromLatin1(kSelectedImage)));
    mark->setObjectName(QStringLiteral("selectedView"));
    platform::addSubview(contentView(), mark);
    platform::Constraints::make(mark).right(platform::rightOf(picture)).top(platform::topOf(picture))
        .size(kGiftCellStyle.markSide, kGiftCellStyle.markSide);
    // The mark stays hidden until setMarked(true).
    mark->hide();
    m_selectedView = mark;

    auto* name = BLLabel::labelWithFontSize(kGiftCellStyle.nameFontSize, Qt::white);
    name->setObjectName(QStringLiteral("nameLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(contentView(), name);
    // The name spans the whole cell width, centred under the picture; the price below repeats this
    // under the name.
    platform::Constraints::make(name).centerX(platform::centerXOf(picture)).top(platform::bottomOf(picture))
        .size(kWidth, kGiftCellStyle.nameHeight);
    m_nameLabel = name;

    auto* price = BLLabel::labelWithFontSize(kGiftCellStyle.priceFontSize, Qt::white);
    price->setObjectName(QStringLiteral("priceLabel"));
    price->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(contentView(), price);
    platform::Constraints::make(price).centerX(platform::centerXOf(name)).top(platform::bottomOf(name))
        .size(kWidth, kGiftCellStyle.priceHeight);
    m_priceLabel = price;
}

void BLGiftCell::showGift(const BLGoods& gift, bool selected)
{
    // The placeholder shows until the gift's picture arrives from its URL.
    platform::setImageWithURL(m_giftImage, gift.pic(), platform::Image::named(QString::fromLatin1(kPlaceholderImage)));
    m_nameLabel->setText(gift.name());
    // The price, written as a plain decimal number, is filled into the localized kPriceFormat.
    m_priceLabel->setText(
        BLFormatText::filled(BLFormatText::localized(kPriceFormat), {QString::number(gift.price())}));
    setMarked(selected);
}

void BLGiftCell::showEmpty()
{
    // A load still running for the slot's previous gift must not land here.
    platform::cancelImageLoad(m_giftImage);
    // An empty image is set rather than the placeholder, so an empty slot shows no picture at all.
    m_giftImage->setImage(platform::Image());
    m_nameLabel->setText(QString());
    m_priceLabel->setText(QString());
    setMarked(false);
}

void BLGiftCell::setMarked(bool marked)
{
    m_selectedView->setVisible(marked);
}
