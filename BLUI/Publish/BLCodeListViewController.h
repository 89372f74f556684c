#pragma once
// An empty page titled "我的邀请码" under its own navigation bar. No screen
// shows it: the own tab's invite-code button opens BLInviteCodeViewController.
#include "BLUI/Common/BLViewController.h"

class BLCodeListViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "我的邀请码";

    BLCodeListViewController() = default;
    void viewDidLoad() override;
};
