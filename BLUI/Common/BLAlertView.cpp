/*
 * Wraps the platform alert so that it acts as its own delegate and forwards every delegate event
 * to one callback as a kind and a button index. show() clears the quiet flag and installs itself
 * as delegate, which replaces the delegate given at construction. dismissQuietly sets the flag, so
 * the dismissal it triggers reports nothing, and each notification handler only calls it.
 */
#include "BLUI/Common/BLAlertView.h"

#include <spdlog/spdlog.h>

BLAlertView::BLAlertView(const QString& title, const QString& message, platform::AlertViewDelegate* delegate,
                         const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : platform::AlertView(title, message, delegate, cancelButtonTitle, otherButtonTitles)
{
}

BLAlertView::~BLAlertView()
{
    // Logs every destruction.
    spdlog::info("{}============dealloc", "BLAlertView");
}

void BLAlertView::setEventCallback(EventCallback callback)
{
    m_eventCallback_ = std::move(callback);
}

void BLAlertView::show()
{
    m_isAutoTriggerDissmiss = false;
    // Replaces the constructor's delegate, so events reach only the callback.
    setDelegate(this);
    platform::AlertView::show();
}

void BLAlertView::report(int kind, int buttonIndex)
{
    // If the quiet flag is set or no callback is present, the event is dropped.
    if (m_isAutoTriggerDissmiss || !m_eventCallback_)
        return;
    auto callback = m_eventCallback_; // the callback may replace itself
    callback(kind, buttonIndex);
}

void BLAlertView::alertViewClickedButtonAtIndex(platform::AlertView*, int buttonIndex)
{
    report(kEventClicked, buttonIndex);
}

void BLAlertView::alertViewCancel(platform::AlertView*)
{
    // Cancel involves no button, hence -1.
    report(kEventCancel, -1);
}

void BLAlertView::alertViewWillDismissWithButtonIndex(platform::AlertView*, int buttonIndex)
{
    report(kEventWillDismiss, buttonIndex);
}

void BLAlertView::alertViewDidDismissWithButtonIndex(platform::AlertView*, int buttonIndex)
{
    report(kEventDidDismiss, buttonIndex);
}

void BLAlertView::dismissQuietly()
{
    m_isAutoTriggerDissmiss = true;
    dismissWithClickedButtonIndex(cancelButtonIndex(), false);
}

void BLAlertView::addNotification()
{
}

void BLAlertView::handleWillShowAd(const platform::Notification&) { dismissQuietly(); }
void BLAlertView::handleIncommingCall(const platform::Notification&) { dismissQuietly(); }
void BLAlertView::handleKickOut(const platform::Notification&) { dismissQuietly(); }
void BLAlertView::handleFriendsUnbindMobile(const platform::Notification&) { dismissQuietly(); }
void BLAlertView::handleDismissMessage(const platform::Notification&) { dismissQuietly(); }
