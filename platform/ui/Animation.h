#pragma once
// Block animations in the platform's shape:
//
//     platform::animate(0.3, [&] {
//         platform::setAlpha(dimmer, 0.3);
//         platform::setFrame(panel, shownFrame);
//     }, [](bool finished) { ... });
//
// Inside the block, setFrame() and setAlpha() (and the frames that
// layoutIfNeeded() or constraint changes produce) record a change instead of
// jumping; frame() and alpha() report the new values at once. The change
// then plays over the duration on the shared Scheduler and Clock, so tests
// run animations by advancing a ManualTime. Main thread only.
#include <QtGlobal>

#include <functional>

class QWidget;

namespace platform {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

using AnimationId = quint64;

// Starts the changes made by `animations`; `completion` runs once at the
// end with true (or with false when finishAllAnimations cut it short).
// With no duration and no delay the changes apply at once and the
// completion follows at the next turn of the main queue.
AnimationId animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& animations,
                    std::function<void(bool finished)> completion = {});
inline AnimationId animate(double duration, const std::function<void()>& animations,
                           std::function<void(bool finished)> completion = {})
{
    return animate(duration, 0, AnimationCurve::EaseInOut, animations, std::move(completion));
}

// Jumps the animation to its end and runs its completion now.
void finishAnimation(AnimationId id);
// Jumps every running animation to its end.
void finishAllAnimations();
bool isAnimationRunning(AnimationId id);
// True while an animation changes the view's frame or alpha.
bool hasRunningAnimation(const QWidget* view);

} // namespace platform
