/*
 * Names the root view and draws the tab bar with tab 1 selected.
 */
#include "BLUI/Shell/BLMeViewController.h"

void BLMeViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLMeViewController"));
    addTabBar(1);
}
