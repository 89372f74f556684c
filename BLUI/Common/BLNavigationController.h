#pragma once
// The navigation stack of every screen; the screen on top decides the
// status bar.
#include "platform/ui/NavigationController.h"

class BLNavigationController : public platform::NavigationController {
    Q_OBJECT
public:
    explicit BLNavigationController(platform::ViewController* rootViewController = nullptr);

    platform::ViewController* childViewControllerForStatusBarStyle() const override;
};
