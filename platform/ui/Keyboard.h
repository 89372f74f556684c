#pragma once
// The on-screen keyboard's notifications, posted on the platform
// notification centre: will show / did show when a text input gains focus,
// will hide / did hide when focus leaves the text inputs, each with the
// keyboard's begin and end frames (screen coordinates, points), the
// animation duration and curve. Tests post them directly. Main thread only.
#include "platform/NotificationCenter.h"

#include <QRectF>

class QWidget;

namespace platform {

class Keyboard {
public:
    static constexpr const char* kWillShowNotification = "KeyboardWillShowNotification";
    static constexpr const char* kDidShowNotification = "KeyboardDidShowNotification";
    static constexpr const char* kWillHideNotification = "KeyboardWillHideNotification";
    static constexpr const char* kDidHideNotification = "KeyboardDidHideNotification";
    static constexpr const char* kFrameBeginUserInfoKey = "KeyboardFrameBeginUserInfoKey";
    static constexpr const char* kFrameEndUserInfoKey = "KeyboardFrameEndUserInfoKey";
    static constexpr const char* kAnimationDurationUserInfoKey = "KeyboardAnimationDurationUserInfoKey";
    static constexpr const char* kAnimationCurveUserInfoKey = "KeyboardAnimationCurveUserInfoKey";

    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7; // the keyboard's own curve

    // The keyboard's height on the current logical screen and its frame
    // when shown (along the bottom of the screen).
    static double height();
    static QRectF shownFrame();
    static QRectF hiddenFrame();
    static bool isVisible();

    static void postWillShow(const QRectF& endFrame = shownFrame(), double duration = kAnimationDuration,
                             int curve = kAnimationCurve);
    static void postDidShow(const QRectF& endFrame = shownFrame());
    static void postWillHide(double duration = kAnimationDuration, int curve = kAnimationCurve);
    static void postDidHide();

    // Readers of a notification's user info.
    static QRectF frameEnd(const Notification& notification);
    static QRectF frameBegin(const Notification& notification);
    static double animationDuration(const Notification& notification);
    static int animationCurve(const Notification& notification);

    // Text inputs report focus here.
    static void textInputDidBeginEditing(QWidget* input);
    static void textInputDidEndEditing(QWidget* input);
};

} // namespace platform
