/*
 * Builds and runs the alert. The constructor fixes the button titles with cancel first, and
 * build() makes the box, the labels, and one button and one separator per title, all hidden until
 * show(). show() parents the alert to the key window, follows that window's resizes through the
 * event filter and fades in. layoutBox sizes the box from its text and buttons and centres it. A
 * tap goes through tapped() to dismissWithClickedButtonIndex, which calls the delegate and, once
 * the fade-out ends, hides the alert and, if it was shown, deletes it.
 */
#include "platform/ui/AlertView.h"

#include "platform/Fonts.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QEvent>
#include <QMouseEvent>

namespace platform {

namespace {
constexpr double kBoxWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kTextInset = 16;
const QColor kTint(0x00, 0x7A, 0xFF);
} // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : m_title(title)
    , m_message(message)
{
    setDelegate(delegate);
    if (!cancelButtonTitle.isEmpty()) {
        // Cancel takes index 0 only when its title is not empty. Otherwise m_cancelIndex stays -1
        // and the other titles start at 0.
        m_cancelIndex = 0;
        m_buttonTitles << cancelButtonTitle;
    }
    for (const QString& other : otherButtonTitles) {
        // A null entry is skipped, while an empty but non-null title still makes a button.
        if (!other.isNull())
            m_buttonTitles << other;
    }
    build();
    hide();
}

AlertView::~AlertView()
{
    // Removes the filter from the host, so the host no longer sends its events to this destroyed
    // alert.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

AlertViewDelegate* AlertView::delegate() const
{
    return m_delegate.get();
}

void AlertView::setDelegate(AlertViewDelegate* delegate)
{
    m_delegate.reset(delegate);
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    // An out-of-range index gives an empty title here and a null button below.
    return index >= 0 && index < m_buttonTitles.size() ? m_buttonTitles[index] : QString();
}

Button* AlertView::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

QWidget* AlertView::promptButton(int index) const
{
    return buttonAtIndex(index);
}

void AlertView::build()
{
    setBackgroundColor(QColor(0, 0, 0, 102));
    m_box = new View(this);
    m_box->setBackgroundColor(QColor(0xF7, 0xF7, 0xF7, 245));
    m_box->setCornerRadius(7);
    m_titleLabel = new Label(m_title, m_box);
    m_titleLabel->setFont(boldSystemFont(17));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setVisible(!m_title.isEmpty());
    m_messageLabel = new Label(m_message, m_box);
    m_messageLabel->setFont(systemFont(13));
    m_messageLabel->setTextAlignment(Qt::AlignHCenter);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setVisible(!m_message.isEmpty());
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto* button = new Button(m_box);
        button->setTitle(m_buttonTitles[i]);
        button->setTitleColor(kTint);
        button->setTitleFont(i == m_cancelIndex ? boldSystemFont(17) : systemFont(17));
        button->setBackgroundImage(Image(), Button::Normal);
        button->setBackgroundColor(Qt::transparent);
        // The index is captured by value, so each button reports its own position in
        // m_buttonTitles.
        connect(button, &QAbstractButton::clicked, this, [this, i] { tapped(i); });
        m_buttons << button;
        auto* line = new View(m_box);
        line->setBackgroundColor(QColor(0xC8, 0xC7, 0xCC));
        m_separators << line;
    }
}

void AlertView::layoutBox()
{
    // The 270-wide box with 16 on each side leaves 238 for text.
    const double textWidth = kBoxWidth - 2 * kTextInset;
    double y = 20;
    if (!m_title.isEmpty()) {
        const double h = m_titleLabel->heightForWidth(int(textWidth));
        setFrame(m_titleLabel, QRectF(kTextInset, y, textWidth, h));
        y += h + 4;
    }
    if (!m_message.isEmpty()) {
        const double h = m_messageLabel->heightForWidth(int(textWidth));
        setFrame(m_messageLabel, QRectF(kTextInset, y, textWidth, h));
        y += h;
    }
    y += 20;
    // Two buttons side by side, cancel on the left; otherwise stacked with
    // cancel last.
    const int count = int(m_buttons.size());
    // Example: cancel plus one other puts index 0 left and 1 right. With cancel and two others the
    // stacked order is 1, 2, 0 from top to bottom.
    if (count == 2) {
        setFrame(m_buttons[0], QRectF(0, y, kBoxWidth / 2, kButtonHeight));
        setFrame(m_buttons[1], QRectF(kBoxWidth / 2, y, kBoxWidth / 2, kButtonHeight));
        // The first separator runs across the top of both buttons; the second is the vertical line
        // between them.
        setFrame(m_separators[0], QRectF(0, y, kBoxWidth, 0.5));
        setFrame(m_separators[1], QRectF(kBoxWidth / 2, y, 0.5, kButtonHeight));
        y += kButtonHeight;
    } else {
        QList<int> order;
        for (int i = 0; i < count; ++i) {
            if (i != m_cancelIndex)
                order << i;
        }
        if (m_cancelIndex >= 0)
            order << m_cancelIndex;
        for (int i : order) {
            setFrame(m_buttons[i], QRectF(0, y, kBoxWidth, kButtonHeight));
            setFrame(m_separators[i], QRectF(0, y, kBoxWidth, 0.5));
            y += kButtonHeight;
        }
    }
    const QSizeF area = size();
    // The box's height is the final y, so it grows with the text and is centred in the alert's
    // current size.
    setFrame(m_box, QRectF((area.width() - kBoxWidth) / 2, (area.height() - y) / 2, kBoxWidth, y));
}

void AlertView::show()
{
    if (m_shown)
        return;
    QWidget* host = Application::shared().keyWindow();
    // Without a key window nothing happens and m_shown stays false, so a later show() can try
    // again.
    if (!host) {
        qWarning("platform: no key window to show an alert in");
        return;
    }
    m_shown = true;
    m_dismissing = false;
    setParent(host);
    // The filter lets the alert follow the host's size while it covers it.
    host->installEventFilter(this);
    setGeometry(host->rect());
    layoutBox();
    View::show();
    raise();
    // Alpha is set to 0 before the animation, so the fade starts from transparent.
    setAlpha(this, 0);
    animate(kFadeDuration, [this] { setAlpha(this, 1); });
}

void AlertView::tapped(int index)
{
    // A second tap while the fade-out runs is ignored, so the delegate hears each dismissal once.
    if (m_dismissing)
        return;
    if (AlertViewDelegate* d = delegate())
        d->alertViewClickedButtonAtIndex(this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    if (AlertViewDelegate* d = delegate())
        d->alertViewWillDismissWithButtonIndex(this, buttonIndex);
    // The QPointer guards the completion: if the alert is deleted before the fade ends, finish
    // does nothing.
    QPointer<AlertView> self(this);
    auto finish = [self, buttonIndex](bool) {
        if (!self)
            return;
        self->hide();
        if (AlertViewDelegate* d = self->delegate())
            d->alertViewDidDismissWithButtonIndex(self, buttonIndex);
        // Only a shown alert deletes itself; one dismissed before show() is hidden and stays with
        // its owner.
        if (self->m_shown)
            self->deleteLater();
    };
    // Without animation, or when never shown, finish runs at once, so did-dismiss arrives within
    // this call.
    if (animated && m_shown)
        animate(kFadeDuration, [this] { setAlpha(this, 0); }, finish);
    else
        finish(true);
}

void AlertView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutBox();
}

void AlertView::mousePressEvent(QMouseEvent* event)
{
    // Modal: nothing behind the alert takes touches.
    event->accept();
}

bool AlertView::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the dimmed background covering the whole host as it resizes; the event is still passed
    // on.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return View::eventFilter(watched, event);
}

} // namespace platform
