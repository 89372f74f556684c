#include "BLUI/Shell/BLPublishLiveViewController.h"

#include "BLUI/Shell/BLPresentedPage.h"

void BLPublishLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    BLPresentedPage::addCloseButton(this);
}
