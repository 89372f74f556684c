/*
 * Text widget whose measuring and drawing both rest on layoutText. That method breaks the text
 * into display lines for a width, keeps explicit newlines, applies the line limit and cuts the
 * last line with an ellipsis. sizeHint, heightForWidth, displayedLines, isTruncated and paintEvent
 * all call it, so the size asked for matches what is drawn. Setters store their value and repaint;
 * those that change the size also call updateGeometry. Lines are drawn one lineHeight apart,
 * centred vertically, with an optional shadow drawn before them.
 */
#include "platform/ui/Label.h"

#include "platform/Fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace platform {

Label::Label(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events pass through; the default font is the 17-point system font.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget::setFont(systemFont(17));
}

Label::Label(const QString& text, QWidget* parent)
    : Label(parent)
{
    setText(text);
}

void Label::setText(const QString& text)
{
    // Setting the same text does nothing at all.
    if (m_text == text)
        return;
    // A count that changes every frame keeps its size most of the time:
    // the layouts around the label are asked again only when its size is
    // not what it was (for a wrapping label, at its width too).
    const QSize hintBefore = sizeHint();
    // Measured with the old text, to compare after the change.
    const int heightBefore = hasHeightForWidth() ? heightForWidth(width()) : 0;
    m_text = text;
    if (sizeHint() != hintBefore || (hasHeightForWidth() && heightForWidth(width()) != heightBefore))
        updateGeometry();
    update();
}

void Label::setFont(const QFont& font)
{
    // The font-change event this raises reaches changeEvent, which updates the geometry.
    QWidget::setFont(font);
}

void Label::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void Label::setHighlightedTextColor(const QColor& color)
{
    m_highlightedTextColor = color;
    update();
}

void Label::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QColor Label::shownTextColor() const
{
    // Without a valid highlighted colour, the normal colour shows even while highlighted.
    return m_highlighted && m_highlightedTextColor.isValid() ? m_highlightedTextColor : m_textColor;
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept; vertically the lines are always centred when painted.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setNumberOfLines(int lines)
{
    // Negative counts become 0, which means no line limit.
    m_numberOfLines = std::max(0, lines);
    updateGeometry();
    update();
}

void Label::setShadow(const TextShadow& shadow)
{
    m_shadow = shadow;
    update();
}

void Label::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void Label::setPreferredMaxLayoutWidth(double width)
{
    m_preferredMaxLayoutWidth = std::max(0.0, width);
    updateGeometry();
}

void Label::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

double Label::lineHeight() const
{
    // Rounded up so lines sit at whole-pixel spacing.
    return std::ceil(QFontMetricsF(font()).height());
}

Label::Layout Label::layoutText(double width) const
{
    Layout result;
    if (m_text.isEmpty())
        return result;
    const QFontMetricsF metrics(font());
    // Line breaks in the text count; everything else wraps by width.
    QString text = m_text;
    // The line separator makes QTextLayout break there.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // With one line or no width, newlines become spaces; the text is cut only for a positive width
    // it exceeds by more than 0.01.
    if (m_numberOfLines == 1 || width <= 0) {
        const QString oneLine = QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (width > 0 && metrics.horizontalAdvance(oneLine) > width + 0.01) {
            result.lines << metrics.elidedText(oneLine, Qt::ElideRight, width);
            result.truncated = true;
        } else {
            result.lines << oneLine;
        }
        return result;
    }
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    QList<double> naturalWidths;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Each line is wrapped at the given width.
        line.setLineWidth(width);
        spans << qMakePair(line.textStart(), line.textLength());
        naturalWidths << line.naturalTextWidth();
    }
    layout.endLayout();
    // A limit of 0 keeps every line.
    const int limit = m_numberOfLines > 0 ? m_numberOfLines : int(spans.size());
    for (int i = 0; i < spans.size() && i < limit; ++i) {
        QString line = text.mid(spans[i].first, spans[i].second);
        // Example: a limit of 2 with 4 wrapped lines: the second line takes all the text from its
        // start, newlines made spaces, and is cut to the width.
        if (i == limit - 1 && i + 1 < spans.size()) {
            // The rest of the text goes into the last line, cut.
            QString rest = text.mid(spans[i].first);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            line = metrics.elidedText(rest, Qt::ElideRight, width);
            result.truncated = true;
            // The cut line's width replaces the wrapped one, so widest matches what is drawn.
            naturalWidths[i] = metrics.horizontalAdvance(line);
        }
        result.widest = std::max(result.widest, naturalWidths[i]);
        // Trailing spaces left by wrapping are dropped, except on the final line of the text.
        line.remove(QChar::LineSeparator);
        while (line.endsWith(QLatin1Char(' ')) && i + 1 < spans.size())
            line.chop(1);
        result.lines << line;
    }
    return result;
}

QStringList Label::displayedLines(double width) const
{
    // A negative width means the widget's current width.
    return layoutText(width < 0 ? this->width() : width).lines;
}

bool Label::isTruncated(double width) const
{
    return layoutText(width < 0 ? this->width() : width).truncated;
}

QSize Label::sizeHint() const
{
    const QFontMetricsF metrics(font());
    if (m_text.isEmpty())
        return QSize(0, 0);
    if (m_numberOfLines == 1) {
        const QString oneLine = QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QSize(int(std::ceil(metrics.horizontalAdvance(oneLine))), int(lineHeight()));
    }
    double width = m_preferredMaxLayoutWidth;
    // Without a preferred width the wrap width is very large, so lines break only at newlines.
    if (width <= 0)
        width = std::numeric_limits<int>::max() / 4;
    // Measured as the wrapping measures, so that a label given its hinted
    // width keeps its lines (font metrics can come out a point narrower).
    const Layout layout = layoutText(width);
    // Example: 3 lines at line height 21 give a hint 63 high.
    return QSize(int(std::ceil(layout.widest)), int(lineHeight() * layout.lines.size()));
}

int Label::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    return int(lineHeight() * layoutText(width).lines.size());
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A fully transparent background is skipped.
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    const Layout layout = layoutText(width());
    if (layout.lines.isEmpty())
        return;
    const double lh = lineHeight();
    const double total = lh * layout.lines.size();
    auto drawLines = [&](QPainter& target) {
        target.setFont(font());
        // Centred block: a widget 100 high with 42 of text starts at y 29.
        double y = (height() - total) / 2;
        for (const QString& line : layout.lines) {
            target.drawText(QRectF(0, y, width(), lh), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, line);
            y += lh;
        }
    };
    if (!m_shadow.isNull()) {
        // The key joins the lines, font, size and alignment, with NUL separators between the
        // lines.
        const QString key = layout.lines.join(QChar(0)) + QChar(0) + font().key()
            + QStringLiteral("%1 %2 %3").arg(width()).arg(height()).arg(int(m_alignment));
        // The shadow is drawn first, so the text lands on top of it.
        m_shadow.draw(painter, size(), devicePixelRatioF(), key, drawLines);
    }
    // The text colour is set only on the main painter; the shadow draws with its own.
    painter.setPen(shownTextColor());
    drawLines(painter);
}

} // namespace platform
