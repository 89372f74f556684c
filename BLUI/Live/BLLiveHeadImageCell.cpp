/*
 * Builds an avatar cell whose image view fills the content view and is clipped round with half the
 * creation frame's width as radius, for example 15 for a 30-wide frame; a later resize keeps that
 * radius.
 */
#include "BLUI/Live/BLLiveHeadImageCell.h"

#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/ui/ConstraintLayout.h"

BLLiveHeadImageCell::BLLiveHeadImageCell(const QRectF& frame, const QString& reuseIdentifier, QWidget* parent)
    : platform::CollectionViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("BLLiveHeadImageCell"));
    platform::setFrame(this, frame);
    auto* image = new platform::ImageView;
    image->setObjectName(QStringLiteral("headImage"));
    platform::addSubview(contentView(), image);
    platform::Constraints::make(image).edges();
    BLLiveCornerMask::apply(image, frame.width() / 2);
    m_headImage = image;
}
