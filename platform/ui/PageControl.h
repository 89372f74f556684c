#pragma once
// The platform's page dots: one dot per page, the current one in its own
// colour, or drawn with two images (the current page's and the others').
// A tap on the left or right half moves one page and reports valueChanged.
#include "platform/ui/Image.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace platform {

class PageControl : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDotDiameter = 7;
    static constexpr double kDotSpacing = 9;

    explicit PageControl(QWidget* parent = nullptr);

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);

    QColor pageIndicatorTintColor() const { return m_tint; }
    void setPageIndicatorTintColor(const QColor& color);
    QColor currentPageIndicatorTintColor() const { return m_currentTint; }
    void setCurrentPageIndicatorTintColor(const QColor& color);
    // Dots drawn with images instead of colours.
    void setPageIndicatorImage(const Image& image);
    void setCurrentPageIndicatorImage(const Image& image);
    std::optional<Image> pageIndicatorImage() const { return m_image; }
    std::optional<Image> currentPageIndicatorImage() const { return m_currentImage; }

    // The size the dots of that many pages need.
    QSizeF sizeForNumberOfPages(int pages) const;
    // Where the dot of the page is drawn.
    QRectF dotRect(int page) const;
    QSize sizeHint() const override;

signals:
    void valueChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QSizeF dotSize() const;
    void updateVisibility();

    int m_pages = 0;
    int m_current = 0;
    bool m_hidesForSinglePage = false;
    QColor m_tint = QColor(255, 255, 255, 128);
    QColor m_currentTint = Qt::white;
    std::optional<Image> m_image;
    std::optional<Image> m_currentImage;
};

} // namespace platform
