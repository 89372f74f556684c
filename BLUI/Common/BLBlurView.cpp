#include "BLUI/Common/BLBlurView.h"

#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/VisualEffectView.h"

BLBlurView::BLBlurView(long style, QWidget* parent)
    : platform::View(parent)
    , m_style(style)
{
    // Every supported system version has the blur effect (the toolbar
    // fallback of older ones is not needed).
    setBackgroundColor(QColor(0, 0, 0));
    auto blur = platform::VisualEffectView::BlurStyle::Dark;
    if (style == 0) {
        setBackgroundColor(QColor(255, 255, 255, 204)); // white at 0.8
        blur = platform::VisualEffectView::BlurStyle::Light;
    }
    m_effectView = new platform::VisualEffectView(blur);
    platform::addSubview(this, m_effectView);
    platform::Constraints::make(m_effectView).edges();
}
