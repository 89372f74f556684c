#include "BLUI/Common/BLBlurView.h"

#include "BLUI/Common/BLColors.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/VisualEffectView.h"

BLBlurView::BLBlurView(long style, QWidget* parent)
    : platform::View(parent)
    , m_style(style)
{
    // Every supported system version has the blur effect (the toolbar
    // fallback of older ones is not needed).
    setBackgroundColor(Qt::black);
    auto blur = platform::VisualEffectView::BlurStyle::Dark;
    if (style == 0) {
        setBackgroundColor(BLColors::withAlpha(Qt::white, 0.8));
        blur = platform::VisualEffectView::BlurStyle::Light;
    }
    m_effectView = new platform::VisualEffectView(blur);
    platform::addSubview(this, m_effectView);
    platform::Constraints::make(m_effectView).edges();
}
