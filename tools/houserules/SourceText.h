#pragma once
// One C++ source file as the house rules read it: the text with its
// comments blanked, the same with the insides of its literals blanked too
// (so that a search for a name or a bracket never lands in a comment or a
// text), and the string literals with their contents. Blanking keeps every
// position and line break, so a position found in one view is the same
// place in the others and in the file.
#include <QList>
#include <QString>

namespace houserules {

class SourceText {
public:
    struct Literal {
        qsizetype position = 0;  // of the opening quote
        QString text;            // between the quotes, escapes as written
    };

    explicit SourceText(const QString& text);

    // The text with comments turned into spaces.
    const QString& code() const { return m_code; }
    // The code with the insides of string and character literals turned
    // into spaces; the quotes stay.
    const QString& bare() const { return m_bare; }
    const QList<Literal>& strings() const { return m_strings; }

    // 1-based line of a position.
    int lineAt(qsizetype position) const;
    // The written line, trimmed, for the report.
    QString lineText(int line) const;

    // The position just after the bracket that closes the one at `open`
    // ('(', '[' or '{') in bare(), or -1.
    qsizetype closing(qsizetype open) const;
    // The position of the innermost '{' still open at `position`, or -1
    // at file scope.
    qsizetype enclosingBlock(qsizetype position) const;

private:
    void scan(const QString& text);

    QString m_text;
    QString m_code;
    QString m_bare;
    QList<Literal> m_strings;
    QList<qsizetype> m_lineStarts;
};

} // namespace houserules
