/*
 * Draws a plain-text label with one tappable UTF-16 range and turns mouse presses on that range
 * into linkTapped(). Painting, hit-testing, linkRect and the size hints each rebuild a QTextLayout
 * through makeLayout with the same font, alignment and line mode, so what is drawn and what is
 * hit-tested agree; no layout is kept between calls. The range is clamped into the text whenever
 * either changes. Press, move and release keep m_pressed, which paintEvent turns into the
 * highlight behind the range.
 */
#include "platform/ui/LinkLabel.h"

#include "platform/Fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Stands in for "no width": makeLayout uses it when the width is not positive, and sizeHint lays
// out at it so lines end only at newlines.
constexpr double kUnboundedWidth = std::numeric_limits<int>::max() / 4;

} // namespace

LinkLabel::LinkLabel(QWidget* parent)
    : QWidget(parent)
{
    // Goes through QWidget::setFont, so the FontChange that changeEvent handles also fires for the
    // default font.
    QWidget::setFont(systemFont(17));
}

LinkLabel::~LinkLabel() = default;

void LinkLabel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    // Re-clamps the kept range to the new text: range {5,10} becomes {5,3} for an 8-character text
    // and {3,0}, no link, for a 3-character one.
    setLinkRange(m_linkRange);
    updateGeometry();
    update();
}

void LinkLabel::setLinkRange(const TextRange& range)
{
    const int size = int(m_text.size());
    // A negative length counts as 0 and the start is clamped first: range {-2,5} on a 10-character
    // text gives start 0, end clamp(3,0,10)=3, so {0,3}.
    const int start = std::clamp(range.location, 0, size);
    const int end = std::clamp(range.location + std::max(0, range.length), start, size);
    m_linkRange = TextRange{start, end - start};
    update();
}

void LinkLabel::setFont(const QFont& font)
{
    // The FontChange this sends reaches changeEvent, which updates geometry and repaints.
    QWidget::setFont(font);
}

void LinkLabel::setShadow(const TextShadow& shadow)
{
    m_shadow = shadow;
    update();
}

void LinkLabel::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void LinkLabel::setLinkColor(const QColor& color)
{
    m_linkColor = color;
    update();
}

void LinkLabel::setHighlightColor(const QColor& color)
{
    m_highlightColor = color;
    update();
}

void LinkLabel::setTextAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped because makeLayout centres the text vertically itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void LinkLabel::setNumberOfLines(int lines)
{
    // Any value but 1 means unlimited wrapping: 2 becomes 0.
    m_numberOfLines = lines == 1 ? 1 : 0;
    updateGeometry();
    update();
}

std::unique_ptr<QTextLayout> LinkLabel::layoutText(double width, double height) const
{
    return makeLayout(m_text, font(), m_alignment, m_numberOfLines == 1, width, height);
}

std::unique_ptr<QTextLayout> LinkLabel::makeLayout(const QString& text, const QFont& font, Qt::Alignment alignment,
                                                   bool oneLine, double width, double height)
{
    // Newlines become line separators so each one forces a break inside the single layout; the
    // swap keeps the length, so the range's UTF-16 indices still match.
    auto layout = std::make_unique<QTextLayout>(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font);
    QTextOption option;
    option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    // Lines are stacked at a fixed step of ceil(font height) rather than each line's own height: a
    // 20.4 font height gives a step of 21, so three lines end at y=63.
    const double lineWidth = width > 0 ? width : kUnboundedWidth;
    const double step = lineHeight(font);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += step;
    }
    layout->endLayout();
    // Centred vertically, as a label's text is.
    if (height > 0)
        layout->setPosition(QPointF(0, (height - y) / 2));
    return layout;
}

double LinkLabel::lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

int LinkLabel::heightForText(const QString& text, const QFont& font, double width)
{
    if (text.isEmpty())
        return 0;
    // Always wrapping and left-aligned, so it matches heightForWidth of any wrapping label with
    // that text, font and width.
    return int(std::ceil(makeLayout(text, font, Qt::AlignLeft, false, width, 0)->boundingRect().height()));
}

