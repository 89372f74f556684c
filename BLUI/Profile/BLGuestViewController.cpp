#include "BLUI/Profile/BLGuestViewController.h"

BLGuestViewController::BLGuestViewController(qint64 uid)
    : m_uid(uid)
{
}

BLGuestViewController::~BLGuestViewController() = default;

void BLGuestViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLGuestViewController"));
}
