#include "platform/ui/VisualEffectView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Set while a view renders what lies behind it: the paints that rendering
// causes are not changes of the content.
bool s_capturing = false;

constexpr int kRefreshIntervalMs = 16;
// The copy is blurred at a quarter of its size, with three box passes:
// close to a Gaussian of about 12 points, at a small cost.
constexpr int kDownscale = 4;
constexpr int kBoxRadius = 2;
constexpr int kBoxPasses = 3;

// One box pass along rows (step 1) or columns (step = the row length) of
// a 32-bit image, each of the four channels on its own, edges clamped.
void boxPass(uchar* bits, int lines, int length, int lineStride, int step, int radius)
{
    std::vector<uchar> line(std::size_t(length) * 4);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        uchar* first = bits + std::size_t(l) * lineStride;
        for (int i = 0; i < length; ++i)
            std::copy_n(first + std::size_t(i) * step * 4, 4, &line[std::size_t(i) * 4]);
        for (int c = 0; c < 4; ++c) {
            auto at = [&](int i) { return int(line[std::size_t(std::clamp(i, 0, length - 1)) * 4 + c]); };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i);
            for (int i = 0; i < length; ++i) {
                first[std::size_t(i) * step * 4 + c] = uchar(sum / window);
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
    }
}

QImage blurred(const QImage& source)
{
    const QSize smallSize(std::max(1, source.width() / kDownscale), std::max(1, source.height() / kDownscale));
    QImage small = source.scaled(smallSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int rowStride = int(small.bytesPerLine());
    for (int pass = 0; pass < kBoxPasses; ++pass) {
        boxPass(small.bits(), small.height(), small.width(), rowStride, 1, kBoxRadius);
        boxPass(small.bits(), small.width(), small.height(), 4, rowStride / 4, kBoxRadius);
    }
    QImage result = small.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

// Renders the part of `widget` under `area` (window coordinates) into the
// image, which covers `area`.
void renderPart(QImage& image, QWidget* widget, const QRect& area, QWidget::RenderFlags flags)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    const QRect source = QRect(area.topLeft() - at, area.size()) & widget->rect();
    if (source.isEmpty())
        return;
    widget->render(&image, source.topLeft() + at - area.topLeft(), QRegion(source), flags);
}

} // namespace

VisualEffectView::VisualEffectView(BlurStyle style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &VisualEffectView::refreshBackdrop);
}

VisualEffectView::~VisualEffectView()
{
    qApp->removeEventFilter(this);
}

QColor VisualEffectView::tintColor() const
{
    switch (m_style) {
    case BlurStyle::ExtraLight:
        return QColor(255, 255, 255, 204);
    case BlurStyle::Light:
        return QColor(248, 248, 248, 153);
    case BlurStyle::Dark:
        return QColor(28, 28, 28, 190);
    }
    return {};
}

