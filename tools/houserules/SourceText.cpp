/*
 * Builds the three views of a file in one left-to-right pass and answers position queries on them.
 * scan blanks comments in both the code and bare views, blanks literal insides in bare only, and
 * records string literals. Whichever of a comment or a literal opens first is consumed whole, so a
 * "//" inside a string never starts a comment.
 */
#include "tools/houserules/SourceText.h"

#include <algorithm>

namespace houserules {

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A '"' at `quote` opens a raw literal when an R (with an optional
// encoding prefix) stands right before it as a token of its own.
bool opensRawString(const QString& text, qsizetype quote)
{
    if (quote == 0 || text[quote - 1] != u'R')
        return false;
    qsizetype start = quote - 1;
    for (const QLatin1String prefix : {QLatin1String("u8"), QLatin1String("u"), QLatin1String("U"), QLatin1String("L")}) {
        if (start >= prefix.size() && QStringView(text).mid(start - prefix.size(), prefix.size()) == prefix) {
            start -= prefix.size();
            break;
        }
    }
    // After any u8, u, U or L prefix is stepped over, the character before the token must not
    // belong to an identifier: LR"(x)" opens a raw literal, while FOOR"x" does not.
    return start == 0 || !isIdentifierChar(text[start - 1]);
}

} // namespace

SourceText::SourceText(const QString& text) : m_text(text), m_code(text), m_bare(text)
{
    m_lineStarts.append(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            m_lineStarts.append(i + 1);
    }
    scan(text);
}

void SourceText::scan(const QString& text)
{
    const auto blank = [](QString& view, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (view[i] != u'\n')
                view[i] = u' ';
        }
    };
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        const QChar next = i + 1 < size ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = text.indexOf(u'\n', i);
            if (end < 0)
                end = size;
            blank(m_code, i, end);
            blank(m_bare, i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype end = close < 0 ? size : close + 2;
            blank(m_code, i, end);
            blank(m_bare, i, end);
            i = end;
        } else if (c == u'"' && opensRawString(text, i)) {
            const qsizetype paren = text.indexOf(u'(', i);
            // A raw literal runs to its own terminator: for R"x(a)x" that is )x", so quotes and
            // backslashes inside it do not end it. An unterminated one runs to the end of the
            // file.
            const QString terminator = u')' + text.mid(i + 1, paren < 0 ? 0 : paren - i - 1) + u'"';
            const qsizetype close = paren < 0 ? -1 : text.indexOf(terminator, paren);
            const qsizetype end = close < 0 ? size : close + terminator.size();
            m_strings.append({i, text.mid(paren + 1, std::max<qsizetype>(0, end - terminator.size() - paren - 1))});
            // Only the bare view is blanked, from after the opening quote to before the closing
            // one, with the delimiter and parentheses blanked too; code() keeps the literal.
            blank(m_bare, i + 1, end - 1);
            i = end;
        } else if (c == u'"' || (c == u'\'' && !(i > 0 && text[i - 1].isDigit()))) {
            // A quote after a digit is a digit separator (1'000), not a
            // character literal.
            qsizetype j = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal, and a line break stops an unterminated one. Character literals are blanked
            // but not recorded.
            while (j < size && text[j] != c && text[j] != u'\n')
                j += text[j] == u'\\' ? 2 : 1;
            const qsizetype end = std::min(size, j + 1);
            if (c == u'"')
                m_strings.append({i, text.mid(i + 1, std::max<qsizetype>(0, std::min(j, size) - i - 1))});
            blank(m_bare, i + 1, std::min(j, size));
            i = end;
        } else {
            ++i;
        }
    }
}

int SourceText::lineAt(qsizetype position) const
{
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return int(after - m_lineStarts.begin());
}

QString SourceText::lineText(int line) const
{
    if (line < 1 || line > m_lineStarts.size())
        return {};
    const qsizetype start = m_lineStarts[line - 1];
    const qsizetype end = line < m_lineStarts.size() ? m_lineStarts[line] : m_text.size();
    return m_text.mid(start, end - start).trimmed();
}

qsizetype SourceText::closing(qsizetype open) const
{
    int depth = 0;
    for (qsizetype i = open; i < m_bare.size(); ++i) {
        const QChar c = m_bare[i];
        // All three bracket kinds count toward one depth, which is 1 after the bracket at open;
        // the first closing bracket of any kind that brings it back to 0 ends the span.
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && --depth == 0)
            return i + 1;
    }
    return -1;
}

qsizetype SourceText::enclosingBlock(qsizetype position) const
{
    int depth = 0;
    // Walks back and counts each '}' as a block to skip, so from the end of "{ a { b } c" the
    // inner pair is passed over and the first '{' is returned.
    for (qsizetype i = position - 1; i >= 0; --i) {
        const QChar c = m_bare[i];
        if (c == u'}')
            ++depth;
        else if (c == u'{' && depth-- == 0)
            return i;
    }
    return -1;
}

} // namespace houserules
