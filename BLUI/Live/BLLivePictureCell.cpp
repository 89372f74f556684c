#include "BLUI/Live/BLLivePictureCell.h"

#include "BLCore/UIColor+BL.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"

BLLivePictureCell::BLLivePictureCell(const QString& reuseIdentifier, QWidget* parent)
    : platform::CollectionViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("BLLivePictureCell"));
    auto* imageView = new platform::ImageView;
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::setBackgroundColor(imageView, BLColor::colorWithHexString(QStringLiteral("#EDEDED")));
    platform::addSubview(contentView(), imageView);
    platform::Constraints::make(imageView).edges();
    m_imageView = imageView;
}
