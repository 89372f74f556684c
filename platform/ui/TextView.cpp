/*
 * A multi-line text view that sends every change through a delegate, with Return inserting a
 * newline. Key presses, typing calls and input-method commits become TextEdit values, through
 * editForKey or the current selection, and apply asks textViewShouldChangeTextInRange, edits the
 * document through a cursor and reports textViewDidChange. Read-only views hand keys to the base,
 * ignore the input method and skip the delegate's editing callbacks and the keyboard
 * notifications. Scroll bars are always off, and the placeholder is painted over the viewport only
 * while both the text and the composing text are empty.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/Keyboard.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace platform {

TextView::TextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Besides the palette, setBackgroundColor turns on the viewport's auto-fill, so the white is
    // painted from the start.
    setBackgroundColor(Qt::white);
}

void TextView::setText(const QString& text)
{
    // The text is replaced without asking the delegate or calling textViewDidChange.
    setPlainText(text);
    // As on the phone, the cursor ends after the new text: a delegate that
    // cuts the text while the user types keeps the user typing at its end.
    // A text only shown is read from its start.
    moveCursor(QTextCursor::End);
    if (isReadOnly())
        verticalScrollBar()->setValue(0);
}

void TextView::setEditable(bool editable)
{
    setReadOnly(!editable);
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

void TextView::setPlaceholder(const QString& text)
{
    m_placeholder = text;
    viewport()->update();
}

void TextView::setPlaceholderColor(const QColor& color)
{
    m_placeholderColor = color;
    viewport()->update();
}

void TextView::setPlaceholderFont(const QFont& font)
{
    m_placeholderFont = font;
    m_hasPlaceholderFont = true;
    viewport()->update();
}

bool TextView::isShowingPlaceholder() const
{
    return !m_placeholder.isEmpty() && toPlainText().isEmpty() && m_markedText.isEmpty();
}

QColor TextView::textColor() const
{
    return palette().color(QPalette::Text);
}

void TextView::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TextView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, color.isValid() ? color : QColor(Qt::transparent));
    setPalette(p);
    // An invalid or fully transparent colour turns auto-fill off, so whatever lies behind the view
    // shows through.
    viewport()->setAutoFillBackground(color.isValid() && color.alpha() > 0);
}

void TextView::setTextContainerInset(const EdgeInsets& insets)
{
    // The insets are cut to whole pixels, so 8.7 becomes 8.
    setViewportMargins(int(insets.left), int(insets.top), int(insets.right), int(insets.bottom));
}

void TextView::setTextAlignment(Qt::Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

bool TextView::becomeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
    return hasFocus();
}

bool TextView::resignFirstResponder()
{
    if (hasFocus())
        clearFocus();
    return !hasFocus();
}

TextRange TextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    // Length is end minus start, so with no selection the range is empty at the cursor.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void TextView::scrollRangeToVisible(const TextRange& range)
{
    QTextCursor cursor = textCursor();
    const QTextCursor saved = cursor;
    // The end of the range is clamped to the text, and the view scrolls to it.
    cursor.setPosition(std::clamp(range.location + range.length, 0, int(toPlainText().size())));
    setTextCursor(cursor);
    ensureCursorVisible();
    // The saved cursor is put back, so scrolling leaves the selection and caret as they were.
    setTextCursor(saved);
}

bool TextView::apply(const TextEdit& edit)
{
    if (auto* d = m_delegate.get(); d && !d->textViewShouldChangeTextInRange(this, edit.range, edit.replacement))
        return false;
    QTextCursor cursor(document());
    const int size = int(toPlainText().size());
    // A separate cursor on the document, clamped as applyEdit clamps, selects the range that
    // insertText then replaces.
    cursor.setPosition(std::clamp(edit.range.location, 0, size));
    cursor.setPosition(std::clamp(edit.range.location + edit.range.length, 0, size), QTextCursor::KeepAnchor);
    cursor.insertText(edit.replacement);
    // After insertText the cursor sits just after the replacement, which becomes the caret.
    setTextCursor(cursor);
    if (auto* d = m_delegate.get())
        d->textViewDidChange(this);
    return true;
}

bool TextView::insertText(const QString& inserted)
{
    return apply({selectedRange(), inserted});
}

bool TextView::deleteBackward()
{
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    const TextRange selection = selectedRange();
    // Multiline is passed on, though Backspace does not depend on it.
    const auto edit = editForKey(&backspace, toPlainText(), selection.location, selection.length,
                                 textCursor().position(), true);
    return edit && apply(*edit);
}

void TextView::setMarkedText(const QString& marked)
{
    QInputMethodEvent event(marked, {});
    inputMethodEvent(&event);
}

void TextView::unmarkText()
{
    QInputMethodEvent event;
    event.setCommitString(m_markedText);
    inputMethodEvent(&event);
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly()) {
        // A read-only view lets the base handle every key, so no edit can reach editForKey or the
        // delegate.
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const TextRange selection = selectedRange();
    if (const auto edit = editForKey(event, toPlainText(), selection.location, selection.length,
                                     textCursor().position(), true)) {
        apply(*edit);
        // Accepted even when the delegate refused, so the base class never makes the change
        // itself.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextView::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly()) {
        // Left unaccepted, so read-only views take no composing text.
        event->ignore();
        return;
    }
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    const bool markedChanged = preedit != m_markedText;
    m_markedText = preedit;
    QInputMethodEvent shown(preedit, event->attributes());
    // Only the preedit is passed on, so the base never commits text itself.
    QPlainTextEdit::inputMethodEvent(&shown);
    if (!commit.isEmpty())
        apply({selectedRange(), commit});
    else if (markedChanged) {
        // A repaint is needed because isShowingPlaceholder depends on the composing text; the
        // delegate hears of the change without being asked first.
        viewport()->update();
        if (auto* d = m_delegate.get())
            d->textViewDidChange(this);
    }
    event->accept();
}

void TextView::focusInEvent(QFocusEvent* event)
{
    // Only an editable view asks the delegate before taking focus.
    if (!isReadOnly() && m_delegate && !m_delegate->textViewShouldBeginEditing(this)) {
        clearFocus();
        return;
    }
    QPlainTextEdit::focusInEvent(event);
    // A read-only view gets the base focus handling but no begin callback or keyboard notice.
    if (isReadOnly())
        return;
    if (auto* d = m_delegate.get())
        d->textViewDidBeginEditing(this);
    Keyboard::textInputDidBeginEditing(this);
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (isReadOnly())
        return;
    // Composing text left over as focus goes is committed through apply, so the delegate is still
    // asked about it.
    if (!m_markedText.isEmpty())
        unmarkText();
    if (auto* d = m_delegate.get()) {
        // The should-end answer is not used; the did-end call comes right after it.
        d->textViewShouldEndEditing(this);
        d->textViewDidEndEditing(this);
    }
    Keyboard::textInputDidEndEditing(this);
}

void TextView::paintEvent(QPaintEvent* event)
{
    // The placeholder is drawn after the base so it sits over the empty document.
    QPlainTextEdit::paintEvent(event);
    if (!isShowingPlaceholder())
        return;
    QPainter painter(viewport());
    painter.setPen(m_placeholderColor);
    painter.setFont(m_hasPlaceholderFont ? m_placeholderFont : font());
    // Inset by the document margin, so the placeholder starts where typed text would.
    const double margin = document()->documentMargin();
    const QRectF area = QRectF(viewport()->rect()).adjusted(margin, margin, -margin, -margin);
    // The horizontal alignment follows the text's own, the placeholder is pinned to the top, and
    // long placeholders wrap at words.
    painter.drawText(area, int(document()->defaultTextOption().alignment() | Qt::AlignTop) | Qt::TextWordWrap,
                     m_placeholder);
}

} // namespace platform
