#pragma once
// Gesture recognisers in the platform's shape: a tap that needs a number of
// taps in a row (one, three, five...) and a long press (0.5 s by default).
// A recogniser watches the presses that begin in its view (the view itself
// or anything inside it) and reports through its action. A press on an
// enabled button inside the view belongs to the button, as on the
// platform. Once a recogniser has recognised its gesture, the press no
// longer counts as a tap for the cells inside its view (cancelsTouchesInView). Timing reads the shared Clock and
// Scheduler, so a ManualTime drives it in tests. Main thread only.
#include "platform/ScheduledTask.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {

class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer*)>;

    explicit GestureRecognizer(Action action = {});
    ~GestureRecognizer() override;

    void addTarget(Action action) { m_action = std::move(action); }
    // The recogniser goes with the view.
    void attachTo(QWidget* view);
    QWidget* view() const { return m_view; }

    State state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    bool cancelsTouchesInView() const { return m_cancelsTouches; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouches = cancels; }
    // Whether a recogniser of the widget or of a view around it has taken
    // the current press.
    static bool isPressClaimed(const QWidget* widget);

    // Where the touch is (last seen), in the view's coordinates.
    QPointF locationInView(const QWidget* view = nullptr) const;

protected:
    virtual void pressed(const QPointF& global) = 0;
    virtual void moved(const QPointF& global) {}
    virtual void released(const QPointF& global) = 0;
    virtual void reset() {}
    // Runs the action for began, changed, ended and cancelled.
    void setState(State state);
    // Changes the state without running the action.
    void setStateQuietly(State state) { m_state = state; }
    QPointF pressGlobal() const { return m_pressGlobal; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInView(QObject* object) const;

    Action m_action;
    QPointer<QWidget> m_view;
    State m_state = State::Possible;
    bool m_enabled = true;
    bool m_cancelsTouches = true;
    bool m_tracking = false;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
};

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr qint64 kMaximumTapIntervalMs = 350;
    static constexpr double kAllowableMovement = 10;

    using GestureRecognizer::GestureRecognizer;

    int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_tapsRequired = std::max(1, taps); }
    int tapCount() const { return m_taps; }

protected:
    void pressed(const QPointF& global) override;
    void moved(const QPointF& global) override;
    void released(const QPointF& global) override;

private:
    int m_tapsRequired = 1;
    int m_taps = 0;
    qint64 m_lastTapMs = 0;
    bool m_moved = false;
};

class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr double kDefaultMinimumPressDuration = 0.5;
    static constexpr double kAllowableMovement = 10;

    using GestureRecognizer::GestureRecognizer;

    double minimumPressDuration() const { return m_minimumDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumDuration = seconds; }

protected:
    void pressed(const QPointF& global) override;
    void moved(const QPointF& global) override;
    void released(const QPointF& global) override;
    void reset() override;

private:
    double m_minimumDuration = kDefaultMinimumPressDuration;
    ScheduledTask m_timer;
};

// The platform's addGestureRecognizer: the view owns the recogniser.
void addGestureRecognizer(QWidget* view, GestureRecognizer* recognizer);

} // namespace platform
