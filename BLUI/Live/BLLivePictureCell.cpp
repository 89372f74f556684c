/*
 * Builds a picture-board cell whose image view fills the content view, cropping to fill. It loads
 * each picture decoded at the cell's pixel size.
 */
#include "BLUI/Live/BLLivePictureCell.h"

#include "BLUI/Common/BLColors.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <cmath>

BLLivePictureCell::BLLivePictureCell(const QString& reuseIdentifier, QWidget* parent)
    : platform::CollectionViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("BLLivePictureCell"));
    auto* imageView = new platform::ImageView;
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::setBackgroundColor(imageView, BLColors::kBackground);
    platform::addSubview(contentView(), imageView);
    platform::Constraints::make(imageView).edges();
    m_imageView = imageView;
}

void BLLivePictureCell::setImageWithUrl(const QString& url, double side)
{
    // Worked example: a 33.3-point side on a 3× screen gives ceil(99.9) = 100, so a 100 × 100
    // target. Expanding keeps the aspect ratio, so the image covers the square rather than fitting
    // inside it.
    const int pixels = int(std::ceil(side * platform::mainScreenScale()));
    platform::setImageWithURL(m_imageView, url, platform::Image(), {},
                              {QSize(pixels, pixels), Qt::KeepAspectRatioByExpanding});
}
