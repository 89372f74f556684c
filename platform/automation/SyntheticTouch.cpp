#include "platform/automation/SyntheticTouch.h"

#include "platform/automation/WidgetFacts.h"
#include "platform/ui/Control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// Qt Gui's entry for mouse input from the window system, delivered at
// once; exported for Qt's own test library, which declares it the same way.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace platform {

namespace {

// A finger moves about once a frame.
constexpr int kMoveIntervalMs = 16;
// Taps of one gesture come this far apart (well inside a double tap).
constexpr int kTapSpacingMs = 60;

int timestamp()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return int(clock.elapsed());
}

// Each synthetic event is stamped later than the one before, so that
// taps of one gesture read as quick ones and separate taps do not run
// into double taps.
int nextTimestamp(int spacing)
{
    static int last = 0;
    last = std::max(timestamp(), last + spacing);
    return last;
}

// Plays a drag or a hold: a press, moves on a timer, the lift.
class TouchPlayer : public QObject {
public:
    TouchPlayer(QWidget* window, QList<QPointF> path, int holdMs, std::function<void(bool)> done)
        : QObject(QCoreApplication::instance())
        , m_window(window)
        , m_path(std::move(path))
        , m_holdMs(holdMs)
        , m_done(std::move(done))
    {
    }

    void start()
    {
        SyntheticTouch::send(m_window, QEvent::MouseButtonPress, m_path.first());
        QTimer::singleShot(m_path.size() > 1 ? kMoveIntervalMs : m_holdMs, this, [this] { step(); });
    }

private:
    void step()
    {
        if (!m_window) {
            finish(false);
            return;
        }
        if (++m_next < m_path.size()) {
            SyntheticTouch::send(m_window, QEvent::MouseMove, m_path[m_next]);
            QTimer::singleShot(kMoveIntervalMs, this, [this] { step(); });
            return;
        }
        SyntheticTouch::send(m_window, QEvent::MouseButtonRelease, m_path.last());
        finish(true);
    }

    void finish(bool finished)
    {
        if (m_done)
            m_done(finished);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QList<QPointF> m_path;
    int m_holdMs = 0;
    int m_next = 0;
    std::function<void(bool)> m_done;
};

// Qt hands a mouse event to the widget under the whole pixel its position
// rounds to, so a finger is checked and put down at that pixel: the middle
// of a widget of odd width lies on half a pixel, and half a pixel beside
// the edge of a screen sliding away the check would find the widget free
// while Qt gave the touch to that screen.
QPointF touchPixel(const QPointF& point)
{
    return QPointF(point.toPoint());
}

// What a finger at the point of the window would touch instead of the
// widget, "" when it would touch the widget.
QString coveringAt(const QWidget* widget, const QPointF& inWindow)
{
    const QWidget* hit = hitTest(widget->window(), touchPixel(inWindow));
    if (!hit || hit == widget || widget->isAncestorOf(hit) || hit->isAncestorOf(widget))
        return QString();
    return QStringLiteral("covered by %1 \"%2\"").arg(WidgetFacts::className(hit), hit->objectName());
}

} // namespace

QString SyntheticTouch::obstruction(const QWidget* widget)
{
    if (!WidgetFacts::isOnScreen(widget))
        return QStringLiteral("not on screen");
    return coveringAt(widget, WidgetFacts::touchPoint(widget));
}

QString SyntheticTouch::obstruction(const QWidget* widget, const QPointF& point)
{
    if (!WidgetFacts::isOnScreen(widget))
        return QStringLiteral("not on screen");
    const QPointF inWindow = widget->mapTo(widget->window(), point);
    if (!QRectF(WidgetFacts::visibleRect(widget)).contains(inWindow))
        return QStringLiteral("the point is not on screen");
    return coveringAt(widget, inWindow);
}

void SyntheticTouch::send(QWidget* window, QEvent::Type type, const QPointF& point)
{
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return;
    const bool down = type != QEvent::MouseButtonRelease;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const int spacing = type == QEvent::MouseButtonPress ? kTapSpacingMs : 1;
    const QPointF pixel = touchPixel(point);
    qt_handleMouseEvent(handle, pixel, handle->mapToGlobal(pixel), down ? Qt::LeftButton : Qt::NoButton, button,
                        type, Qt::NoModifier, nextTimestamp(spacing));
}

void SyntheticTouch::tap(QWidget* window, const QPointF& point, int count)
{
    QPointer<QWidget> guard(window);
    for (int i = 0; i < count && guard; ++i) {
        send(guard, QEvent::MouseButtonPress, point);
        send(guard, QEvent::MouseButtonRelease, point);
    }
}

void SyntheticTouch::hold(QWidget* window, const QPointF& point, int ms, std::function<void(bool)> done)
{
    (new TouchPlayer(window, {point}, ms, std::move(done)))->start();
}

void SyntheticTouch::drag(QWidget* window, const QPointF& from, const QPointF& to, int ms,
                          std::function<void(bool)> done)
{
    const int moves = std::max(2, ms / kMoveIntervalMs);
    QList<QPointF> path;
    for (int i = 0; i <= moves; ++i)
        path << from + (to - from) * (double(i) / moves);
    (new TouchPlayer(window, path, 0, std::move(done)))->start();
}

} // namespace platform

