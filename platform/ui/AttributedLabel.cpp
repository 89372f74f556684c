/*
 * Lays out and paints an AttributedString. lines() splits the text at newlines and measures each
 * line's width and its tallest ascent and descent over its runs. sizeHint sums these measures into
 * a box. paintEvent centres that block vertically and draws each run in turn along its line's
 * baseline.
 */
#include "platform/ui/AttributedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

AttributedLabel::AttributedLabel(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events go to whatever lies beneath, such as a button the label titles.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AttributedLabel::setAttributedText(const AttributedString& text)
{
    // Equal text skips the relayout and repaint.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void AttributedLabel::setTextAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped because the block is always centred vertically.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QList<AttributedLabel::Line> AttributedLabel::lines() const
{
    QList<Line> result;
    const QString& text = m_text.string();
    int start = 0;
    // The `<=` makes a trailing newline yield a final empty line, and an empty text yield one
    // empty line: "ab\n" gives lines (0,2) and (3,0).
    while (start <= text.size()) {
        int end = int(text.indexOf(QLatin1Char('\n'), start));
        if (end < 0)
            end = int(text.size());
        Line line{start, end - start};
        // An empty line is as high as the font at its start would make it.
        const QFontMetricsF empty(m_text.fontAt(std::min(start, int(text.size()) - 1)));
        line.ascent = empty.ascent();
        line.descent = empty.descent();
        for (const AttributedString::Run& run : m_text.runs(line.start, line.length)) {
            const QFontMetricsF metrics(run.font);
            line.width += metrics.horizontalAdvance(text.mid(run.start, run.length));
            line.ascent = std::max(line.ascent, metrics.ascent());
            line.descent = std::max(line.descent, metrics.descent());
        }
        result.append(line);
        // Skips the newline itself.
        start = end + 1;
    }
    return result;
}

QSize AttributedLabel::sizeHint() const
{
    // An empty text has no size, even though lines() would report one empty line for it.
    if (m_text.isEmpty())
        return QSize(0, 0);
    double width = 0;
    double height = 0;
    for (const Line& line : lines()) {
        width = std::max(width, line.width);
        height += line.ascent + line.descent;
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void AttributedLabel::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<Line> all = lines();
    double blockHeight = 0;
    for (const Line& line : all)
        blockHeight += line.ascent + line.descent;
    // This is negative when the text is taller than the label, so the lines overflow equally above
    // and below.
    double top = (height() - blockHeight) / 2;
    const QString& text = m_text.string();
    for (const Line& line : all) {
        double x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - line.width) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - line.width;
        const double baseline = top + line.ascent;
        for (const AttributedString::Run& run : m_text.runs(line.start, line.length)) {
            const QString stretch = text.mid(run.start, run.length);
            painter.setFont(run.font);
            painter.setPen(run.color);
            painter.drawText(QPointF(x, baseline), stretch);
            // Each run starts where the previous run's advance ended.
            x += QFontMetricsF(run.font).horizontalAdvance(stretch);
        }
        top += line.ascent + line.descent;
    }
}

} // namespace platform
