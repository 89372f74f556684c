#pragma once
// The invite-code page, as far as the tab bar needs it: a page with a close
// button that dismisses the presented stack. The code entry comes with
// the onboarding screens.
#include "BLUI/Common/BLViewController.h"

class BLEnterInviteCodeViewController : public BLViewController {
    Q_OBJECT
public:
    BLEnterInviteCodeViewController() = default;
    void viewDidLoad() override;
};
