#pragma once
// A text view with a placeholder line: while the text is empty a
// BLPlaceHolderTextField showing `placeholder` lies over the text view, in
// the text view's alignment, font and tint; it goes as soon as there is
// text. The text view's delegate calls pass on to this view's delegate
// (held weakly), which answers what it implements; the rest keep the
// platform's defaults.
#include "BLUI/Common/BLPlaceHolderTextField.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <QColor>
#include <QPointer>

class BLTextView : public platform::View, public platform::TextViewDelegate {
    Q_OBJECT
public:
    explicit BLTextView(QWidget* parent = nullptr);
    ~BLTextView() override;

    platform::TextView* textView() const { return m_textView; }
    // Made, added and placed on first use.
    BLPlaceHolderTextField* placeholderTextField();

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& placeholder);
    // White at 0.5 unless set.
    QColor placeholderTextColor() const { return m_placeholderTextColor; }
    void setPlaceholderTextColor(const QColor& color);

    platform::TextViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::TextViewDelegate* delegate) { m_delegate.reset(delegate); }

    // Shows the placeholder over an empty text, in the text view's look.
    // Typing and font changes call it; call it after setting the text or
    // the alignment in code.
    void updatePlaceholder();

    // The text view's delegate calls, passed on.
    bool textViewShouldBeginEditing(platform::TextView* textView) override;
    void textViewDidBeginEditing(platform::TextView* textView) override;
    bool textViewShouldEndEditing(platform::TextView* textView) override;
    void textViewDidEndEditing(platform::TextView* textView) override;
    bool textViewShouldChangeTextInRange(platform::TextView* textView, const platform::TextRange& range,
                                         const QString& text) override;
    void textViewDidChange(platform::TextView* textView) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<platform::TextView> m_textView;
    QPointer<BLPlaceHolderTextField> m_placeholderTextField;
    QString m_placeholder;
    QColor m_placeholderTextColor = QColor(255, 255, 255, 128); // white at half
    platform::WeakDelegate<platform::TextViewDelegate> m_delegate;
};
