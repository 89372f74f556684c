#pragma once
// The like area of a live room and of a replay: a transparent view that a
// listener taps to like, out of which hearts pop and fly upward along
// random curves, fading before they go.
//
//     auto* likes = new BLClikLikeView(isAnchor);
//     likes->setWidth(120);            // the area the hearts fly in,
//     likes->setHeight(200);           // not taken from the frame
//     likes->setDelegate(this);        // optional
//     likes->createALikeView();        // a heart without a tap
//
// A tap reports likeViewCliked to the delegate; on a listener's view it
// also releases a heart (the host gets none). Each heart lives 2.0 s: it
// pops to full size in 0.1 s, flies from the bottom centre to the top edge
// along one quadratic curve (its centre on the curve), starts fading at
// 1.5 s, is transparent from 1.9 s and is removed when its flight ends.
// Hearts end in the order they started.
//
// Threads: main thread only. The view draws all its hearts itself, in one
// paint per frame: a heart is a picture and a path, not a widget. The
// flights are driven by one frame timer on the shared Scheduler and Clock
// (tests advance a ManualTime), running only while hearts are in the air.
// The random source is replaceable for tests.
#include "BLUI/Live/BLClikLikeViewDelegate.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

class BLClikLikeView : public platform::View {
    Q_OBJECT
public:
    static constexpr int kHeartPictureCount = 12;
    static constexpr double kFlightSeconds = 2.0;
    static constexpr double kPopSeconds = 0.1;
    static constexpr double kFadeStartSeconds = 1.5;
    static constexpr double kFadeSeconds = 0.4;
    static constexpr double kFrameSeconds = 1.0 / 30;

    // A change of one value over time, counted from the heart's start:
    // from `fromValue` at `beginSeconds` to `toValue` after
    // `durationSeconds`, straight in between, held before and after.
    struct HeartAnimation {
        double beginSeconds;
        double durationSeconds;
        double fromValue;
        double toValue;
        double valueAt(double elapsedSeconds) const;
    };
    // The three animations every heart shares: the pop (its scale), the
    // fade (its opacity, from 1.5 s) and the flight (how far along its
    // path).
    static constexpr HeartAnimation theAnimation{0, kPopSeconds, 0.0, 1.0};
    static constexpr HeartAnimation fadeInAnimation{kFadeStartSeconds, kFadeSeconds, 1.0, 0.0};
    static constexpr HeartAnimation flyAnimation{0, kFlightSeconds, 0.0, 1.0};

    // One heart: its picture (an index into allLikeImageViewArrays) at its
    // full size, and its path in the view's coordinates, from the start
    // through the control point's pull to the end on the top edge.
    struct Flight {
        int pictureIndex = 0;
        QSizeF size;
        QPointF start;
        QPointF control;
        QPointF end;
        qint64 startMs = 0;

        // Where the heart is and how opaque, that long after it started:
        // its centre on the curve, popping to full size, then fading.
        QRectF frameAt(double elapsedSeconds) const;
        double alphaAt(double elapsedSeconds) const;
    };
    using RandomSource = std::function<quint32()>;

    explicit BLClikLikeView(bool isAnchor, QWidget* parent = nullptr);
    ~BLClikLikeView() override;
    static BLClikLikeView* initIsAnchor(bool isAnchor) { return new BLClikLikeView(isAnchor); }

    void createALikeView();

    // The heart area (QWidget's width() and height() stay the frame's).
    void setWidth(double width) { m_width = width; }
    void setHeight(double height) { m_height = height; }
    double areaWidth() const { return m_width; }
    double areaHeight() const { return m_height; }
    void setDelegate(BLClikLikeViewDelegate* delegate) { m_delegate = delegate; }
    BLClikLikeViewDelegate* delegate() const { return m_delegate.get(); }
    bool isAnchor() const { return m_isAnchor; }

    // The hearts in the air, oldest first, with their paths.
    const QList<Flight>& heartArray() const { return m_heartArray; }
    // A heart's frame in the view and its opacity now.
    QRectF heartFrame(const Flight& flight) const;
    double heartAlpha(const Flight& flight) const;
    const QList<platform::Image>& allLikeImageViewArrays() const { return m_allLikeImageViewArrays; }
    double newHeartWidth() const { return m_newHeartWidth; }
    double newHeartHeight() const { return m_newHeartHeight; }
    void setRandomSource(RandomSource random) { m_random = std::move(random); }

    // The end of the oldest heart's flight: it leaves the view.
    void animationDidStop();

    // a modulo b, 0 when b is not positive (a zero area gives no offset).
    static quint32 randomBelow(quint32 random, qint64 bound);

signals:
    // Each frame that moved the hearts: what changes as often beside them
    // (a like count) changes in the same turn, and the screen is painted
    // once for both.
    void frameAdvanced();

protected:
    // A touch on the area is the area's: it never reaches the room's
    // content behind (which would count the like twice).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tapped();
    void ensureFrameTimer();
    void advanceFlights();
    double secondsInAir(const Flight& flight, qint64 nowMs) const;
    // What the hearts cover now and covered at the last paint, in whole
    // points outward.
    QRect heartsArea(qint64 nowMs) const;
    const QImage& sprite(int pictureIndex);

    bool m_isAnchor = false;
    platform::WeakDelegate<BLClikLikeViewDelegate> m_delegate;
    QList<Flight> m_heartArray;
    QList<platform::Image> m_allLikeImageViewArrays;
    double m_newHeartWidth = 0;
    double m_newHeartHeight = 0;
    double m_width = 0;
    double m_height = 0;
    RandomSource m_random;
    std::unique_ptr<platform::Timer> m_frameTimer;
    // What the last frame painted, repainted with the next one.
    QRect m_paintedArea;
    // Each picture drawn once at full size for the screen's pixels, so that
    // a frame only copies them.
    QList<QImage> m_sprites;
};
