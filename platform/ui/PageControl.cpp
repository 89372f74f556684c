/*
 * Draws one dot per page in a row centred in the widget, with the current page's dot in its own
 * tint or image. A release on the left or right half becomes a one-page step, which is reported
 * through valueChanged. The setters keep the page count and current page in range, and
 * setNumberOfPages and setHidesForSinglePage together decide visibility. Layout, sizeHint and
 * painting all work from one dot size.
 */
#include "platform/ui/PageControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace platform {

PageControl::PageControl(QWidget* parent)
    : QWidget(parent)
{
}

void PageControl::setNumberOfPages(int pages)
{
    // Negative counts become 0. The current page is pulled back into 0..pages-1, or 0 with no
    // pages, so going from 5 pages to 3 with page 4 current leaves page 2 current.
    m_pages = std::max(0, pages);
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    updateVisibility();
    update();
}

void PageControl::setCurrentPage(int page)
{
    // Emits nothing, since only a tap emits valueChanged; 7 with 3 pages becomes 2.
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    updateVisibility();
}

void PageControl::updateVisibility()
{
    // While hiding is off, visibility is left untouched, so turning it off does not show a hidden
    // widget.
    if (m_hidesForSinglePage)
        setVisible(m_pages > 1);
}

void PageControl::setPageIndicatorTintColor(const QColor& color)
{
    m_tint = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& color)
{
    m_currentTint = color;
    update();
}

void PageControl::setPageIndicatorImage(const Image& image)
{
    m_image = image;
    update();
}

void PageControl::setCurrentPageIndicatorImage(const Image& image)
{
    m_currentImage = image;
    update();
}

QSizeF PageControl::dotSize() const
{
    // Only the non-current image sets the size; the current page's image is drawn into a rectangle
    // of this same size.
    if (m_image && !m_image->isNull() && !m_image->isPlaceholder())
        return m_image->size();
    return QSizeF(kDotDiameter, kDotDiameter);
}

QSizeF PageControl::sizeForNumberOfPages(int pages) const
{
    const QSizeF dot = dotSize();
    if (pages <= 0)
        return QSizeF(0, dot.height());
    // With the default dot, 3 pages give 3*7 + 2*9 = 39 wide and 7 high.
    return QSizeF(pages * dot.width() + (pages - 1) * kDotSpacing, dot.height());
}

QRectF PageControl::dotRect(int page) const
{
    const QSizeF dot = dotSize();
    const QSizeF all = sizeForNumberOfPages(m_pages);
    // Goes negative when the widget is narrower than the row, so the outer dots overflow both
    // sides equally.
    const double left = (width() - all.width()) / 2;
    return QRectF(left + page * (dot.width() + kDotSpacing), (height() - dot.height()) / 2, dot.width(), dot.height());
}

QSize PageControl::sizeHint() const
{
    return sizeForNumberOfPages(m_pages).toSize();
}

void PageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int page = 0; page < m_pages; ++page) {
        const QRectF rect = dotRect(page);
        const bool current = page == m_current;
        const std::optional<Image>& image = current ? m_currentImage : m_image;
        // An image that is set but null falls back to the tint colour for that dot.
        if (image && !image->isNull()) {
            image->draw(painter, rect);
            continue;
        }
        painter.setBrush(current ? m_currentTint : m_tint);
        painter.drawEllipse(rect);
    }
}

void PageControl::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from the parent, so this widget also receives the matching
    // release.
    event->accept();
}

void PageControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pages <= 0 || !rect().contains(event->position().toPoint()))
        return;
    // Left half steps back, right half forward; at the first or last page the step is dropped and
    // nothing is emitted.
    const int page = event->position().x() < width() / 2.0 ? m_current - 1 : m_current + 1;
    if (page < 0 || page >= m_pages)
        return;
    setCurrentPage(page);
    emit valueChanged(page);
}

} // namespace platform
