/*
 * Turns the mouse events seen by an application-wide event filter into each recogniser's pressed,
 * moved and released hooks, and builds tap and long-press recognition on them. A press is
 * identified by its timestamp in file-wide state shared by every recogniser. When a recogniser
 * that cancels touches reaches began or ended, it records its view against that press, and
 * isPressClaimed lets any widget inside that view ask whether the current press is taken. setState
 * runs the action only for began, changed, ended and cancelled; the tap recogniser moves to failed
 * and back to possible through setStateQuietly.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The view whose recogniser took the current press, and that press.
QPointer<QWidget> s_claimedView;
// A claim holds only while its press is still the current one, so the next press releases it
// without any clearing.
ulong s_claimedPress = 0;
ulong s_currentPress = 0;
} // namespace

bool GestureRecognizer::isPressClaimed(const QWidget* widget)
{
    // The ancestor check makes a claim by a view cover every widget inside it.
    return widget && s_claimedView && s_claimedPress == s_currentPress
        && (s_claimedView == widget || s_claimedView->isAncestorOf(widget));
}

GestureRecognizer::GestureRecognizer(Action action)
    : m_action(std::move(action))
{
    // Presses are seen on their way to whichever widget takes them; the
    // moves and the release go to the widget that took the press, which may
    // lie outside the view, so the whole application is watched.
    if (qApp)
        qApp->installEventFilter(this);
}

GestureRecognizer::~GestureRecognizer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void GestureRecognizer::attachTo(QWidget* view)
{
    m_view = view;
    // As the view's QObject child, the recogniser is deleted with the view.
    setParent(view);
}

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Disabling during a press cancels a gesture in progress, which runs the action, then lets the
    // subclass drop its pending work and returns to possible.
    if (!enabled && m_tracking) {
        m_tracking = false;
        if (m_state == State::Began || m_state == State::Changed)
            setState(State::Cancelled);
        reset();
        m_state = State::Possible;
    }
}

QPointF GestureRecognizer::locationInView(const QWidget* view) const
{
    const QWidget* target = view ? view : m_view.data();
    if (!target)
        return m_lastGlobal;
    // mapFromGlobal takes a rounded point, so the lost fraction is added back: global (100.4,
    // 50.75) rounds to (100, 51), maps to (80, 41) in a view at (20, 10), and becomes (80.4,
    // 40.75).
    return QPointF(target->mapFromGlobal(m_lastGlobal.toPoint())) + (m_lastGlobal - m_lastGlobal.toPoint());
}

void GestureRecognizer::setState(State state)
{
    m_state = state;
    if (m_cancelsTouches && (state == State::Began || state == State::Ended) && m_view) {
        s_claimedView = m_view;
        s_claimedPress = s_currentPress;
    }
    if (state == State::Began || state == State::Changed || state == State::Ended || state == State::Cancelled) {
        if (m_action) {
            // The action runs from a copy, so it may call addTarget without destroying the
            // function that is running.
            auto action = m_action;
            action(this);
        }
    }
}

bool GestureRecognizer::isInView(QObject* object) const
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && m_view && (widget == m_view || m_view->isAncestorOf(widget));
}

bool GestureRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A new timestamp starts a new press; a zero timestamp cannot be matched, so it counts as
        // a new press by incrementing the previous one.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // One press reaches the filter once per widget it passes through.
        if (mouse->timestamp() != s_currentPress || mouse->timestamp() == 0)
            s_currentPress = mouse->timestamp() ? mouse->timestamp() : s_currentPress + 1;
        if (m_tracking || !m_enabled || mouse->button() != Qt::LeftButton || !isInView(watched)
            || !m_view->isEnabled())
            break;
        // A button inside the view takes its own presses.
        if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button != m_view && button->isEnabled())
            break;
        // Began and changed are kept across the new press; an ended, cancelled or failed state
        // goes back to possible.
        m_tracking = true;
        m_pressGlobal = m_lastGlobal = mouse->globalPosition();
        if (m_state != State::Possible && m_state != State::Began && m_state != State::Changed)
            m_state = State::Possible;
        pressed(m_pressGlobal);
        break;
    }
    case QEvent::MouseMove: {
        if (!m_tracking)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A move to the same position is ignored.
        if (mouse->globalPosition() == m_lastGlobal)
            break;
        m_lastGlobal = mouse->globalPosition();
        moved(m_lastGlobal);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_tracking || mouse->button() != Qt::LeftButton)
            break;
        m_tracking = false;
        m_lastGlobal = mouse->globalPosition();
        released(m_lastGlobal);
        break;
    }
    default:
        break;
    }
    // The event is always passed on and never consumed.
    return QObject::eventFilter(watched, event);
}

// ---- Tap ---------------------------------------------------------------------

void TapGestureRecognizer::pressed(const QPointF&)
{
    // A tap sequence expires when more than 350 ms have passed since the last tap.
    m_moved = false;
    const qint64 now = Clock::shared().nowMs();
    if (m_taps > 0 && now - m_lastTapMs > kMaximumTapIntervalMs)
        m_taps = 0;
}

void TapGestureRecognizer::moved(const QPointF& global)
{
    const QPointF delta = global - pressGlobal();
    if (std::hypot(delta.x(), delta.y()) > kAllowableMovement)
        m_moved = true;
}

void TapGestureRecognizer::released(const QPointF& global)
{
    // The release position is checked as well, so moving away and back within one event still
    // counts.
    moved(global);
    if (m_moved) {
        m_taps = 0;
        setStateQuietly(State::Failed);
        return;
    }
    const qint64 now = Clock::shared().nowMs();
    // With two taps required, a first tap at 1000 ms and a second at 1300 ms (300 ms apart) end
    // the gesture; a second at 1400 ms resets the count to 1.
    if (m_taps > 0 && now - m_lastTapMs > kMaximumTapIntervalMs)
        m_taps = 0;
    ++m_taps;
    m_lastTapMs = now;
    if (m_taps >= m_tapsRequired) {
        m_taps = 0;
        setState(State::Ended);
        // Returning to possible quietly lets the next press begin a fresh sequence.
        setStateQuietly(State::Possible);
    }
}

// ---- Long press ----------------------------------------------------------------

void LongPressGestureRecognizer::pressed(const QPointF&)
{
    QPointer<LongPressGestureRecognizer> self(this);
    // Seconds are rounded to milliseconds (0.5 gives 500); the guarded pointer keeps the callback
    // from touching a recogniser that is gone.
    m_timer.schedule(std::chrono::milliseconds(qint64(std::llround(m_minimumDuration * 1000))), [self] {
        if (self)
            self->setState(State::Began);
    });
}

void LongPressGestureRecognizer::moved(const QPointF& global)
{
    // Once begun, every move reports changed, however far the touch goes.
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
        return;
    }
    const QPointF delta = global - pressGlobal();
    if (std::hypot(delta.x(), delta.y()) > kAllowableMovement) {
        m_timer.cancel();
        // Moving too far before the gesture begins fails it; setState runs no action for failed.
        setState(State::Failed);
    }
}

void LongPressGestureRecognizer::released(const QPointF&)
{
    m_timer.cancel();
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else
        setState(State::Failed);
}

void LongPressGestureRecognizer::reset()
{
    m_timer.cancel();
}

void addGestureRecognizer(QWidget* view, GestureRecognizer* recognizer)
{
    if (view && recognizer)
        recognizer->attachTo(view);
}

} // namespace platform
