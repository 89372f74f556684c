#include "BLUI/Shell/BLMeViewController.h"

void BLMeViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    addTabBar(1);
}
