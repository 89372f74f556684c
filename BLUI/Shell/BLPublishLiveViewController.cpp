/*
 * Names the root view and gives the publish page its close button, after the base setup.
 */
#include "BLUI/Shell/BLPublishLiveViewController.h"

#include "BLUI/Shell/BLPresentedPage.h"

void BLPublishLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLPublishLiveViewController"));
    BLPresentedPage::addCloseButton(this);
}
