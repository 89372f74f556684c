#pragma once
// What screens ask of the application delegate, the one object (AppDelegate,
// in BLMain) that owns the window's root. Screens sit below BLMain, so they
// reach it through this interface; AppDelegate registers itself at launch
// and tests register a fake.
//
//   if (BLApplicationDelegate* app = BLApplicationDelegate::shared())
//       app->restoreRootViewController();
//
// Main thread only. shared() is null until a delegate registers, and again
// once it unregisters (setShared(nullptr)), so callers check it.
class BLTabBarController;

class BLApplicationDelegate {
public:
    static BLApplicationDelegate* shared();
    static void setShared(BLApplicationDelegate* delegate);

    // The login is complete: a new tab bar becomes the root (animated).
    virtual void restoreRootViewController() = 0;
    // The user ends the login (settings page).
    virtual void logout() = 0;
    // The tab bar controller last made root, or null while signed out.
    virtual BLTabBarController* tabBarController() const = 0;
    // Set when the user came in through a notification; read and cleared
    // by the router's push jump.
    virtual bool openFromNotificationBar() const = 0;
    virtual void setOpenFromNotificationBar(bool fromNotificationBar) = 0;

protected:
    ~BLApplicationDelegate() = default;
};
