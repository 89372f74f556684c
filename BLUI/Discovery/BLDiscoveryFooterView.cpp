/*
 * Implements the pull-up footer of the feeds. prepare builds a transparent wrapper, a bold label
 * and a spinner once. setState swaps the label text and starts or stops the spinner on each real
 * state change, then lays out again. placeSubviews centres the label in the footer and puts the
 * spinner kSpinnerGap points left of it.
 */
#include "BLUI/Discovery/BLDiscoveryFooterView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

namespace {

// States without a text give an empty string, which leaves the label blank. The constants are read
// as UTF-8 before localizing.
QString stateText(platform::RefreshComponent::State state)
{
    using State = platform::RefreshComponent::State;
    switch (state) {
    case State::Pulling:
        return BLLocalizedString(QString::fromUtf8(BLDiscoveryFooterView::kPullingText));
    case State::Refreshing:
        return BLLocalizedString(QString::fromUtf8(BLDiscoveryFooterView::kRefreshingText));
    case State::NoMoreData:
        return BLLocalizedString(QString::fromUtf8(BLDiscoveryFooterView::kNoMoreDataText));
    default:
        return QString();
    }
}

} // namespace

void BLDiscoveryFooterView::prepare()
{
    platform::RefreshBackFooter::prepare();
    setObjectName(QStringLiteral("discoveryFooterView"));
    setComponentHeight(kHeight);

    auto* wrapper = new platform::View;
    wrapper->setObjectName(QStringLiteral("wrapperView"));
    wrapper->setBackgroundColor(Qt::transparent);
    platform::addSubview(this, wrapper);
    m_wrapperView = wrapper;

    auto* label = new platform::Label;
    label->setObjectName(QStringLiteral("footerLabel"));
    label->setTextColor(BLColors::kPlaceholder);
    QFont font = BLFont::fontOfSize(16);
    font.setBold(true);
    label->setFont(font);
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(wrapper, label);
    m_label = label;

    auto* spinner = new platform::ActivityIndicatorView(platform::ActivityIndicatorView::Style::Gray);
    spinner->setObjectName(QStringLiteral("loading"));
    platform::addSubview(wrapper, spinner);
    m_loading = spinner;
}

void BLDiscoveryFooterView::placeSubviews()
{
    platform::RefreshBackFooter::placeSubviews();
    // Returns early while any of the three views is missing.
    if (!m_wrapperView || !m_label || !m_loading)
        return;
    const QRectF bounds = platform::bounds(this);
    platform::setFrame(m_wrapperView, bounds);
    const QSizeF text = m_label->sizeHint();
    // For example, 375×50 bounds and a 120×20 text place the label at (127.5, 15).
    const QRectF label(QPointF(bounds.center().x() - text.width() / 2, bounds.center().y() - text.height() / 2), text);
    platform::setFrame(m_label, label);
    const QSizeF spinner = m_loading->sizeHint();
    // The spinner's right edge sits 20 points left of the label; a 20-point spinner in the example
    // above lands at x = 87.5.
    platform::setFrame(m_loading, QRectF(QPointF(label.left() - kSpinnerGap - spinner.width(),
                                                 bounds.center().y() - spinner.height() / 2),
                                         spinner));
}

void BLDiscoveryFooterView::setState(State state)
{
    // A repeated state is ignored, so the base class does not run again for it.
    if (state == this->state())
        return;
    platform::RefreshBackFooter::setState(state);
    if (!m_label || !m_loading)
        return;
    // The text is set before placeSubviews so the label's size hint, and therefore the spinner's
    // position, follows the new text.
    m_label->setText(stateText(state));
    if (state == State::Refreshing)
        m_loading->startAnimating();
    else
        m_loading->stopAnimating();
    placeSubviews();
}
