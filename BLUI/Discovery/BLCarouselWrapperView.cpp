/*
 * Builds one banner page: a view with the background colour and an image view pinned to all four
 * edges, so the image takes whatever frame the carousel gives the page.
 */
#include "BLUI/Discovery/BLCarouselWrapperView.h"

#include "BLUI/Common/BLColors.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"

BLCarouselWrapperView::BLCarouselWrapperView()
{
    setupViews();
}

void BLCarouselWrapperView::setupViews()
{
    setObjectName(QStringLiteral("carouselWrapperView"));
    // The feed's own ground: it shows through a see-through banner.
    setBackgroundColor(BLColors::kBackground);
    auto* imageView = new platform::ImageView;
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(this, imageView);
    platform::Constraints::make(imageView).edges();
    m_imageView = imageView;
}
