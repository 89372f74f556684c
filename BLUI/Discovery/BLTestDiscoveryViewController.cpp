#include "BLUI/Discovery/BLTestDiscoveryViewController.h"

void BLTestDiscoveryViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLTestDiscoveryViewController"));
}
