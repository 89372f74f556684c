#pragma once
// The platform alert with one callback for all of its events instead of a
// delegate: (kind, button index) with kind 0 a button was tapped, 1 the
// system cancelled the alert (index -1), 2 the alert will be dismissed, 3
// it was dismissed. A tap thus reports 0, 2 and 3 in that order. While
// isAutoTriggerDissmiss is set no event is reported; show() clears it.
//
// Create it with new, set the callback and show it: a shown alert deletes
// itself once dismissed.
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"

#include <functional>

class BLAlertView : public platform::AlertView, public platform::AlertViewDelegate {
    Q_OBJECT
public:
    enum EventKind { kEventClicked = 0, kEventCancel = 1, kEventWillDismiss = 2, kEventDidDismiss = 3 };
    using EventCallback = std::function<void(int kind, int buttonIndex)>;

    BLAlertView(const QString& title, const QString& message, platform::AlertViewDelegate* delegate,
                const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~BLAlertView() override;

    void setEventCallback(EventCallback callback);
    bool isAutoTriggerDissmiss() const { return m_isAutoTriggerDissmiss; }

    void show() override;

    void alertViewClickedButtonAtIndex(platform::AlertView* alertView, int buttonIndex) override;
    void alertViewCancel(platform::AlertView* alertView) override;
    void alertViewWillDismissWithButtonIndex(platform::AlertView* alertView, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(platform::AlertView* alertView, int buttonIndex) override;

    // Close the alert quietly (cancel index, no animation, no events).
    // Nothing registers them for notifications: addNotification() is where
    // an owner would, and it registers none.
    void addNotification();
    void handleWillShowAd(const platform::Notification& notification);
    void handleIncommingCall(const platform::Notification& notification);
    void handleKickOut(const platform::Notification& notification);
    void handleFriendsUnbindMobile(const platform::Notification& notification);
    void handleDismissMessage(const platform::Notification& notification);

private:
    void report(int kind, int buttonIndex);
    void dismissQuietly();

    EventCallback m_eventCallback_;
    bool m_isAutoTriggerDissmiss = false;
};
