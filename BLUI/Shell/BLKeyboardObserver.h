#pragma once
// The keyboard-will-show and keyboard-will-hide notifications for a screen
// that moves its content while the keyboard is up: observed from start()
// until stop() or until the observer goes, and never after its screen
// (the guard) has gone. Main thread only.
#include "platform/NotificationCenter.h"

#include <functional>

class QObject;

class BLKeyboardObserver {
public:
    // Replaces what was observed before.
    void start(QObject* guard, std::function<void()> willShow, std::function<void()> willHide);
    void stop();
    bool isObserving() const { return m_willShow.id() != 0; }

private:
    platform::ObserverToken m_willShow;
    platform::ObserverToken m_willHide;
};
