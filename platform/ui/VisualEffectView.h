#pragma once
// The platform's blur-effect view, as far as widgets allow: it frosts what
// lies behind it with a light or dark tint. Widgets cannot sample what is
// painted behind them cheaply, so the blur itself is left to the tint.
#include <QWidget>

namespace platform {

class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    enum class BlurStyle { ExtraLight, Light, Dark };

    explicit VisualEffectView(BlurStyle style, QWidget* parent = nullptr);

    BlurStyle blurStyle() const { return m_style; }
    QColor tintColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BlurStyle m_style;
};

} // namespace platform
