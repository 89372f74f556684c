#pragma once
// Text whose ranges carry their own font and colour, the way the platform's
// attributed strings style a count above its caption:
//
//     AttributedString text(QStringLiteral("12\n关注"), font16, dark);
//     text.setFont(3, 2, font12);           // the caption smaller...
//     text.setColor(3, 2, grey);            // ...and grey
//     label->setAttributedText(text);       // an AttributedLabel
//
// Ranges are in UTF-16 units and are cut to the text; a range outside it
// changes nothing. The text is data only: it is never read as markup.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

namespace platform {

class AttributedString {
public:
    // A stretch of text with one font and one colour.
    struct Run {
        int start = 0;
        int length = 0;
        QFont font;
        QColor color;
    };

    AttributedString() = default;
    explicit AttributedString(const QString& text, const QFont& font = QFont(), const QColor& color = Qt::black);

    const QString& string() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    void setFont(int start, int length, const QFont& font);
    void setColor(int start, int length, const QColor& color);

    QFont fontAt(int index) const;
    QColor colorAt(int index) const;

    // The text cut into runs of equal font and colour, in order, covering
    // the range given (the whole text by default).
    QList<Run> runs(int start = 0, int length = -1) const;

    bool operator==(const AttributedString& other) const;

private:
    struct Span {
        int start;
        int end;
    };
    Span clamp(int start, int length) const;

    QString m_text;
    QList<QFont> m_fonts;   // one per UTF-16 unit
    QList<QColor> m_colors; // one per UTF-16 unit
};

} // namespace platform
