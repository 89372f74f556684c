#pragma once
// The platform's plain view and the view operations every widget shares.
//
// Any QWidget can be a view. Frames and alpha go through setFrame() and
// setAlpha() so that an animate() block can animate them (see Animation.h);
// frame() and alpha() report the value a view is heading for, as the
// platform's model values do. Main thread only.
#include "platform/ui/Geometry.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace platform {

// A plain view: a background colour (alpha allowed; none draws nothing) and
// an optional corner radius. Touches it does not handle pass to its parent.
class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor;
    double m_cornerRadius = 0;
};

// A view that tells its owner when its size changes: containers keep the
// views of their child controllers filling it.
class ContainerView : public View {
    Q_OBJECT
public:
    using View::View;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The main screen's bounds in points (from the logical screen setting).
QRectF mainScreenBounds();
int mainScreenScale();

// Frame in the parent's coordinates, in points.
void setFrame(QWidget* view, const QRectF& frame);
QRectF frame(const QWidget* view);
inline QRectF bounds(const QWidget* view) { return QRectF(QPointF(0, 0), frame(view).size()); }

// Opacity of the view and everything in it, 0 to 1.
void setAlpha(QWidget* view, double alpha);
double alpha(const QWidget* view);

// Background colour of any widget (a View draws it itself).
void setBackgroundColor(QWidget* view, const QColor& color);

// Touches off: the view and its subviews let touches through to what lies
// behind them.
void setUserInteractionEnabled(QWidget* view, bool enabled);
bool isUserInteractionEnabled(const QWidget* view);

// Adds the view as the front-most subview; it shows unless it was hidden
// on purpose.
void addSubview(QWidget* superview, QWidget* view);
// Takes the view out of its superview and releases it.
void removeFromSuperview(QWidget* view);

// Ends editing inside the view: the focused text input in it (the view
// itself included) loses focus, which closes the keyboard. Returns whether
// something was editing.
bool endEditing(QWidget* view, bool force = true);

// Lays out the view and its subviews now (constraints resolved), so that
// frames are current; inside an animate() block the changes animate.
void layoutIfNeeded(QWidget* view);

} // namespace platform
