#include "BLUI/Shell/BLEnterInviteCodeViewController.h"

#include "BLUI/Shell/BLPresentedPage.h"

void BLEnterInviteCodeViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    BLPresentedPage::addCloseButton(this);
}
