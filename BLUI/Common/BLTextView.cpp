/*
 * Wraps a platform text view that fills this view, with a placeholder field laid over its top that
 * is made only when first needed. updatePlaceholder is the one place that copies the text view's
 * alignment, font and tint onto the field and decides whether the field shows. Beginning to edit,
 * typing and font changes reach it through the delegate calls and an event filter. Each delegate
 * call is then passed to the outer delegate; the should-calls answer true when there is none.
 */
#include "BLUI/Common/BLTextView.h"

#include "platform/ui/ConstraintLayout.h"

#include <QEvent>
#include <QTextDocument>

BLTextView::BLTextView(QWidget* parent)
    : platform::View(parent)
{
    auto* textView = new platform::TextView;
    textView->setObjectName(QStringLiteral("textView"));
    // This view is the text view's delegate, so every editing call passes through here before it
    // reaches the outer delegate.
    textView->setDelegate(this);
    platform::addSubview(this, textView);
    platform::Constraints::make(textView).edges();
    // A font set on the text view reaches the placeholder too.
    textView->installEventFilter(this);
    m_textView = textView;
}

BLTextView::~BLTextView() = default;

BLPlaceHolderTextField* BLTextView::placeholderTextField()
{
    // Made once; later calls return the same field while it lives.
    if (!m_placeholderTextField) {
        auto* field = new BLPlaceHolderTextField;
        field->setObjectName(QStringLiteral("placeholderTextField"));
        field->setBackgroundColor(Qt::transparent);
        field->setPlaceholderTextColor(m_placeholderTextColor);
        // It only shows the placeholder: touches reach the text view.
        platform::setUserInteractionEnabled(field, false);
        platform::addSubview(this, field);
        // The field is pinned at left, top and right only, with no bottom constraint, so it keeps
        // its own height.
        platform::Constraints::make(field).left(0).top(0).right(0);
        m_placeholderTextField = field;
    }
    return m_placeholderTextField;
}

void BLTextView::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    updatePlaceholder();
}

void BLTextView::setPlaceholderTextColor(const QColor& color)
{
    m_placeholderTextColor = color;
    if (m_placeholderTextField)
        m_placeholderTextField->setPlaceholderTextColor(color);
}

void BLTextView::updatePlaceholder()
{
    // With no placeholder text and no field yet, no field is made. Once a field exists it is
    // always updated, so clearing the placeholder hides it.
    if (m_placeholder.isEmpty() && !m_placeholderTextField)
        return;
    BLPlaceHolderTextField* field = placeholderTextField();
    field->setPlaceholder(m_placeholder);
    field->setTextAlignment(m_textView->document()->defaultTextOption().alignment());
    field->setFont(m_textView->font());
    field->setTintColor(m_textView->tintColor());
    // Hidden when there is no placeholder or the text view has text. For example, a set
    // placeholder over empty text shows, and typing one letter hides it.
    field->setHidden(m_placeholder.isEmpty() || !m_textView->text().isEmpty());
}

bool BLTextView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textView && event->type() == QEvent::FontChange)
        updatePlaceholder();
    // The base filter's answer is returned, so this filter never stops the event itself.
    return platform::View::eventFilter(watched, event);
}

bool BLTextView::textViewShouldBeginEditing(platform::TextView* textView)
{
    auto* d = m_delegate.get();
    // No delegate means yes: editing may begin.
    return !d || d->textViewShouldBeginEditing(textView);
}

void BLTextView::textViewDidBeginEditing(platform::TextView* textView)
{
    updatePlaceholder();
    if (auto* d = m_delegate.get())
        d->textViewDidBeginEditing(textView);
}

bool BLTextView::textViewShouldEndEditing(platform::TextView* textView)
{
    auto* d = m_delegate.get();
    return !d || d->textViewShouldEndEditing(textView);
}

void BLTextView::textViewDidEndEditing(platform::TextView* textView)
{
    if (auto* d = m_delegate.get())
        d->textViewDidEndEditing(textView);
}

bool BLTextView::textViewShouldChangeTextInRange(platform::TextView* textView, const platform::TextRange& range,
                                                 const QString& text)
{
    auto* d = m_delegate.get();
    return !d || d->textViewShouldChangeTextInRange(textView, range, text);
}

void BLTextView::textViewDidChange(platform::TextView* textView)
{
    updatePlaceholder();
    if (auto* d = m_delegate.get())
        d->textViewDidChange(textView);
}
