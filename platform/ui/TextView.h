#pragma once
// The platform's multi-line text view (plain text): the delegate is asked
// before editing begins and before every change ("should change text in
// range"; Return is a change that inserts a line break), told after every
// change made by typing, a placeholder drawn while the text is empty, a
// read-only mode, and awareness of the input method's composing text.
// Focus in and out announce the keyboard while it is editable. Main thread
// only.
#include "platform/WeakDelegate.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextEditing.h"

#include <QColor>
#include <QPlainTextEdit>

namespace platform {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView* textView) { return true; }
    virtual void textViewDidBeginEditing(TextView* textView) {}
    virtual bool textViewShouldEndEditing(TextView* textView) { return true; }
    virtual void textViewDidEndEditing(TextView* textView) {}
    virtual bool textViewShouldChangeTextInRange(TextView* textView, const TextRange& range, const QString& text)
    {
        return true;
    }
    virtual void textViewDidChange(TextView* textView) {}
};

class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);

    TextViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(TextViewDelegate* delegate) { m_delegate.reset(delegate); }

    QString text() const { return toPlainText(); }
    // No delegate question, no textViewDidChange; the cursor goes to the
    // end.
    void setText(const QString& text);

    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable);

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& text);
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor& color);
    QFont placeholderFont() const { return m_placeholderFont; }
    void setPlaceholderFont(const QFont& font);
    bool isShowingPlaceholder() const;

    QColor textColor() const;
    void setTextColor(const QColor& color);
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color) { m_tintColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    void setTextContainerInset(const EdgeInsets& insets);
    void setTextAlignment(Qt::Alignment alignment);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }

    bool hasMarkedText() const { return !m_markedText.isEmpty(); }
    QString markedText() const { return m_markedText; }
    TextRange selectedRange() const;
    void scrollRangeToVisible(const TextRange& range);

    bool insertText(const QString& text);
    bool deleteBackward();
    void setMarkedText(const QString& text);
    void unmarkText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool apply(const TextEdit& edit);

    WeakDelegate<TextViewDelegate> m_delegate;
    QString m_markedText;
    QString m_placeholder;
    QColor m_placeholderColor = QColor(0xC7, 0xC7, 0xCD);
    QFont m_placeholderFont;
    bool m_hasPlaceholderFont = false;
    QColor m_tintColor;
    QColor m_backgroundColor = Qt::white;
};

} // namespace platform
