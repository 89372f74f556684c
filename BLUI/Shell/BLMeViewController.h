#pragma once
// The own page, root of tab 1, as far as the tab bar needs it: it draws the
// tab bar with its tab selected. The profile itself comes with the profile
// screens.
#include "BLUI/Common/BLViewController.h"

class BLMeViewController : public BLViewController {
    Q_OBJECT
public:
    BLMeViewController() = default;
    void viewDidLoad() override;
};
