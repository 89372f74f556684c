/*
 * Stacks two centred black labels: the figure at 21 points in a 29-point row, and the caption at
 * 14 points in a 20-point row directly under it. The caption is pinned to the view's bottom, so
 * the view's height comes to 29 + 20 = 49 points.
 */
#include "BLUI/Live/BLInfoView.h"

#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double figureFontSize = 21;
    double captionFontSize = 14;
} kInfoViewStyle;

} // namespace

BLInfoView::BLInfoView(QWidget* parent) : platform::View(parent)
{
    auto* top = BLLabel::labelWithFontSize(kInfoViewStyle.figureFontSize, Qt::black);
    top->setObjectName(QStringLiteral("topLabel"));
    top->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, top);
    platform::Constraints::make(top).left(0).right(0).top(0).height(kTopHeight);
    m_topLabel = top;

    auto* bottom = BLLabel::labelWithFontSize(kInfoViewStyle.captionFontSize, Qt::black);
    bottom->setObjectName(QStringLiteral("bottomLabel"));
    bottom->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, bottom);
    // The caption is only centred horizontally, so its width follows its text.
    platform::Constraints::make(bottom).top(platform::bottomOf(top)).centerX().height(kBottomHeight).bottom(0);
    m_bottomLabel = bottom;
}
