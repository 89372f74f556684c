/*
 * Simulated on-screen keyboard: one static visibility flag, frames derived from the main screen
 * bounds, and four notifications posted on the default centre. Each notification carries a
 * user-info map of begin frame, end frame, duration and curve, read back by the static readers.
 * Text inputs report focus: beginning to edit posts will show and did show at once. Ending to edit
 * defers the check until focus has settled and hides only when no text input has focus.
 */
#include "platform/ui/Keyboard.h"

#include "platform/Dispatch.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

namespace {

// Set by postWillShow and cleared by postWillHide; the did-show and did-hide posts leave it alone.
bool s_visible = false;

// A line edit always counts, even when read-only; plain and rich text edits count only when
// editable.
bool isTextInput(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget))
        return true;
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    return false;
}

// Keys are the class's user-info constants; the values are stored as variants and converted back
// by the readers.
QVariantMap userInfo(const QRectF& begin, const QRectF& end, double duration, int curve)
{
    return {{QString::fromLatin1(Keyboard::kFrameBeginUserInfoKey), begin},
            {QString::fromLatin1(Keyboard::kFrameEndUserInfoKey), end},
            {QString::fromLatin1(Keyboard::kAnimationDurationUserInfoKey), duration},
            {QString::fromLatin1(Keyboard::kAnimationCurveUserInfoKey), curve}};
}

} // namespace

// Example: a screen 414 wide or wider gives 226, a 375-wide screen 216.
double Keyboard::height()
{
    // The system keyboard's portrait heights.
    return mainScreenBounds().width() >= 414 ? 226 : 216;
}

QRectF Keyboard::shownFrame()
{
    const QRectF screen = mainScreenBounds();
    // Along the bottom: on a 375×667 screen it is (0, 451, 375, 216).
    return QRectF(0, screen.height() - height(), screen.width(), height());
}

QRectF Keyboard::hiddenFrame()
{
    const QRectF screen = mainScreenBounds();
    // Just below the screen's bottom edge, at the same height.
    return QRectF(0, screen.height(), screen.width(), height());
}

bool Keyboard::isVisible()
{
    return s_visible;
}

void Keyboard::postWillShow(const QRectF& endFrame, double duration, int curve)
{
    // When already shown, the move goes from the shown frame, not from below the screen.
    const QRectF begin = s_visible ? shownFrame() : hiddenFrame();
    // Set before posting, so observers already see isVisible() true.
    s_visible = true;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kWillShowNotification), nullptr,
                                             userInfo(begin, endFrame, duration, curve));
}

void Keyboard::postDidShow(const QRectF& endFrame)
{
    // The begin frame is always the hidden frame here, whatever the earlier state.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidShowNotification), nullptr,
                                             userInfo(hiddenFrame(), endFrame, kAnimationDuration, kAnimationCurve));
}

void Keyboard::postWillHide(double duration, int curve)
{
    s_visible = false;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kWillHideNotification), nullptr,
                                             userInfo(shownFrame(), hiddenFrame(), duration, curve));
}

void Keyboard::postDidHide()
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidHideNotification), nullptr,
                                             userInfo(shownFrame(), hiddenFrame(), kAnimationDuration, kAnimationCurve));
}

QRectF Keyboard::frameEnd(const Notification& notification)
{
    // A missing key gives an empty rectangle; the duration and curve readers give 0.
    return notification.userInfo.value(QString::fromLatin1(kFrameEndUserInfoKey)).toRectF();
}

QRectF Keyboard::frameBegin(const Notification& notification)
{
    return notification.userInfo.value(QString::fromLatin1(kFrameBeginUserInfoKey)).toRectF();
}

double Keyboard::animationDuration(const Notification& notification)
{
    return notification.userInfo.value(QString::fromLatin1(kAnimationDurationUserInfoKey)).toDouble();
}

int Keyboard::animationCurve(const Notification& notification)
{
    return notification.userInfo.value(QString::fromLatin1(kAnimationCurveUserInfoKey)).toInt();
}

void Keyboard::textInputDidBeginEditing(QWidget*)
{
    // Each new first responder announces the keyboard again, as the
    // platform does when focus moves between fields.
    postWillShow();
    // Both posts use the default frame, duration and curve.
    postDidShow();
}

void Keyboard::textInputDidEndEditing(QWidget*)
{
    // Focus may be moving to another field: decide once it has landed.
    dispatch::mainAsync([] {
        // Nothing is posted when the keyboard is not shown, or when focus has landed on another
        // text input.
        if (!s_visible || isTextInput(QApplication::focusWidget()))
            return;
        postWillHide();
        postDidHide();
    });
}

} // namespace platform
