/*
 * Builds the launch page in code: a logo picture that fills the view, chosen by the main screen's
 * height, and above it the splash frame animation, centred at the bottom and sized to its first
 * frame, which starts at once when the view loads.
 */
#include "BLUI/Shell/BLSplashViewController.h"

#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/BLScreenSize.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

QString BLSplashViewController::logoImageNameForScreenHeight(double height)
{
    // Each known screen kind returns its own picture; H667 breaks out to the shared default, so
    // 667 points and any height the switch does not list both get "start_page_logo_6".
    switch (BLScreenSize::kindOf(height)) {
    case BLScreenSize::Kind::H480:
        return QStringLiteral("start_page_logo_4");
    case BLScreenSize::Kind::H568:
        return QStringLiteral("start_page_logo_5");
    case BLScreenSize::Kind::H736:
        return QStringLiteral("start_page_logo_6plus");
    case BLScreenSize::Kind::H667:
        break;
    }
    return QStringLiteral("start_page_logo_6");
}

void BLSplashViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    auto* logo = new platform::ImageView;
    logo->setObjectName(QStringLiteral("logoImageView"));
    logo->setImageNamed(logoImageNameForScreenHeight(platform::mainScreenBounds().height()));
    platform::addSubview(view(), logo);
    platform::Constraints::make(logo).edges();

    auto* animation = new BLDiscoveryLivingImageView;
    animation->setObjectName(QStringLiteral("animationView"));
    platform::addSubview(view(), animation);
    animation->setupSplashAnimatingImageDuration(kSplashAnimationDuration);
    // The size is read after the duration setup call; with no frames the size is empty, so the
    // animation view is laid out with zero size.
    const QSizeF frameSize = animation->imageArray().isEmpty() ? QSizeF() : animation->imageArray().first().size();
    platform::Constraints::make(animation).centerX().bottom().size(frameSize);
    animation->startAnimation();
}
