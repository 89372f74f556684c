#include "BLUI/Discovery/BLLivePrewViewController.h"

void BLLivePrewViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLivePrewViewController"));
}