void VisualEffectView::refreshBackdrop()
{
    m_refreshTimer.stop();
    const QRect changed = std::exchange(m_changed, QRect()) & rect();
    const bool whole = std::exchange(m_wholeChanged, false) || changed.isEmpty();
    if (!isVisible() || width() <= 0 || height() <= 0)
        return;
    Look look = whole ? Look::NotPossible : lookAtPart(changed);
    if (look == Look::NotPossible)
        look = lookAtWhole();
    if (look == Look::Unchanged)
        return;
    m_backdrop = blurred(m_behind);
    ++m_backdropCount;
    // The copy covers every pixel, so nothing behind needs painting with
    // the view: a repaint of the view alone can't look like a change behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

// Views in front that are not opaque make their ancestors repaint the
// same picture under them: when what lies behind is what it was, the copy
// stands and the blur, the costly part, is skipped.
VisualEffectView::Look VisualEffectView::lookAtWhole()
{
    QImage behind = renderBehind(rect());
    m_pixelsLookedAt += qint64(behind.width()) * behind.height();
    if (!m_backdrop.isNull() && behind == m_behind)
        return Look::Unchanged;
    m_behind = std::move(behind);
    return Look::Changed;
}

// Looks again at the part repainted behind only, and takes it into the
// copy of what lies behind when it changed. Not possible without a copy of
// this size, or at a pixel ratio that does not map points to whole pixels.
VisualEffectView::Look VisualEffectView::lookAtPart(const QRect& part)
{
    const qreal ratio = devicePixelRatioF();
    if (m_backdrop.isNull() || ratio != std::round(ratio)
        || m_behind.size() != (QSizeF(size()) * ratio).toSize() || m_behind.devicePixelRatio() != ratio)
        return Look::NotPossible;
    const QImage behind = renderBehind(part);
    m_pixelsLookedAt += qint64(behind.width()) * behind.height();
    const QRect pixels(part.topLeft() * int(ratio), behind.size());
    if (behind == m_behind.copy(pixels))
        return Look::Unchanged;
    QPainter painter(&m_behind);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(part.topLeft(), behind);
    return Look::Changed;
}

QImage VisualEffectView::renderBehind(const QRect& part) const
{
    QWidget* top = window();
    const QRect area(mapTo(top, part.topLeft()), part.size());
    const qreal ratio = devicePixelRatioF();
    QImage image((QSizeF(part.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    // From the window down to this view: each ancestor's own painting, then
    // its children stacked below the next ancestor, whole.
    std::vector<QWidget*> chain;
    for (QWidget* w = const_cast<VisualEffectView*>(this); w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.insert(chain.begin(), w);
    s_capturing = true;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        QWidget* ancestor = chain[i];
        renderPart(image, ancestor, area,
                   ancestor == top ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        for (QObject* child : ancestor->children()) {
            if (child == chain[i + 1])
                break;
            auto* sibling = qobject_cast<QWidget*>(child);
            if (sibling && !sibling->isWindow() && sibling->isVisible())
                renderPart(image, sibling, area, QWidget::DrawChildren);
        }
    }
    s_capturing = false;
    return image;
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_backdrop.isNull())
        painter.drawImage(rect(), m_backdrop);
    painter.fillRect(rect(), tintColor());
}

void VisualEffectView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
    scheduleWholeRefresh();
}

void VisualEffectView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    m_refreshTimer.stop();
}

void VisualEffectView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scheduleWholeRefresh();
}

void VisualEffectView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    scheduleWholeRefresh();
}

bool VisualEffectView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (s_capturing || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::Hide || type == QEvent::Show) {
        // A view behind that comes or goes changes the picture even when
        // nothing behind repaints: the area it leaves lies under this view,
        // which paints it all, so its parent is not asked to paint there.
        if (liesBehind(widget))
            scheduleWholeRefresh();
        return false;
    }
    if (type != QEvent::Paint && type != QEvent::Move && type != QEvent::Resize)
        return false;
    if (type != QEvent::Paint) {
        // An ancestor that moves or changes size carries this view along.
        if (widget->isAncestorOf(this))
            scheduleWholeRefresh();
        return false;
    }
    if (!liesBehind(widget))
        return false;
    const QPoint offset = widget->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    const QRect painted = static_cast<QPaintEvent*>(event)->rect().translated(offset);
    const QRect changed = painted & rect();
    if (!changed.isEmpty()) {
        m_changed |= changed;
        scheduleRefresh();
    }
    return false;
}

void VisualEffectView::scheduleRefresh()
{
    if (isVisible() && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void VisualEffectView::scheduleWholeRefresh()
{
    m_wholeChanged = true;
    scheduleRefresh();
}

bool VisualEffectView::liesBehind(const QWidget* widget) const
{
    if (widget == this || widget->window() != window() || isAncestorOf(widget))
        return false;
    if (widget->isAncestorOf(this))
        return true;
    // Below the nearest common ancestor, the branch that comes first among
    // its children is stacked below the other.
    const QWidget* theirs = widget;
    while (theirs->parentWidget() && !theirs->parentWidget()->isAncestorOf(this))
        theirs = theirs->parentWidget();
    const QWidget* common = theirs->parentWidget();
    if (!common)
        return false;
    const QWidget* mine = this;
    while (mine->parentWidget() != common)
        mine = mine->parentWidget();
    const QObjectList& children = common->children();
    return children.indexOf(const_cast<QWidget*>(theirs)) < children.indexOf(const_cast<QWidget*>(mine));
}

} // namespace platform
