#pragma once
// The slider of the playback's progress bar: a value between a minimum and
// a maximum, a red track up to the thumb and a pale one after it. It
// reports the touch going down, the value moving under the finger and the
// finger lifting, inside the slider or outside it.
//
// A touch anywhere on it takes the thumb there, not only a drag of the
// thumb: a replay runs as long as its live did (an hour is common), the
// 16-point thumb is a small target at the foot of the screen, and a touch
// on the track is the quick way to a part the listener wants to hear
// again. The touch goes through the same touch-down and lift as a drag,
// so the screen seeks there just as after a drag.
#include "platform/ui/Image.h"

#include <QColor>
#include <QWidget>

class BLLivePlayBackSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr double kThumbSide = 16;
    static constexpr double kTrackHeight = 2;

    explicit BLLivePlayBackSlider(QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Clamped to the range.
    void setValue(double value);
    double minimumValue() const { return m_minimum; }
    void setMinimumValue(double minimum);
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double maximum);

    QColor minimumTrackTintColor() const { return m_minimumTint; }
    void setMinimumTrackTintColor(const QColor& color);
    QColor maximumTrackTintColor() const { return m_maximumTint; }
    void setMaximumTrackTintColor(const QColor& color);
    const platform::Image& thumbImage() const { return m_thumb; }
    void setThumbImage(const platform::Image& image);

    bool isTracking() const { return m_tracking; }
    // The value under a point of the slider.
    double valueAt(double x) const;

signals:
    void touchDown();
    void valueChanged(double value);
    // Inside or outside the slider.
    void touchUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void moveTo(double x);

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 1;
    bool m_tracking = false;
    QColor m_minimumTint;
    QColor m_maximumTint;
    platform::Image m_thumb;
};
