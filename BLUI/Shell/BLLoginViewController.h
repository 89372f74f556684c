#pragma once
// Placeholder until the login screens land.
#include "BLUI/Common/BLViewController.h"

class BLLoginViewController : public BLViewController {
    Q_OBJECT
public:
    // Posted after a successful login; the application delegate then runs
    // the signed-in set-up.
    static constexpr const char* kBLLoginSuccessedNotificationKey = "kBLLoginSuccessedNotificationKey";

    BLLoginViewController() = default;
};
