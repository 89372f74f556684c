#include "BLUI/Discovery/BLCarouselWrapperView.h"

#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"

BLCarouselWrapperView::BLCarouselWrapperView()
{
    setupViews();
}

void BLCarouselWrapperView::setupViews()
{
    setObjectName(QStringLiteral("carouselWrapperView"));
    setBackgroundColor(QColor::fromRgbF(1, 0, 0));
    auto* imageView = new platform::ImageView;
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(this, imageView);
    platform::Constraints::make(imageView).edges();
    m_imageView = imageView;
}
