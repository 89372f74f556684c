#pragma once
// The platform's one-line text field: a delegate asked before editing
// begins and ends and before every change ("should change characters in
// range", UTF-16 ranges), the return key reported to the delegate, an
// editing-changed signal for changes made by typing (not by setText), a
// placeholder with its own colour, a border, and awareness of the text the
// input method is composing (marked text), which the delegate is not asked
// about until it is committed. Focus in and out announce the keyboard.
//
// insertText / deleteBackward / setMarkedText / unmarkText type as the
// keyboard does (tests use them). Main thread only.
#include "platform/WeakDelegate.h"
#include "platform/ui/TextEditing.h"

#include <QColor>
#include <QLineEdit>

namespace platform {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField* textField) { return true; }
    virtual void textFieldDidBeginEditing(TextField* textField) {}
    virtual bool textFieldShouldEndEditing(TextField* textField) { return true; }
    virtual void textFieldDidEndEditing(TextField* textField) {}
    virtual bool textFieldShouldChangeCharactersInRange(TextField* textField, const TextRange& range,
                                                        const QString& replacement)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField* textField) { return true; }
};

class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class KeyboardType { Default = 0, AsciiCapable = 1, NumbersAndPunctuation = 2, NumberPad = 4, PhonePad = 5 };
    enum class ReturnKeyType { Default = 0, Go = 1, Next = 4, Search = 6, Send = 7, Done = 9 };

    explicit TextField(QWidget* parent = nullptr);

    TextFieldDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(TextFieldDelegate* delegate) { m_delegate.reset(delegate); }

    // Plain setters: no delegate question, no editingChanged.
    void setText(const QString& text);

    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString& text) { setPlaceholderText(text); }
    QColor placeholderColor() const;
    void setPlaceholderColor(const QColor& color);
    QColor textColor() const;
    void setTextColor(const QColor& color);
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color) { m_tintColor = color; }
    void setBackgroundColor(const QColor& color);
    void setBorder(double width, const QColor& color, double cornerRadius = 0);
    double borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }
    void setTextAlignment(Qt::Alignment alignment) { setAlignment(alignment); }

    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setSecureTextEntry(bool secure) { setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal); }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }

    // Composing text of the input method, not yet part of text().
    bool hasMarkedText() const { return !m_markedText.isEmpty(); }
    QString markedText() const { return m_markedText; }
    TextRange selectedRange() const;

    // Typing.
    bool insertText(const QString& text);
    bool deleteBackward();
    void setMarkedText(const QString& text);
    void unmarkText();

signals:
    void editingChanged();
    void editingDidBegin();
    void editingDidEnd();
    void editingDidEndOnExit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool apply(const TextEdit& edit);
    void updateStyle();

    WeakDelegate<TextFieldDelegate> m_delegate;
    QString m_markedText;
    QColor m_tintColor;
    QColor m_backgroundColor;
    double m_borderWidth = 0;
    QColor m_borderColor;
    double m_cornerRadius = 0;
    KeyboardType m_keyboardType = KeyboardType::Default;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
};

} // namespace platform
