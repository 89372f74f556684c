#pragma once
// The page of lives that have not started yet ("我是预告"), opened from the home
// feed's header. Its list comes with the discovery screens.
#include "BLUI/Common/BLViewController.h"

class BLLivePrewViewController : public BLViewController {
    Q_OBJECT
public:
    BLLivePrewViewController() = default;
    void viewDidLoad() override;
};
