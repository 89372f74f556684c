/*
 * Keeps a font and a colour for every UTF-16 unit of the text. The setters clamp their range and
 * overwrite unit by unit, and runs() merges neighbouring units with equal font and colour back
 * into runs.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>

namespace platform {

AttributedString::AttributedString(const QString& text, const QFont& font, const QColor& color)
    : m_text(text)
    , m_fonts(text.size(), font)
    , m_colors(text.size(), color)
{
}

AttributedString::Span AttributedString::clamp(int start, int length) const
{
    const int size = int(m_text.size());
    // Start is pinned to 0..size, and a negative length means up to the end. Otherwise the end is
    // pinned between start and size, computed in 64 bits so start + length cannot overflow. With
    // size 5, start 3 and length 10 give 3..5, and start 7 gives the empty span 5..5.
    const int from = std::clamp(start, 0, size);
    const int to = length < 0 ? size : int(std::clamp<qint64>(qint64(start) + length, from, size));
    return {from, to};
}

void AttributedString::setFont(int start, int length, const QFont& font)
{
    const Span span = clamp(start, length);
    for (int i = span.start; i < span.end; ++i)
        m_fonts[i] = font;
}

void AttributedString::setColor(int start, int length, const QColor& color)
{
    const Span span = clamp(start, length);
    for (int i = span.start; i < span.end; ++i)
        m_colors[i] = color;
}

QFont AttributedString::fontAt(int index) const
{
    // Out-of-range indices give a default font instead of failing.
    return index >= 0 && index < m_fonts.size() ? m_fonts.at(index) : QFont();
}

QColor AttributedString::colorAt(int index) const
{
    return index >= 0 && index < m_colors.size() ? m_colors.at(index) : QColor();
}

QList<AttributedString::Run> AttributedString::runs(int start, int length) const
{
    const Span span = clamp(start, length);
    QList<Run> result;
    for (int i = span.start; i < span.end; ++i) {
        // The last run grows while font and colour stay equal: "ab" with one font and a red b
        // gives runs (0,1) and (1,1).
        if (!result.isEmpty() && result.last().font == m_fonts.at(i) && result.last().color == m_colors.at(i)) {
            ++result.last().length;
            continue;
        }
        result.append(Run{i, 1, m_fonts.at(i), m_colors.at(i)});
    }
    return result;
}

bool AttributedString::operator==(const AttributedString& other) const
{
    // Styling counts, so equal text with a different colour is a different string.
    return m_text == other.m_text && m_fonts == other.m_fonts && m_colors == other.m_colors;
}

} // namespace platform
