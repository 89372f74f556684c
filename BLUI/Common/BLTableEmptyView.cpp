/*
 * Builds the empty-list view: a container holding an icon above a centred grey caption, with the
 * text from kDefaultText.
 */
#include "BLUI/Common/BLTableEmptyView.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"

BLTableEmptyView::BLTableEmptyView()
{
    auto* container = new platform::View;
    container->setObjectName(QStringLiteral("emptyContainer"));
    platform::addSubview(this, container);
    m_container = container;

    auto* imageView = new platform::ImageView;
    platform::addSubview(container, imageView);
    m_imageView = imageView;

    auto* label = BLLabel::labelWithText(BLLocalizedString(QString::fromUtf8(kDefaultText)),
                                         BLMetrics::kDetailFontSize, BLColors::kTextHint);
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(container, label);
    m_label = label;

    platform::Constraints::make(imageView).top(0).centerX().size(kImageSize, kImageSize);
    // The label is fixed at 20 high, 30 points in from each side and 20 below the image, and its
    // bottom ends the container. The container's height therefore comes from the image plus the
    // caption.
    platform::Constraints::make(label)
        .top(platform::bottomOf(imageView), 20)
        .left(30)
        .right(-30)
        .height(20)
        .bottom(0);
    // The container spans the full width and is centred vertically, then raised by kCentreRise.
    platform::Constraints::make(container).centerX().centerY(-kCentreRise).left(0).right(0);
}

BLTableEmptyView::~BLTableEmptyView() = default;
