#pragma once
// The second feed over the global timeline, reached through a hidden spot of
// the settings page. Its list comes with the discovery screens.
#include "BLUI/Common/BLViewController.h"

class BLTestDiscoveryViewController : public BLViewController {
    Q_OBJECT
public:
    BLTestDiscoveryViewController() = default;
    void viewDidLoad() override;
};
