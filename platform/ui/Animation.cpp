/*
 * Records frame and alpha changes made inside an animate() block as tracks, then plays them back
 * over time. A singleton Animator keeps two lists: a stack of blocks still being recorded and a
 * list of committed animations. setFrame and setAlpha store the target at once as a widget
 * property, which is the model value. While recording, they also add a track that runs from what
 * the screen shows now to that target. One ScheduledTask tick moves every track along its eased
 * progress, completes animations past their end and schedules itself again. Every new track for a
 * view and property first drops any older one, so each pair has at most one track.
 */
#include "platform/ui/Animation.h"

#include "platform/Clock.h"
#include "platform/ScheduledTask.h"
#include "platform/ui/View.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Longest gap between ticks while anything runs; 16 ms gives roughly 60 updates a second.
constexpr qint64 kFrameIntervalMs = 16;
// Widget property names holding the model frame and model alpha, which frame() and alpha() report
// while the screen may still show an earlier state.
const char* const kFrameProperty = "_bl_frame";
const char* const kAlphaProperty = "_bl_alpha";

enum class Property { Frame, Alpha };

// One view's change of one property; only the from/to pair matching `property` is used. The
// QPointer turns null when the widget is destroyed, and applyEnd and applyAt then skip the track.
struct Track {
    QPointer<QWidget> view;
    Property property;
    QRectF fromFrame, toFrame;
    double fromAlpha = 1, toAlpha = 1;
};

// A block's animation, first while it records and then while it runs, timed in Clock milliseconds.
// It is removed from its list before its completion is called, so each completion runs at most
// once.
struct Running {
    AnimationId id = 0;
    qint64 startMs = 0;
    qint64 delayMs = 0;
    qint64 durationMs = 0;
    QEasingCurve curve;
    std::vector<Track> tracks;
    std::function<void(bool)> completion;
    // When progress reaches 1: start 1000, delay 200 and duration 300 give 1500.
    qint64 endMs() const { return startMs + delayMs + durationMs; }
};

// Wraps a block while it records; nested animate() calls push more transactions, and changes go to
// the innermost.
struct Transaction {
    std::unique_ptr<Running> animation;
};

QEasingCurve easing(AnimationCurve curve)
{
    // The platform's curves are cubic Béziers.
    QEasingCurve result(QEasingCurve::BezierSpline);
    // Linear returns Qt's own linear curve; each other case adds one Bézier segment ending at
    // (1,1).
    switch (curve) {
    case AnimationCurve::EaseInOut:
        result.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        break;
    case AnimationCurve::EaseIn:
        result.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
        break;
    case AnimationCurve::EaseOut:
        result.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        break;
    case AnimationCurve::Linear:
        return QEasingCurve(QEasingCurve::Linear);
    }
    return result;
}

QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    // Each of x, y, width and height is interpolated on its own: t = 0.5 between (0,0,100,50) and
    // (100,0,200,50) gives (50,0,150,50).
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}

// What the screen shows now, as opposed to the model value.
void presentFrame(QWidget* view, const QRectF& frame)
{
    // The rectangle is rounded to pixels through pixelRect, and geometry is only set when those
    // pixels differ, so ticks that land on the same pixels change nothing.
    const QRect pixels = pixelRect(frame);
    if (view->geometry() != pixels)
        view->setGeometry(pixels);
}

