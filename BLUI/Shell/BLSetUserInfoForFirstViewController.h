#pragma once
// Placeholder until the login screens land.
#include "BLUI/Common/BLViewController.h"

class BLSetUserInfoForFirstViewController : public BLViewController {
    Q_OBJECT
public:
    BLSetUserInfoForFirstViewController() = default;
};
