/*
 * Builds a rounded, dimmed box with a white spinner above a centred loading text, hidden at first.
 * show and hide toggle the view and the spinner's animation together.
 */
#include "BLUI/Common/BLLoadingView.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

using platform::Constraints;

BLLoadingView::BLLoadingView(QWidget* parent)
    : platform::View(parent)
{
    // 178/255 is about 0.7 black, the same 178 used for kFrostedWhite's alpha.
    setBackgroundColor(BLColors::dim(178 / 255.0));
    setCornerRadius(5);

    auto* indicator = new platform::ActivityIndicatorView(platform::ActivityIndicatorView::Style::White);
    platform::addSubview(this, indicator);
    indicator->hide();
    Constraints::make(indicator).top(10).centerX(0);
    m_loadingView = indicator;

    auto* label = BLLabel::labelWithText(BLLocalizedString(QString::fromUtf8(kLoadingText)), 14, Qt::white);
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, label);
    // The label sits 5 below the spinner with 10 margins, so the label and the spinner's top 10
    // size the box.
    Constraints::make(label).left(10).right(-10).top(platform::bottomOf(indicator), 5).bottom(-10);
    m_label = label;

    // Starts hidden until the owner calls show().
    QWidget::hide();
}

void BLLoadingView::show()
{
    QWidget::show();
    if (m_loadingView)
        m_loadingView->startAnimating();
}

void BLLoadingView::hide()
{
    QWidget::hide();
    if (m_loadingView)
        m_loadingView->stopAnimating();
}