void presentAlpha(QWidget* view, double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    // Near-full opacity (0.999 and up) removes the opacity effect, so an opaque view draws without
    // one. Below that, an effect parented to the view is created on demand and then reused.
    if (alpha >= 0.999) {
        if (effect)
            view->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

// Holds all animation state for the process; m_open is the stack of recording blocks, and
// m_running holds committed animations waiting for their end.
class Animator {
public:
    static Animator& instance()
    {
        static Animator animator;
        return animator;
    }

    // True between begin() and its matching commit(), nested blocks included.
    bool isRecording() const { return !m_open.empty(); }

    // Seconds become whole milliseconds, rounded to nearest and floored at 0: 0.3 s gives 300 ms
    // and -1 gives 0. The start is taken now, so the time spent recording counts toward the delay.
    AnimationId begin(double duration, double delay, AnimationCurve curve, std::function<void(bool)> completion)
    {
        // Runs first, so animations left from a vanished time source end before the new one is
        // timed.
        resetIfTimeSourceChanged();
        auto animation = std::make_unique<Running>();
        // Ids start at 1 and only grow, so 0 never names an animation.
        animation->id = ++m_lastId;
        animation->startMs = Clock::shared().nowMs();
        animation->delayMs = std::max<qint64>(0, qint64(delay * 1000.0 + 0.5));
        animation->durationMs = std::max<qint64>(0, qint64(duration * 1000.0 + 0.5));
        animation->curve = easing(curve);
        animation->completion = std::move(completion);
        m_open.push_back(Transaction{std::move(animation)});
        return m_open.back().animation->id;
    }

    void commit()
    {
        // Pops the innermost block, so each commit must pair with the latest begin.
        std::unique_ptr<Running> animation = std::move(m_open.back().animation);
        m_open.pop_back();
        // With no duration and no delay, the targets are shown at once and the completion is
        // handed to the Scheduler with a zero delay instead of being called inside animate().
        if (animation->durationMs == 0 && animation->delayMs == 0) {
            for (Track& track : animation->tracks)
                applyEnd(track);
            auto completion = std::move(animation->completion);
            if (completion)
                Scheduler::shared().schedule(std::chrono::milliseconds(0), [completion] { completion(true); });
            return;
        }
        // Any other animation joins the running list, and a tick is arranged for it.
        m_running.push_back(std::move(animation));
        scheduleTick();
    }

    void setFrame(QWidget* view, const QRectF& frame)
    {
        const QRectF current = modelFrame(view);
        if (isRecording()) {
            // The track starts from what is on screen. For a view already mid-animation that is
            // its current geometry rather than the old target, so the new animation carries on
            // from where the view is.
            const QRectF from = presentationFrame(view);
            dropTrack(view, Property::Frame);
            view->setProperty(kFrameProperty, frame);
            Track track{view, Property::Frame, from, frame, 1, 1};
            m_open.back().animation->tracks.push_back(track);
            return;
        }
        // A layout pass that asks again for the frame a view is already
        // animating to leaves the animation running.
        if (current == frame && findTrack(view, Property::Frame))
            return;
        // Outside a block, any frame animation of the view is cancelled and the view jumps to the
        // new frame.
        dropTrack(view, Property::Frame);
        view->setProperty(kFrameProperty, frame);
        presentFrame(view, frame);
    }

    QRectF modelFrame(const QWidget* view) const
    {
        // The stored frame counts only while it matches the view's pixels or a frame track is
        // moving the view. Otherwise the widget's real geometry is reported.
        const QVariant stored = view->property(kFrameProperty);
        if (stored.isValid()) {
            const QRectF frame = stored.toRectF();
            // Geometry set directly (by Qt or by code) wins over a stale model.
            if (pixelRect(frame) == view->geometry() || findTrack(view, Property::Frame))
                return frame;
        }
        return QRectF(view->geometry());
    }

    void setAlpha(QWidget* view, double alpha)
    {
        // Clamped before it becomes the model value, so alpha() stays within 0..1.
        alpha = std::clamp(alpha, 0.0, 1.0);
        if (isRecording()) {
            // As with frames, an alpha animation starts from the opacity shown now.
            const double from = presentationAlpha(view);
            dropTrack(view, Property::Alpha);
            view->setProperty(kAlphaProperty, alpha);
            Track track{view, Property::Alpha, {}, {}, from, alpha};
            m_open.back().animation->tracks.push_back(track);
            return;
        }
        // Outside a block, the change cancels any alpha animation of the view and applies at once.
        dropTrack(view, Property::Alpha);
        view->setProperty(kAlphaProperty, alpha);
        presentAlpha(view, alpha);
    }

    double modelAlpha(const QWidget* view) const
    {
        const QVariant stored = view->property(kAlphaProperty);
        // A view never given an alpha counts as fully opaque.
        return stored.isValid() ? stored.toDouble() : 1.0;
    }

    void finish(AnimationId id)
    {
        // Unknown or already finished ids do nothing. The animation leaves the list before its
        // completion runs, so the completion sees it as no longer running.
        auto it = std::find_if(m_running.begin(), m_running.end(), [id](const auto& a) { return a->id == id; });
        if (it == m_running.end())
            return;
        std::unique_ptr<Running> animation = std::move(*it);
        m_running.erase(it);
        complete(*animation, true);
    }

    void finishAll(bool finished)
    {
        // Completions may start new animations; those stay.
        std::vector<std::unique_ptr<Running>> done;
        // The swap is what keeps new animations: completions run over the swapped-out list while
        // anything they start goes into the emptied m_running.
        done.swap(m_running);
        for (auto& animation : done)
            complete(*animation, finished);
    }

    bool isRunning(AnimationId id) const
    {
        return std::any_of(m_running.begin(), m_running.end(), [id](const auto& a) { return a->id == id; });
    }

    bool animates(const QWidget* view) const
    {
        return findTrack(view, Property::Frame) || findTrack(view, Property::Alpha);
    }

private:
    // Running animations are searched before open blocks; since every new track first drops the
    // old one, at most one track matches.
    const Track* findTrack(const QWidget* view, Property property) const
    {
        auto find = [&](const Running& animation) -> const Track* {
            for (const Track& track : animation.tracks) {
                if (track.view == view && track.property == property)
                    return &track;
            }
            return nullptr;
        };
        for (const auto& animation : m_running) {
            if (const Track* track = find(*animation))
                return track;
        }
        for (const auto& open : m_open) {
            if (const Track* track = find(*open.animation))
                return track;
        }
        return nullptr;
    }

    // A new change of the same value takes over from the running one.
    void dropTrack(const QWidget* view, Property property)
    {
        // The pair is removed from running animations and open blocks alike. An animation left
        // with no tracks stays and still completes at its end.
        for (auto& animation : m_running) {
            auto& tracks = animation->tracks;
            tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                        [&](const Track& t) { return t.view == view && t.property == property; }),
                         tracks.end());
        }
        for (auto& open : m_open) {
            auto& tracks = open.animation->tracks;
            tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                        [&](const Track& t) { return t.view == view && t.property == property; }),
                         tracks.end());
        }
    }

    QRectF presentationFrame(QWidget* view) const
    {
        // While a frame track moves the view, its geometry is what the screen shows; otherwise the
        // model frame is used.
        if (findTrack(view, Property::Frame))
            return QRectF(view->geometry());
        return modelFrame(view);
    }

    double presentationAlpha(QWidget* view) const
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
        // With an alpha track, the effect's opacity is what shows, and no effect means
        // presentAlpha left the view fully opaque.
        if (findTrack(view, Property::Alpha))
            return effect ? effect->opacity() : 1.0;
        return modelAlpha(view);
    }

    static void applyEnd(Track& track)
    {
        if (!track.view)
            return;
        if (track.property == Property::Frame)
            presentFrame(track.view, track.toFrame);
        else
            presentAlpha(track.view, track.toAlpha);
    }

    // Progress is the eased value; presentAlpha clamps the interpolated alpha again.
    static void applyAt(Track& track, double progress)
    {
        if (!track.view)
            return;
        if (track.property == Property::Frame)
            presentFrame(track.view, lerp(track.fromFrame, track.toFrame, progress));
        else
            presentAlpha(track.view, track.fromAlpha + (track.toAlpha - track.fromAlpha) * progress);
    }

    static void complete(Running& animation, bool finished)
    {
        // Every track shows its end value before the completion runs, so the completion sees the
        // views at their targets.
        for (Track& track : animation.tracks)
            applyEnd(track);
        if (animation.completion)
            animation.completion(finished);
    }

    // Running animations always have a tick pending. When it is gone
    // without having run, the time source they were timed by went away (a
    // test's ManualTime): they jump to their end rather than hang.
    void resetIfTimeSourceChanged()
    {
        // Nothing is done inside the tick itself, because tick() cancels m_tick on purpose.
        // Nothing is done either when no animation runs or while a tick is still pending.
        if (m_tickRunning || m_running.empty() || m_tick.isPending())
            return;
        finishAll(true);
    }

    void scheduleTick()
    {
        if (m_running.empty())
            return;
        // The next tick is at most one frame away, earlier if an animation ends sooner, and never
        // in the past. At now 1000 with one animation ending at 1005, the wait is 5 ms.
        const qint64 now = Clock::shared().nowMs();
        qint64 next = now + kFrameIntervalMs;
        for (const auto& animation : m_running)
            next = std::min(next, std::max(now, animation->endMs()));
        // A pending tick at or before that time is kept; a later one is replaced.
        if (m_tick.isPending() && m_tickAt <= next)
            return;
        m_tickAt = next;
        m_tick.schedule(std::chrono::milliseconds(next - now), [this] {
            // This flag marks the window in which m_tick is cancelled on purpose, so
            // resetIfTimeSourceChanged leaves the animations alone.
            m_tickRunning = true;
            tick();
            m_tickRunning = false;
        });
    }

    void tick()
    {
        m_tick.cancel(); // this run is the pending tick; a new one may follow
        const qint64 now = Clock::shared().nowMs();
        std::vector<std::unique_ptr<Running>> done;
        for (auto it = m_running.begin(); it != m_running.end();) {
            Running& animation = **it;
            // Animations at or past their end are collected and completed after the loop.
            // Completions then run while m_running is consistent and cannot disturb the iteration.
            if (now >= animation.endMs()) {
                done.push_back(std::move(*it));
                it = m_running.erase(it);
                continue;
            }
            // Before the delay has passed, elapsed is negative and the tracks stay put. Because
            // now < endMs here, durationMs is above zero and elapsed is below it. Start 0, delay
            // 100 and duration 200 at now 200 give elapsed 100, which is linear progress 0.5.
            const qint64 elapsed = now - animation.startMs - animation.delayMs;
            if (elapsed >= 0) {
                const double progress = animation.curve.valueForProgress(double(elapsed) / animation.durationMs);
                for (Track& track : animation.tracks)
                    applyAt(track, progress);
            }
            ++it;
        }
        for (auto& animation : done)
            complete(*animation, true);
        // The next tick is planned from whatever still runs; with nothing left, none is set.
        scheduleTick();
    }

    std::vector<Transaction> m_open;
    std::vector<std::unique_ptr<Running>> m_running;
    AnimationId m_lastId = 0;
    ScheduledTask m_tick;
    qint64 m_tickAt = 0;
    bool m_tickRunning = false;
};

} // namespace

