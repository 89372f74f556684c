/*
 * Passes the keyboard's will-show and will-hide notifications on to a screen's two handlers. Each
 * subscription lives in an observer token: start() overwrites both tokens, and stop() resets them.
 */
#include "BLUI/Shell/BLKeyboardObserver.h"

#include "platform/ui/Keyboard.h"

#include <QPointer>

namespace {

platform::ObserverToken observe(const char* name, QObject* guard, std::function<void()> handler)
{
    return platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(name), [alive = QPointer<QObject>(guard), handler = std::move(handler)](const auto&) {
            // The QPointer turns null once the guard is destroyed, so a notification that comes
            // later calls nothing. An empty handler is skipped.
            if (alive && handler)
                handler();
        }));
}

} // namespace

void BLKeyboardObserver::start(QObject* guard, std::function<void()> willShow, std::function<void()> willHide)
{
    m_willShow = observe(platform::Keyboard::kWillShowNotification, guard, std::move(willShow));
    m_willHide = observe(platform::Keyboard::kWillHideNotification, guard, std::move(willHide));
}

void BLKeyboardObserver::stop()
{
    m_willShow.reset();
    m_willHide.reset();
}
