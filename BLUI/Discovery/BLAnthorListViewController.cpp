#include "BLUI/Discovery/BLAnthorListViewController.h"

void BLAnthorListViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLAnthorListViewController"));
}