AnimationId animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& animations,
                    std::function<void(bool)> completion)
{
    Animator& animator = Animator::instance();
    // Begin, run the block, commit: every change made inside the block attaches to this id.
    // Without a block, an animation with a duration just waits and then completes.
    const AnimationId id = animator.begin(duration, delay, curve, std::move(completion));
    if (animations)
        animations();
    animator.commit();
    return id;
}

void finishAnimation(AnimationId id)
{
    Animator::instance().finish(id);
}

void finishAllAnimations()
{
    // Passes false, so completions learn they were cut short.
    Animator::instance().finishAll(false);
}

bool isAnimationRunning(AnimationId id)
{
    return Animator::instance().isRunning(id);
}

bool hasRunningAnimation(const QWidget* view)
{
    return view && Animator::instance().animates(view);
}

void setFrame(QWidget* view, const QRectF& frame)
{
    // Null views are ignored; for a null view, frame() gives an empty rectangle and alpha() gives
    // 0.
    if (view)
        Animator::instance().setFrame(view, frame);
}

QRectF frame(const QWidget* view)
{
    return view ? Animator::instance().modelFrame(view) : QRectF();
}

void setAlpha(QWidget* view, double alpha)
{
    if (view)
        Animator::instance().setAlpha(view, alpha);
}

double alpha(const QWidget* view)
{
    return view ? Animator::instance().modelAlpha(view) : 0.0;
}

} // namespace platform
