/*
 * Widget that paints either a still image or, while its timer runs, one frame from a list.
 * shownImage decides which, and both sizeHint and paintEvent go through it. The timer's callback
 * advanceFrame steps the frame index and stops after the repeat count. paintEvent places the
 * picture according to the content mode and may clip it to rounded corners.
 */
#include "platform/ui/ImageView.h"

#include "platform/Timer.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events pass through to the widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::ImageView(const Image& image, QWidget* parent)
    : ImageView(parent)
{
    setImage(image);
}

ImageView::~ImageView() = default;

void ImageView::setImage(const Image& image)
{
    // Only a change of size asks the layout again; a same-size image just repaints.
    const bool sizeChanged = image.size() != m_image.size();
    m_image = image;
    if (sizeChanged)
        updateGeometry();
    update();
}

void ImageView::setImageNamed(const QString& name)
{
    setImage(Image::named(name));
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

void ImageView::setAnimationImages(const QList<Image>& images)
{
    // Replacing the frames while playing restarts from frame 0 with the new list; an empty list
    // leaves it stopped.
    const bool wasAnimating = isAnimating();
    if (wasAnimating)
        stopAnimating();
    m_animationImages = images;
    if (wasAnimating && !images.isEmpty())
        startAnimating();
    update();
}

void ImageView::setAnimationDuration(double seconds)
{
    // Negative durations become 0, which means the default rate.
    m_animationDuration = std::max(0.0, seconds);
}

void ImageView::setAnimationRepeatCount(int count)
{
    // Negative counts become 0, which means playing until stopped.
    m_repeatCount = std::max(0, count);
}

void ImageView::startAnimating()
{
    if (m_animationImages.isEmpty() || isAnimating())
        return;
    // Example: 10 frames over 2 s gives 0.2 s a frame; with duration 0 it is 1/30 s.
    const double frameSeconds = m_animationDuration > 0 ? m_animationDuration / m_animationImages.size() : 1.0 / 30;
    m_frame = 0;
    m_passes = 0;
    // Held in m_timer; stopAnimating resets it, and the view's destruction drops it.
    m_timer = Timer::scheduledTimer(frameSeconds, true, [this](Timer&) { advanceFrame(); });
    update();
}

void ImageView::stopAnimating()
{
    // Without a timer this does nothing; stopping rewinds to frame 0.
    if (!m_timer)
        return;
    m_timer.reset();
    m_frame = 0;
    update();
}

bool ImageView::isAnimating() const
{
    // A timer that exists but is no longer valid does not count as animating.
    return m_timer && m_timer->isValid();
}

void ImageView::advanceFrame()
{
    if (m_animationImages.isEmpty()) {
        stopAnimating();
        return;
    }
    // A pass ends on the tick after the last frame. Example: 3 frames, repeat count 2, shows
    // 0,1,2,0,1,2 and then stops.
    if (m_frame + 1 >= m_animationImages.size()) {
        ++m_passes;
        if (m_repeatCount > 0 && m_passes >= m_repeatCount) {
            stopAnimating();
            return;
        }
        m_frame = 0;
    } else {
        ++m_frame;
    }
    update();
}

const Image& ImageView::shownImage() const
{
    // The index check keeps a frame index out of range from being read.
    if (isAnimating() && m_frame < m_animationImages.size())
        return m_animationImages[m_frame];
    return m_image;
}

QSize ImageView::sizeHint() const
{
    const QSizeF size = shownImage().size();
    // Fractional sizes are rounded up so that the picture fits.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void ImageView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    const Image& image = shownImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    const QRectF bounds(rect());
    const QSizeF natural = image.size();
    QRectF target = bounds;
    // An image with empty natural size is drawn over the whole bounds.
    if (!natural.isEmpty()) {
        switch (m_contentMode) {
        case ContentMode::ScaleToFill:
            break;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // Example: bounds 200×100, image 100×100: sx 2, sy 1; Fit scales by 1 to a centred
            // 100×100, Fill by 2 to a centred 200×200 that spills out.
            const double sx = bounds.width() / natural.width();
            const double sy = bounds.height() / natural.height();
            const double s = m_contentMode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const QSizeF size = natural * s;
            target = QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
            break;
        }
        case ContentMode::Center:
            target = QRectF(bounds.center() - QPointF(natural.width() / 2, natural.height() / 2), natural);
            break;
        }
    }
    // The rounded clip also trims the Fill overflow; without a radius, only Fill needs a clip to
    // the bounds.
    if (m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(rounded);
    } else if (m_contentMode == ContentMode::ScaleAspectFill) {
        painter.setClipRect(bounds);
    }
    image.draw(painter, target);
}

} // namespace platform
