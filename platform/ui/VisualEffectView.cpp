#include "platform/ui/VisualEffectView.h"

#include <QPainter>

namespace platform {

VisualEffectView::VisualEffectView(BlurStyle style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
}

QColor VisualEffectView::tintColor() const
{
    switch (m_style) {
    case BlurStyle::ExtraLight:
        return QColor(255, 255, 255, 204);
    case BlurStyle::Light:
        return QColor(248, 248, 248, 153);
    case BlurStyle::Dark:
        return QColor(28, 28, 28, 190);
    }
    return {};
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), tintColor());
}

} // namespace platform
