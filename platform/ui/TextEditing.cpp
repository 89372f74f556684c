/*
 * Turns a key press into a pending text edit, and applies such an edit to a string. editForKey
 * checks paste and cut first, then Backspace, Delete and Return, then plain typed text; any other
 * key gives no edit, so the caller can pass it on to its base widget. applyEdit clamps the range,
 * so an edit that reaches past the text only touches what is there.
 */
#include "platform/ui/TextEditing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace platform {

std::optional<TextEdit> editForKey(QKeyEvent* event, const QString& text, int selectionStart, int selectionLength,
                                   int cursor, bool multiline)
{
    // With no selection the range is empty at the cursor, so the edit inserts there; cursor 3 with
    // no selection gives {3, 0}.
    const TextRange selection{selectionLength > 0 ? selectionStart : cursor, selectionLength};
    if (event->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text();
        if (pasted.isEmpty())
            return std::nullopt;
        // A single-line input gets each newline turned into a space, so pasting "a\nb" inserts "a
        // b".
        return TextEdit{selection, multiline ? pasted : QString(pasted).replace(QLatin1Char('\n'), QLatin1Char(' '))};
    }
    if (event->matches(QKeySequence::Cut)) {
        // With nothing selected, cut makes no edit and leaves the clipboard as it was.
        if (selectionLength == 0)
            return std::nullopt;
        // The clipboard is written here, before any delegate sees the edit.
        QGuiApplication::clipboard()->setText(text.mid(selectionStart, selectionLength));
        return TextEdit{selection, QString()};
    }
    switch (event->key()) {
    case Qt::Key_Backspace: {
        if (selectionLength > 0)
            return TextEdit{selection, QString()};
        if (cursor <= 0)
            return std::nullopt;
        // A character outside the basic plane is two units; remove both.
        const int length = cursor >= 2 && text.at(cursor - 1).isLowSurrogate() && text.at(cursor - 2).isHighSurrogate() ? 2 : 1;
        // With a surrogate pair at units 3 and 4 and the cursor at 5, the edit is {3, 2}.
        return TextEdit{{cursor - length, length}, QString()};
    }
    case Qt::Key_Delete: {
        if (selectionLength > 0)
            return TextEdit{selection, QString()};
        if (cursor >= text.size())
            return std::nullopt;
        const int length = cursor + 1 < text.size() && text.at(cursor).isHighSurrogate() && text.at(cursor + 1).isLowSurrogate() ? 2 : 1;
        return TextEdit{{cursor, length}, QString()};
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!multiline)
            return std::nullopt;
        return TextEdit{selection, QStringLiteral("\n")};
    default:
        break;
    }
    const QString typed = event->text();
    // Keys held with Ctrl, Alt or Meta count as shortcuts rather than typing, even when they carry
    // text.
    if (typed.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    for (QChar c : typed) {
        // Text with a control character, such as tab or escape, is not inserted.
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return TextEdit{selection, typed};
}

QString applyEdit(const QString& text, const TextEdit& edit)
{
    QString result = text;
    const int location = std::clamp(edit.range.location, 0, int(text.size()));
    // Text of size 4 with the range {3, 5} replaces only the last unit.
    const int length = std::clamp(edit.range.length, 0, int(text.size()) - location);
    result.replace(location, length, edit.replacement);
    return result;
}

} // namespace platform
