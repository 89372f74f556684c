#pragma once
// The platform's blur-effect view: it shows a blurred copy of what lies
// behind it (its ancestors' own painting and the views stacked below it,
// never the views in front) under a light or dark tint.
//
// Widgets cannot sample what is painted behind them, so the view renders
// that part of the window into an image of its own and blurs it. It takes
// a new copy when it is shown, moved or resized, and when a view behind it
// repaints, is shown or is hidden, at most once per display frame; after a repaint behind only
// the repainted part is looked at again, and the blur is redone only when
// that part shows something else. Main thread only.
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace platform {

class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    enum class BlurStyle { ExtraLight, Light, Dark };

    explicit VisualEffectView(BlurStyle style, QWidget* parent = nullptr);
    ~VisualEffectView() override;

    BlurStyle blurStyle() const { return m_style; }
    QColor tintColor() const;

    // The blurred copy of what lies behind, as last taken (null before the
    // first), and how many copies were taken (a look behind that finds
    // the same picture takes none).
    QImage backdrop() const { return m_backdrop; }
    int backdropCount() const { return m_backdropCount; }

    // Takes a new copy now instead of at the next frame.
    void refreshBackdrop();
    // The pixels of what lies behind that the copies looked at so far:
    // the whole view for a full look, the repainted part otherwise.
    qint64 pixelsLookedAt() const { return m_pixelsLookedAt; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void scheduleWholeRefresh();
    bool liesBehind(const QWidget* widget) const;
    enum class Look { Unchanged, Changed, NotPossible };
    Look lookAtWhole();
    Look lookAtPart(const QRect& part);
    QImage renderBehind(const QRect& part) const;

    BlurStyle m_style;
    QImage m_behind;
    QImage m_backdrop;
    int m_backdropCount = 0;
    qint64 m_pixelsLookedAt = 0;
    // What was repainted behind since the last look, in this view's
    // coordinates, unless the whole view is to be looked at again.
    QRect m_changed;
    bool m_wholeChanged = true;
    QTimer m_refreshTimer;
};

} // namespace platform
