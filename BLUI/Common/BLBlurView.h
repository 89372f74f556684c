#pragma once
// The frosted background under the navigation bar, the action sheet and
// several panels: style 0 light (over white at 0.8), any other style dark
// (over black). Owners may set another background colour afterwards.
#include "platform/ui/View.h"

namespace platform {
class VisualEffectView;
}

class BLBlurView : public platform::View {
    Q_OBJECT
public:
    explicit BLBlurView(long style, QWidget* parent = nullptr);

    long style() const { return m_style; }
    // Does not rebuild the view.
    void setStyle(long style) { m_style = style; }

    platform::VisualEffectView* effectView() const { return m_effectView; }

private:
    long m_style;
    platform::VisualEffectView* m_effectView = nullptr;
};