QRectF LinkLabel::linkRect() const
{
    if (m_linkRange.length == 0)
        return {};
    const auto layout = layoutText(width(), height());
    // Only the line that holds the range's start is used, and the end is cut at that line's end,
    // so a wrapped range yields its first line's part.
    const QTextLine line = layout->lineForTextPosition(m_linkRange.location);
    if (!line.isValid())
        return {};
    const int end = std::min(m_linkRange.location + m_linkRange.length, line.textStart() + line.textLength());
    const double left = line.cursorToX(m_linkRange.location);
    const double right = line.cursorToX(end);
    // Adds the vertical centring offset to turn layout coordinates into the label's.
    return QRectF(left, line.y(), right - left, line.height()).translated(layout->position());
}

int LinkLabel::characterIndexAt(const QPointF& point) const
{
    const auto layout = layoutText(width(), height());
    // Removes the centring offset before comparing with line positions.
    const QPointF local = point - layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + line.height())
            continue;
        const double left = line.cursorToX(line.textStart());
        const double right = line.cursorToX(line.textStart() + line.textLength());
        // A point beside a short line returns -1 rather than the nearest character, so blank space
        // next to the link does not hit it.
        if (local.x() < left || local.x() >= right)
            return -1;
        // The character whose left edge lies at or before the point.
        const int index = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        // xToCursor can return the position past the line's last character; clamping maps it to
        // that last character.
        return std::clamp(index, line.textStart(), line.textStart() + line.textLength() - 1);
    }
    return -1;
}

bool LinkLabel::isOnLink(const QPointF& point) const
{
    const int index = characterIndexAt(point);
    // A miss (-1) never falls inside, since setLinkRange keeps the location at 0 or more.
    return index >= m_linkRange.location && index < m_linkRange.location + m_linkRange.length;
}

void LinkLabel::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    update();
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isOnLink(event->position())) {
        // Ignored presses propagate to the parent widget, so touches off the link reach what lies
        // behind.
        event->ignore();
        return;
    }
    setPressed(true);
    event->accept();
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    // Off the range the highlight goes, as a button's does; back on it, it
    // returns.
    setPressed(isOnLink(event->position()));
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    // The highlight clears on any release, whichever button it is.
    setPressed(false);
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Fires only when the link was still pressed at release and the release point is on it;
    // dragging off and releasing there fires nothing.
    if (wasPressed && isOnLink(event->position()))
        emit linkTapped();
}

void LinkLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

QSize LinkLabel::sizeHint() const
{
    if (m_text.isEmpty())
        return QSize(0, 0);
    // Width is the widest line's natural width and height the bounding height, for example two
    // lines at a 21-pixel step give 42.
    const auto layout = layoutText(kUnboundedWidth, 0);
    const QRectF bounds = layout->boundingRect();
    double widest = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    return QSize(int(std::ceil(widest)), int(std::ceil(bounds.height())));
}

int LinkLabel::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    // Wrapping labels use heightForText so rows sized before a label exists match the label's own
    // answer.
    if (m_numberOfLines != 1)
        return heightForText(m_text, font(), width);
    return int(std::ceil(layoutText(width, 0)->boundingRect().height()));
}

void LinkLabel::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    const auto layout = layoutText(width(), height());
    if (!m_shadow.isNull()) {
        // The key joins every input that changes the drawn glyphs, with NUL separators so
        // neighbouring fields cannot run together into the same string.
        const QString key = m_text + QChar(0) + font().key() + QChar(0)
            + QStringLiteral("%1 %2 %3 %4").arg(width()).arg(height()).arg(int(m_alignment)).arg(m_numberOfLines);
        m_shadow.draw(painter, size(), devicePixelRatioF(), key,
                      [&](QPainter& glyphs) { layout->draw(&glyphs, QPointF(0, 0)); });
    }
    painter.setPen(m_textColor);
    QList<QTextLayout::FormatRange> formats;
    if (m_linkRange.length > 0) {
        QTextLayout::FormatRange link;
        link.start = m_linkRange.location;
        link.length = m_linkRange.length;
        link.format.setForeground(linkColor());
        // The highlight is only drawn while pressed and only when a colour was set.
        if (m_pressed && m_highlightColor.isValid())
            link.format.setBackground(m_highlightColor);
        formats << link;
    }
    layout->draw(&painter, QPointF(0, 0), formats);
}

} // namespace platform
