/*
 * A one-line field that sends every edit through a delegate before the edit lands. Key presses,
 * typing calls and input-method commits become TextEdit values, through editForKey or the current
 * selection, and apply asks the delegate, writes the new text, places the cursor and emits
 * editingChanged. The input method's composing text is kept in m_markedText and shown by the base
 * class without asking the delegate. Focus changes drive the delegate's begin and end callbacks
 * and the Keyboard notifications. paintEvent draws the fill and border under the base's own
 * drawing.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Keyboard.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setFocusPolicy(Qt::StrongFocus);
    // updateStyle makes the palette's base transparent, so the fill that paintEvent draws is what
    // shows.
    updateStyle();
}

void TextField::setText(const QString& text)
{
    // Goes straight to the base setter, so apply, the delegate and editingChanged are all
    // bypassed.
    QLineEdit::setText(text);
}

QColor TextField::placeholderColor() const
{
    return palette().color(QPalette::PlaceholderText);
}

void TextField::setPlaceholderColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, color);
    setPalette(p);
}

QColor TextField::textColor() const
{
    return palette().color(QPalette::Text);
}

void TextField::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TextField::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    updateStyle();
}

void TextField::setBorder(double width, const QColor& color, double cornerRadius)
{
    m_borderWidth = width;
    m_borderColor = color;
    m_cornerRadius = cornerRadius;
    updateStyle();
}

void TextField::updateStyle()
{
    // The base paints no frame or background of its own; paintEvent draws
    // them, so the field looks the same on every style.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    update();
}

void TextField::paintEvent(QPaintEvent* event)
{
    {
        // The painter is scoped so that it ends before the base class paints the same widget,
        // since one widget can't have two painters active at once.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The box is inset by half the border width because the pen is centred on the path; a
        // width of 2 keeps the whole stroke inside the widget.
        const QRectF box = QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2,
                                                   -m_borderWidth / 2);
        path.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
        if (m_backgroundColor.isValid())
            painter.fillPath(path, m_backgroundColor);
        if (m_borderWidth > 0 && m_borderColor.isValid()) {
            painter.setPen(QPen(m_borderColor, m_borderWidth));
            painter.drawPath(path);
        }
    }
    QLineEdit::paintEvent(event);
}

void TextField::setKeyboardType(KeyboardType type)
{
    m_keyboardType = type;
    Qt::InputMethodHints hints = Qt::ImhNone;
    // Default and NumbersAndPunctuation leave the hints empty.
    if (type == KeyboardType::NumberPad)
        hints = Qt::ImhDigitsOnly;
    else if (type == KeyboardType::PhonePad)
        hints = Qt::ImhDialableCharactersOnly;
    else if (type == KeyboardType::AsciiCapable)
        hints = Qt::ImhLatinOnly;
    setInputMethodHints(hints);
}

bool TextField::becomeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
    // Reports whether focus was really taken; it is false when focusInEvent drops focus after the
    // delegate refuses.
    return hasFocus();
}

bool TextField::resignFirstResponder()
{
    if (hasFocus())
        clearFocus();
    return !hasFocus();
}

TextRange TextField::selectedRange() const
{
    // The selection's length is in UTF-16 units, like the ranges the delegate sees; with no
    // selection the range is empty at the cursor.
    if (hasSelectedText())
        return {selectionStart(), int(selectedText().size())};
    return {cursorPosition(), 0};
}

bool TextField::apply(const TextEdit& edit)
{
    // A refused edit leaves the text and cursor untouched and emits nothing.
    if (auto* d = m_delegate.get(); d && !d->textFieldShouldChangeCharactersInRange(this, edit.range, edit.replacement))
        return false;
    // The cursor goes after the replacement: replacing {2, 3} with "ab" puts it at 4.
    const int cursor = edit.range.location + int(edit.replacement.size());
    QLineEdit::setText(applyEdit(text(), edit));
    // The base setText leaves the cursor at the end, so it is moved back after it.
    setCursorPosition(cursor);
    emit editingChanged();
    return true;
}

bool TextField::insertText(const QString& inserted)
{
    return apply({selectedRange(), inserted});
}

bool TextField::deleteBackward()
{
    // A made-up Backspace lets the deletion follow editForKey's rules, surrogate pairs included.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    const TextRange selection = selectedRange();
    const auto edit = editForKey(&backspace, text(), selection.location, selection.length, cursorPosition(), false);
    return edit && apply(*edit);
}

void TextField::setMarkedText(const QString& marked)
{
    QInputMethodEvent event(marked, {});
    // Goes through inputMethodEvent so that m_markedText and the display change as they do for
    // real input.
    inputMethodEvent(&event);
}

void TextField::unmarkText()
{
    QInputMethodEvent event;
    // Commits the composing text: the handler then sees an empty preedit, clears m_markedText and
    // sends the commit through apply.
    event.setCommitString(m_markedText);
    inputMethodEvent(&event);
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return never reaches the base class; editingDidEndOnExit is emitted only when there is
        // no delegate or it agrees, and the key is accepted either way.
        const bool returns = !m_delegate || m_delegate->textFieldShouldReturn(this);
        if (returns)
            emit editingDidEndOnExit();
        event->accept();
        return;
    }
    const TextRange selection = selectedRange();
    if (const auto edit = editForKey(event, text(), selection.location, selection.length, cursorPosition(), false)) {
        apply(*edit);
        // Accepted even when the delegate refused, so the base class never makes the change
        // itself.
        event->accept();
        return;
    }
    // Keys that make no edit, such as arrows, copy or select all, are left to QLineEdit.
    QLineEdit::keyPressEvent(event);
}

void TextField::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    // Compared before m_markedText is overwritten below.
    const bool markedChanged = preedit != m_markedText;
    m_markedText = preedit;
    // The field shows the composing text; the commit goes through the
    // delegate like typing.
    QInputMethodEvent shown(preedit, event->attributes());
    // The event passed on holds only the preedit, so the base never inserts the commit itself.
    QLineEdit::inputMethodEvent(&shown);
    if (!commit.isEmpty())
        apply({selectedRange(), commit});
    else if (markedChanged)
        emit editingChanged();
    event->accept();
}

void TextField::focusInEvent(QFocusEvent* event)
{
    // A refusal drops focus before the base sees focus-in, so no begin signal or callback follows.
    if (m_delegate && !m_delegate->textFieldShouldBeginEditing(this)) {
        clearFocus();
        return;
    }
    QLineEdit::focusInEvent(event);
    emit editingDidBegin();
    if (auto* d = m_delegate.get())
        d->textFieldDidBeginEditing(this);
    Keyboard::textInputDidBeginEditing(this);
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    if (auto* d = m_delegate.get())
        d->textFieldShouldEndEditing(this);
    QLineEdit::focusOutEvent(event);
    // Composing text left over as focus goes is committed through apply, so the delegate is still
    // asked about it.
    if (!m_markedText.isEmpty())
        unmarkText();
    if (auto* d = m_delegate.get())
        d->textFieldDidEndEditing(this);
    emit editingDidEnd();
    Keyboard::textInputDidEndEditing(this);
}

} // namespace platform
