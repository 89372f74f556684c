/*
 * Implements the plain View's painting and the helpers that work on any QWidget: background
 * colour, touch pass-through, adding and removing subviews, ending editing and forcing layout. A
 * View paints its own background, so setBackgroundColor hands the colour to it and uses the
 * palette with auto-fill for other widgets.
 */
#include "platform/ui/View.h"

#include "platform/DeviceFacts.h"
#include "platform/ui/ConstraintLayout.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace platform {

QRect pixelRect(const QRectF& frame)
{
    // Sizes round to the nearest pixel, but any positive size below one becomes 1 so a thin view
    // stays visible; zero or negative gives 0. For example, 0.4 gives 1 and 2.5 gives 3.
    auto size = [](double extent) {
        if (extent <= 0)
            return 0;
        return extent < 1 ? 1 : int(std::lround(extent));
    };
    // The origin is floored with a small tolerance, so an x of 2.9999999 from arithmetic lands on
    // 3, not 2, while -0.5 gives -1.
    return QRect(int(std::floor(frame.x() + 1e-6)), int(std::floor(frame.y() + 1e-6)), size(frame.width()),
                 size(frame.height()));
}

View::View(QWidget* parent)
    : QWidget(parent)
{
}

void View::setBackgroundColor(const QColor& color)
{
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    update();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void View::paintEvent(QPaintEvent*)
{
    // An invalid or fully transparent colour paints nothing, so whatever lies behind shows
    // through.
    if (!m_backgroundColor.isValid() || m_backgroundColor.alpha() == 0)
        return;
    QPainter painter(this);
    if (m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.fillPath(path, m_backgroundColor);
    } else {
        painter.fillRect(rect(), m_backgroundColor);
    }
}

void ContainerView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    if (onResize)
        onResize();
}

QRectF mainScreenBounds()
{
    const ScreenSize screen = DeviceFacts::screen();
    return QRectF(0, 0, screen.width, screen.height);
}

int mainScreenScale()
{
    return DeviceFacts::screen().scale;
}

void setBackgroundColor(QWidget* view, const QColor& color)
{
    if (!view)
        return;
    if (auto* plain = qobject_cast<View*>(view)) {
        plain->setBackgroundColor(color);
        return;
    }
    if (!color.isValid() || color.alpha() == 0) {
        view->setAutoFillBackground(false);
        return;
    }
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    // A widget without a role of its own takes its parent's: inside a
    // button that is the button colour of the style, which would be filled
    // instead of this colour.
    view->setBackgroundRole(QPalette::Window);
    view->setAutoFillBackground(true);
}

void setUserInteractionEnabled(QWidget* view, bool enabled)
{
    if (view)
        view->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

bool isUserInteractionEnabled(const QWidget* view)
{
    return view && !view->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void addSubview(QWidget* superview, QWidget* view)
{
    if (!superview || !view)
        return;
    // Read before setParent, which hides a widget when it changes parent; a view hidden by an
    // explicit hide() must stay hidden afterwards.
    const bool hiddenOnPurpose = view->testAttribute(Qt::WA_WState_ExplicitShowHide)
        && view->testAttribute(Qt::WA_WState_Hidden);
    if (view->parentWidget() != superview)
        view->setParent(superview);
    view->raise();
    if (!hiddenOnPurpose)
        view->show();
}

void removeFromSuperview(QWidget* view)
{
    if (!view)
        return;
    // It leaves the screen now, but deletion waits for the event loop, so code still running with
    // the pointer can finish.
    view->hide();
    view->deleteLater();
}

bool endEditing(QWidget* view, bool)
{
    if (!view)
        return false;
    QWidget* focused = QApplication::focusWidget();
    // Only a focus inside this view counts; the second argument is ignored.
    if (!focused || (focused != view && !view->isAncestorOf(focused)))
        return false;
    focused->clearFocus();
    return true;
}

void layoutIfNeeded(QWidget* view)
{
    if (!view)
        return;
    if (auto* layout = qobject_cast<ConstraintLayout*>(view->layout()))
        layout->layoutNow();
    // Depth first, so each ConstraintLayout runs before its children's; child windows are not
    // descended into.
    for (QObject* child : view->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            layoutIfNeeded(widget);
    }
}

} // namespace platform
