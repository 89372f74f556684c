#pragma once
// The list of resident hosts, opened from the home feed's header. Its list
// comes with the discovery screens.
#include "BLUI/Common/BLViewController.h"

class BLAnthorListViewController : public BLViewController {
    Q_OBJECT
public:
    BLAnthorListViewController() = default;
    void viewDidLoad() override;
};
