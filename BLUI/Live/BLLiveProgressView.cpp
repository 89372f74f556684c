/*
 * Builds the progress bar from three subviews: the elapsed label pinned left, the length label
 * pinned right, and the slider stretched between them. The slider's touch signals are relayed to
 * the delegate. setupWithDuration fixes the slider's range and the right label. updateWithCurrent
 * is then called on each tick and moves the slider and left label, except the slider while a
 * finger tracks it. Both labels start at the time string for 0.
 */
#include "BLUI/Live/BLLiveProgressView.h"

#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"

namespace {

// The look: the thumb's picture and the white of the track still to play.
constexpr struct {
    const char* thumbImage = "icon_bro_playback_slide_n";
    double maximumTrackAlpha = 0.49;
} kLiveProgressViewStyle;

} // namespace

BLLiveProgressView::BLLiveProgressView(QWidget* parent) : platform::View(parent)
{
    setObjectName(QStringLiteral("progressView"));
    const QColor textColor = BLColors::withAlpha(Qt::white, kTextAlpha);
    const QString zero = BLString::timeStringForTimeInterval(0);

    auto* current = BLLabel::labelWithText(zero, kFontSize, textColor);
    current->setObjectName(QStringLiteral("currentLabel"));
    platform::addSubview(this, current);
    platform::Constraints::make(current).left(0).centerY();
    m_currentLabel = current;

    auto* duration = BLLabel::labelWithText(zero, kFontSize, textColor);
    duration->setObjectName(QStringLiteral("durationLabel"));
    platform::addSubview(this, duration);
    platform::Constraints::make(duration).right(0).centerY();
    m_durationLabel = duration;

    auto* slider = new BLLivePlayBackSlider;
    slider->setMaximumTrackTintColor(BLColors::withAlpha(Qt::white, kLiveProgressViewStyle.maximumTrackAlpha));
    slider->setMinimumTrackTintColor(BLColors::kTheme);
    slider->setMinimumValue(0);
    slider->setThumbImage(platform::Image::named(QString::fromLatin1(kLiveProgressViewStyle.thumbImage)));
    slider->setValue(0);
    platform::addSubview(this, slider);
    // The slider's edges hang off the two labels, kSliderGap away from each, so it takes whatever
    // width they leave. Its height is the thumb's side so the thumb fits.
    platform::Constraints::make(slider)
        .left(platform::rightOf(current), kSliderGap)
        .right(platform::leftOf(duration), -kSliderGap)
        .centerY()
        .height(BLLivePlayBackSlider::kThumbSide);
    // Touch-down and touch-up become the delegate's beginDrag and endDragWithCurrent. valueChanged
    // reaches an empty slot, so nothing follows the thumb during a drag.
    connect(slider, &BLLivePlayBackSlider::touchDown, this, &BLLiveProgressView::sliderTouchDown);
    connect(slider, &BLLivePlayBackSlider::touchUp, this, &BLLiveProgressView::sliderTouchUp);
    connect(slider, &BLLivePlayBackSlider::valueChanged, this, &BLLiveProgressView::sliderValueChanged);
    m_slider = slider;
}

void BLLiveProgressView::setupWithDuration(qint64 duration)
{
    // The length is the slider's maximum, so slider values share the unit of the times given to
    // updateWithCurrent. For example, 61 gives a 0..61 range and the length label's string for 61.
    m_slider->setMaximumValue(double(duration));
    m_durationLabel->setText(BLString::timeStringForTimeInterval(duration));
}

void BLLiveProgressView::updateWithCurrent(qint64 current)
{
    // The player's time never moves the thumb from under a finger: the drag
    // would end, and seek, where the player was.
    if (!m_slider->isTracking())
        m_slider->setValue(double(current));
    // The label follows the player even during a drag, so it shows playback time, not the thumb's
    // place.
    m_currentLabel->setText(BLString::timeStringForTimeInterval(current));
}

void BLLiveProgressView::updateCurrentLabelText(double current)
{
    // The double is truncated toward zero: 12.9 shows as the string for 12.
    m_currentLabel->setText(BLString::timeStringForTimeInterval(qint64(current)));
}

void BLLiveProgressView::sliderTouchDown()
{
    // With no delegate, or one that declines, the drag still happens but nobody hears of it.
    if (m_delegate && m_delegate->respondsToBeginDrag())
        m_delegate->beginDrag();
}

void BLLiveProgressView::sliderTouchUp()
{
    // The value is truncated to whole units, so a thumb released at 12.7 reports 12 as the point
    // to seek to.
    if (m_delegate && m_delegate->respondsToEndDragWithCurrent())
        m_delegate->endDragWithCurrent(qint64(m_slider->value()));
}

// The elapsed label stays with the player while the thumb moves.
void BLLiveProgressView::sliderValueChanged(double) {}
