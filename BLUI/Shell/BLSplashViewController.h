#pragma once
// A launch page that nothing shows: a full picture chosen by the screen's
// height, and the splash frame animation centred at the bottom.
#include "BLUI/Common/BLViewController.h"

#include <QString>

class BLSplashViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr double kSplashAnimationDuration = 0.68;

    BLSplashViewController() = default;
    void viewDidLoad() override;

    // "start_page_logo_4" (480 points high), "_5" (568), "_6plus" (736),
    // "_6" for any other height.
    static QString logoImageNameForScreenHeight(double height);
};
