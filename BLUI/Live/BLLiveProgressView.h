#pragma once
// The playback's progress bar: the elapsed time on the left, the slider in
// the middle, the recording's length on the right (both "HH:MM:SS"). Its
// owner sets the length, moves it on each tick and hears the user's drags
// through BLLiveProgressViewDelegate; the bar knows nothing of the player.
//
//     auto* bar = new BLLiveProgressView;
//     bar->setDelegate(screen);
//     bar->setupWithDuration(61);     // "00:01:01" on the right
//     bar->updateWithCurrent(12);     // slider and "00:00:12"
//
// The elapsed label does not follow the thumb while it is dragged.
#include "BLUI/Live/BLLivePlayBackSlider.h"
#include "BLUI/Live/BLLiveProgressViewDelegate.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QPointer>

class BLLiveProgressView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kFontSize = 12;
    static constexpr double kTextAlpha = 0.7;
    static constexpr double kSliderGap = 3;

    explicit BLLiveProgressView(QWidget* parent = nullptr);

    void setDelegate(BLLiveProgressViewDelegate* delegate) { m_delegate = delegate; }
    BLLiveProgressViewDelegate* delegate() const { return m_delegate.get(); }

    void setupWithDuration(qint64 duration);
    void updateWithCurrent(qint64 current);
    // Only the elapsed label; no screen calls it.
    void updateCurrentLabelText(double current);

    BLLivePlayBackSlider* slider() const { return m_slider; }
    platform::Label* currentLabel() const { return m_currentLabel; }
    platform::Label* durationLabel() const { return m_durationLabel; }

private:
    void sliderTouchDown();
    void sliderTouchUp();
    void sliderValueChanged(double value);

    platform::WeakDelegate<BLLiveProgressViewDelegate> m_delegate;
    QPointer<BLLivePlayBackSlider> m_slider;
    QPointer<platform::Label> m_currentLabel;
    QPointer<platform::Label> m_durationLabel;
};
