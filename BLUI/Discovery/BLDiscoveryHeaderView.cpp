/*
 * Builds and runs the feed's pull-down header: prepare adds a backdrop view and an animated
 * drawing, placeSubviews sizes both from the header's current frame, and setState switches height,
 * backdrop colour and animation for each refresh state. The children are held by QPointer, so
 * placeSubviews and setState do only the base class's work until prepare has made them, or once
 * either child is destroyed.
 */
#include "BLUI/Discovery/BLDiscoveryHeaderView.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Discovery/BLDiscoveryDecoration.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

void BLDiscoveryHeaderView::prepare()
{
    platform::RefreshHeader::prepare();
    setObjectName(QStringLiteral("discoveryHeaderView"));
    // Starts at the idle height; afterwards only the Idle and Refreshing states change it.
    setComponentHeight(kIdleHeight);

    auto* background = new platform::View;
    background->setObjectName(QStringLiteral("loadingBgView"));
    platform::addSubview(this, background);
    m_loadingBgView = background;

    auto* drawing = new BLDiscoveryLivingImageView;
    drawing->setObjectName(QStringLiteral("animatingImageView"));
    drawing->setupLoadingImageArrayWithDuration(kAnimationDuration);
    // The frames are a small spinner: shown at their own size, not stretched.
    drawing->imageView()->setContentMode(platform::ImageView::ContentMode::Center);
    platform::addSubview(this, drawing);
    m_animatingImageView = drawing;
}

void BLDiscoveryHeaderView::placeSubviews()
{
    platform::RefreshHeader::placeSubviews();
    if (!m_loadingBgView || !m_animatingImageView)
        return;
    const QRectF own = platform::frame(this);
    // Reaches up past the top of the screen, ending at the header's foot.
    const double screenHeight = platform::mainScreenBounds().height();
    // With the header at 114 points on a 667-point screen, the backdrop starts at y = -553, so its
    // bottom edge meets the header's bottom at any height.
    platform::setFrame(m_loadingBgView, QRectF(0, own.height() - screenHeight, own.width(), screenHeight));
    const double width = BLDiscoveryDecoration::width();
    platform::setFrame(m_animatingImageView, QRectF(0, 0, width, own.height()));
    // The spinner sits in the middle of the part on screen, also where the
    // drawing's strip is wider than the screen.
    platform::Constraints::remake(m_animatingImageView->imageView())
        .left(0).top(0).bottom(0).width(std::min(width, own.width()));
}

void BLDiscoveryHeaderView::setState(State state)
{
    // Returns before the base class sees a repeat, so a repeated Refreshing neither restarts the
    // animation nor lays the views out again.
    if (state == this->state())
        return;
    platform::RefreshHeader::setState(state);
    if (!m_loadingBgView || !m_animatingImageView)
        return;
    switch (state) {
    case State::Idle:
        setComponentHeight(kIdleHeight);
        m_animatingImageView->stopAnimation();
        m_loadingBgView->setBackgroundColor(Qt::transparent);
        break;
    // Pulling keeps the current height; it only stops the drawing and clears the backdrop.
    case State::Pulling:
        m_animatingImageView->stopAnimation();
        m_loadingBgView->setBackgroundColor(Qt::transparent);
        break;
    case State::Refreshing:
        setComponentHeight(kRefreshingHeight);
        m_loadingBgView->setBackgroundColor(BLColors::kBackground);
        m_animatingImageView->startAnimation();
        break;
    case State::WillRefresh:
    case State::NoMoreData:
        m_loadingBgView->setBackgroundColor(Qt::transparent);
        break;
    }
    // Lays the children out again so the backdrop and drawing follow a height that Idle or
    // Refreshing just changed.
    placeSubviews();
}
