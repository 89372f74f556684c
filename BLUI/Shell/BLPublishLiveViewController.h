#pragma once
// The publish page, as far as the tab bar needs it: a page with a close
// button that dismisses the presented stack. Publishing itself comes with the
// publishing screens.
#include "BLUI/Common/BLViewController.h"

class BLPublishLiveViewController : public BLViewController {
    Q_OBJECT
public:
    BLPublishLiveViewController() = default;
    void viewDidLoad() override;
};
