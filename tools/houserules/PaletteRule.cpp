/*
 * Finds colours written outside the palette in two passes over a file. First, every string literal
 * is tested as hex colour text wherever it stands. Second, every 0x number of exactly six or eight
 * hex digits in the bare code is flagged unless it lies inside a style block. Only that second
 * pass has the style-block exemption.
 */
#include "tools/houserules/PaletteRule.h"

#include <QRegularExpression>

namespace houserules {

namespace {

constexpr char kPaletteFile[] = "BLUI/Common/BLColors.h";

// Hex text that is a colour: the whole text ("FB5D51", "#fb5d51",
// "#fff"; eight bare digits only with a letter, so that a date is none),
// or a "#" colour inside a longer text such as a style sheet.
bool isHexColourText(const QString& text)
{
    // Six bare hex digits always count, while eight need a letter so that a run of eight decimal
    // digits does not. With a '#', three, four, six or eight digits count, so "#fff" and "#FB5D51"
    // match and "#12345" does not.
    static const QRegularExpression whole(QStringLiteral(
        "^(?:#(?:[0-9A-Fa-f]{3,4}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})|[0-9A-Fa-f]{6}|(?=[0-9]*[A-Fa-f])[0-9A-Fa-f]{8})$"));
    // The '#' must not follow '&' or a word character, so an entity like "&#1234;" is not taken,
    // and the lookahead stops a match partway into a longer run of hex digits.
    static const QRegularExpression inside(QStringLiteral(
        "(?:^|[^&\\w])#(?:[0-9A-Fa-f]{8}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{3,4})(?![\\w])"));
    return whole.match(text).hasMatch() || inside.match(text).hasMatch();
}

struct Span {
    qsizetype from;
    qsizetype to;
};

// The style blocks of a file: `constexpr struct [Name] { ... } kName;`.
QList<Span> styleBlocks(const SourceText& source)
{
    static const QRegularExpression opening(QStringLiteral("\\bconstexpr\\s+struct\\b[^{;]*\\{"));
    static const QRegularExpression named(QStringLiteral("^\\s*\\w+\\s*;"));
    QList<Span> blocks;
    const QString& bare = source.bare();
    for (auto it = opening.globalMatch(bare); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // open is the '{' itself. A block counts only when it is closed and its '}' is followed by
        // a name and ';', so a struct with no variable after it, or an unclosed one, is no style
        // block.
        const qsizetype open = match.capturedEnd() - 1;
        const qsizetype end = source.closing(open);
        if (end > 0 && named.match(QStringView(bare).mid(end)).hasMatch())
            blocks.append({open, end});
    }
    return blocks;
}

bool isInside(const QList<Span>& spans, qsizetype position)
{
    for (const Span& span : spans) {
        if (position >= span.from && position < span.to)
            return true;
    }
    return false;
}

} // namespace

bool paletteRuleAppliesTo(const QString& file)
{
    return file.startsWith(QLatin1String("BLUI/")) && file != QLatin1String(kPaletteFile);
}

QList<Violation> paletteViolations(const QString& file, const SourceText& source)
{
    QList<Violation> found;
    for (const SourceText::Literal& literal : source.strings()) {
        if (isHexColourText(literal.text)) {
            found.append({file, source.lineAt(literal.position), QStringLiteral("palette"),
                          QStringLiteral("hex colour text \"%1\" outside the palette: use a BLColors name, or "
                                         "BLColors::rgb(0x...) in the file's style block")
                              .arg(literal.text)});
        }
    }
    // The \b on both sides admits exactly six or eight digits: 0xFFFFFFF, with seven digits,
    // matches neither alternative.
    static const QRegularExpression colourNumber(QStringLiteral("\\b0[xX](?:[0-9A-Fa-f]{8}|[0-9A-Fa-f]{6})\\b"));
    const QList<Span> blocks = styleBlocks(source);
    for (auto it = colourNumber.globalMatch(source.bare()); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (isInside(blocks, match.capturedStart()))
            continue;
        found.append({file, source.lineAt(match.capturedStart()), QStringLiteral("palette"),
                      QStringLiteral("colour number %1 outside a style block: use a BLColors name, or put it "
                                     "in the file's style block")
                          .arg(match.captured())});
    }
    return found;
}

} // namespace houserules
