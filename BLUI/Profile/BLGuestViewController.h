#pragma once
// Another user's page, made with the user's id by whoever opens a user (the
// router, the room screens, the lists). The profile, the follow control and
// the user's lives come with the profile screens.
#include "BLUI/Common/BLViewController.h"

class BLGuestViewController : public BLViewController {
    Q_OBJECT
public:
    explicit BLGuestViewController(qint64 uid);
    ~BLGuestViewController() override;

    void viewDidLoad() override;

    qint64 uid() const { return m_uid; }

private:
    qint64 m_uid = 0;
};
