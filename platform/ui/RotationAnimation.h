#pragma once
// A view turning about its centre, subviews and all, a full turn every
// `secondsPerTurn`, the angle adding up turn after turn until the
// animation is removed: the platform's endless z rotation of a layer.
//
//     platform::RotationAnimation::add(ring, 1.5);   // replaces one running
//     platform::RotationAnimation::removeAll(ring);  // back to upright
//
// The angle is read from the shared Clock and the view repainted on the
// shared scheduler, so a ManualTime drives it in tests. Main thread only.
#include <QObject>
#include <QPointer>

#include <memory>

class QGraphicsEffect;
class QWidget;

namespace platform {

class Timer;

class RotationAnimation : public QObject {
    Q_OBJECT
public:
    // How often the turning view is repainted.
    static constexpr double kFrameSeconds = 1.0 / 60;

    static RotationAnimation* add(QWidget* view, double secondsPerTurn);
    static void removeAll(QWidget* view);
    // The animation running on the view, or null.
    static RotationAnimation* of(const QWidget* view);

    ~RotationAnimation() override;

    double secondsPerTurn() const { return m_secondsPerTurn; }
    // Clockwise on screen, 0 to 360.
    double angleDegrees() const;

private:
    RotationAnimation(QWidget* view, double secondsPerTurn);

    QPointer<QWidget> m_view;
    QPointer<QGraphicsEffect> m_effect;
    double m_secondsPerTurn;
    qint64 m_startMs;
    std::unique_ptr<Timer> m_frameTimer;
};

} // namespace platform
